/*
 * Generates one V8 callback per row of kMembers and hangs them beside the module's own members. A
 * call runs through floorCall: method id, argument conversion, JNI call, release of references,
 * result conversion. The method ids and the cache object behind floor_getBinding are kept between
 * calls, so installFloors must succeed before the floors are called, and disposeFloors must run
 * while the isolate lives. The remaining functions time template building instead: floorBindModule
 * makes a class of the module's shape with empty callbacks, and floorInherit derives a constructor
 * on each call.
 */
#include "FloorCallbacks.h"

#include <jni.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>

#include "ModuleFacts.h"
#include "ModuleLibrary.h"
#include "titanium/JNIUtil.h"
#include "titanium/Proxy.h"
#include "titanium/TypeConverter.h"

namespace bench {

namespace {

using titanium::TypeConverter;
using titanium::testing::Gives;
using titanium::testing::kMembers;
using titanium::testing::Member;
using titanium::testing::Takes;

// Also the answer of indexOf for a name that is not in the table.
constexpr std::size_t kMemberCount = sizeof kMembers / sizeof kMembers[0];

// Looked up on a floor's first call, as the bridge looks its own up.
jmethodID methodIds[kMemberCount];
// Set at the end of installFloors; the two getBinding floors read it without testing for empty.
v8::Global<v8::Object> bindingCache;

// Each member has its own slot, where null means not found yet, so a failed lookup is tried again
// on the next call. On null a JavaScript exception is already pending and the caller must return
// at once.
template <std::size_t I>
jmethodID methodId(v8::Isolate* isolate, JNIEnv* env) {
  jmethodID& id = methodIds[I];
  if (id == nullptr) {
    id = env->GetMethodID(*moduleLibrary().javaClass, kMembers[I].javaName, kMembers[I].signature);
    if (id == nullptr) {
      // GetMethodID leaves a Java exception pending on failure. It is cleared so that later JNI
      // calls stay legal, and a JavaScript string is thrown in its place.
      env->ExceptionClear();
      const std::string message = std::string("no Java method ") + kMembers[I].javaName;
      isolate->ThrowException(
          v8::String::NewFromUtf8(isolate, message.c_str()).ToLocalChecked());
    }
  }
  return id;
}

// A template because method and accessor callbacks receive different info types that both offer
// Holder(). Nothing is checked: the holder must carry a Proxy pointer in field 0.
template <typename Info>
titanium::Proxy* proxyOf(const Info& info) {
  return static_cast<titanium::Proxy*>(
      info.Holder()->GetAlignedPointerFromInternalField(0));
}

// JNI allows no further call (bar a few) while an exception is pending, so
// even the floor must look.
inline bool javaThrew(JNIEnv* env) {
  if (!env->ExceptionCheck()) return false;
  env->ExceptionClear();
  return true;
}

// The floor of kMembers[I]: its arguments converted, its Java method called,
// its result converted. kConvertCallback false: the loop passes null as the
// callback, which needs no conversion.
template <std::size_t I, bool kConvertCallback, typename Info>
void floorCall(const Info& info) {
  // The row is a compile-time constant, so each `if constexpr` below keeps just the branch its
  // member needs and the tests cost nothing at run time.
  constexpr const Member& member = kMembers[I];
  v8::Isolate* isolate = info.GetIsolate();
  JNIEnv* env = titanium::JNIScope::current;
  const jmethodID id = methodId<I>(isolate, env);
  if (id == nullptr) return;
  titanium::Proxy* proxy = proxyOf(info);

  // Zeroed, so a callback left unconverted reaches Java as null. A member without arguments passes
  // the array too, and JNI reads as many entries as the signature names.
  jvalue args[2] = {};
  bool callbackIsNew = false;
  if constexpr (member.takes == Takes::kTextAndCallback) {
    args[0].l = TypeConverter::jsValueToJavaString(isolate, env, info[0]);
    if (kConvertCallback) {
      // callbackIsNew tells whether the conversion made a local reference that this call has to
      // delete; otherwise the reference is not ours to drop.
      args[1].l = TypeConverter::jsValueToJavaObject(isolate, env, info[1], &callbackIsNew);
    }
  } else if constexpr (member.takes == Takes::kNumber) {
    // A value is read as a number only once it is known to be one, and the
    // member refuses NaN: no implementation can skip either test.
    if (!info[0]->IsNumber()) return;
    args[0].d = TypeConverter::jsNumberToJavaDouble(info[0].template As<v8::Number>());
    if (std::isnan(args[0].d)) return;
  }

  // Taken after the argument tests, because their early returns would skip the matching
  // unreferenceJavaObject. From here to that call the path has no exit.
  jobject object = proxy->getJavaObject();
  jobject result = nullptr;
  jdouble number = 0;
  // The JNI function has to match the Java return type. Strings and booleans both come back
  // through the object call, so a boolean arrives as an object and is unpacked by
  // javaObjectToJsValue.
  if constexpr (member.gives == Gives::kUndefined) {
    env->CallVoidMethodA(object, id, args);
  } else if constexpr (member.gives == Gives::kNumber) {
    number = env->CallDoubleMethodA(object, id, args);
  } else {
    result = env->CallObjectMethodA(object, id, args);
  }
  // Released before the exception test, so a throwing Java method leaves no reference behind. The
  // local references are deleted by hand because a JavaScript loop makes many calls within one
  // native frame, and they would pile up until that frame returned to Java.
  proxy->unreferenceJavaObject(object);
  if constexpr (member.takes == Takes::kTextAndCallback) {
    env->DeleteLocalRef(args[0].l);
    if (callbackIsNew) env->DeleteLocalRef(args[1].l);
  }
  // After a Java exception the result means nothing, so the call answers undefined and the
  // exception goes no further.
  if (javaThrew(env)) return;

  // A member that gives undefined matches no branch and leaves the return value as V8 set it. An
  // object result is converted before its local reference is deleted.
  if constexpr (member.gives == Gives::kNumber) {
    info.GetReturnValue().Set(TypeConverter::javaDoubleToJsNumber(isolate, number));
  } else if constexpr (member.gives == Gives::kString) {
    info.GetReturnValue().Set(
        TypeConverter::javaStringToJsString(isolate, env, static_cast<jstring>(result)));
    env->DeleteLocalRef(result);
  } else if constexpr (member.gives == Gives::kBoolean) {
    info.GetReturnValue().Set(TypeConverter::javaObjectToJsValue(isolate, env, result));
    env->DeleteLocalRef(result);
  }
}

// V8 takes a plain function pointer, so the member index has to be a template argument: each index
// yields a separate function.
template <std::size_t I, bool kConvertCallback = true>
void floorMethod(const v8::FunctionCallbackInfo<v8::Value>& info) {
  floorCall<I, kConvertCallback>(info);
}

// The floor in the handle scope every call of the bridge works in: the
// scope's cost alone, beside the pair.
template <std::size_t I, bool kConvertCallback = true>
void floorMethodInScope(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::HandleScope scope(info.GetIsolate());
  floorCall<I, kConvertCallback>(info);
}

template <std::size_t I>
void floorGetter(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info) {
  floorCall<I, true>(info);
}

// Must not name floorGetter for a method that takes arguments: accessor info has no info[0], so
// instantiating floorCall with it would not compile. Such rows get null, which the installer never
// uses.
template <std::size_t I>
constexpr v8::AccessorNameGetterCallback getterFor() {
  if constexpr (kMembers[I].isAccessor) {
    return &floorGetter<I>;
  } else {
    return nullptr;
  }
}

// One lookup in a cache object, the answer returned.
void floorGetBinding(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Object> cache = bindingCache.Get(isolate);
  v8::Local<v8::Value> exports;
  // A name that is not in the cache gives undefined; the handle is empty only if the lookup threw,
  // and then nothing is set.
  if (cache->Get(context, info[0]).ToLocal(&exports)) {
    info.GetReturnValue().Set(exports);
  }
}

// The same in the escapable handle scope that getBinding answers from.
void floorGetBindingInScope(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::EscapableHandleScope scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Object> cache = bindingCache.Get(isolate);
  v8::Local<v8::Value> exports;
  if (cache->Get(context, info[0]).ToLocal(&exports)) {
    // Handles made in the scope die with it, so the answer is first copied to the caller's scope.
    // Escape may be called once per scope.
    info.GetReturnValue().Set(scope.Escape(exports));
  }
}

v8::Local<v8::String> internalized(v8::Isolate* isolate, const std::string& name) {
  return v8::String::NewFromUtf8(isolate, name.c_str(), v8::NewStringType::kInternalized)
      .ToLocalChecked();
}

// False means that V8 could not make the function or store it; the callers then stop installing.
bool setFunction(v8::Isolate* isolate, v8::Local<v8::Context> context,
                 v8::Local<v8::Object> target, const std::string& name,
                 v8::FunctionCallback callback) {
  v8::Local<v8::Function> function;
  if (!v8::FunctionTemplate::New(isolate, callback)->GetFunction(context).ToLocal(
          &function)) {
    return false;
  }
  return target->Set(context, internalized(isolate, name), function).FromMaybe(false);
}

// floor_<name> for every member: a function on the prototype beside the
// member's own, or an accessor on the module object where the member's sits.
template <std::size_t... I>
bool installMemberFloors(v8::Isolate* isolate, v8::Local<v8::Context> context,
                         v8::Local<v8::Object> module, std::index_sequence<I...>) {
  v8::Local<v8::Object> prototype = module->GetPrototype().As<v8::Object>();
  // For a method such as getViewPointForFramePoint this adds floor_getViewPointForFramePoint and
  // floor_scoped_getViewPointForFramePoint. An accessor gets a single floor_ entry and no scoped
  // one.
  auto install = [&](const Member& member, v8::FunctionCallback method,
                     v8::FunctionCallback methodInScope, v8::AccessorNameGetterCallback getter) {
    const std::string name = std::string("floor_") + member.name;
    if (!member.isAccessor) {
      return setFunction(isolate, context, prototype, name, method) &&
             setFunction(isolate, context, prototype, std::string("floor_scoped_") + member.name,
                         methodInScope);
    }
    return module->SetAccessor(context, internalized(isolate, name), getter).FromMaybe(false);
  };
  // The fold runs in table order and stops at the first failure, leaving the floors installed so
  // far in place.
  return (install(kMembers[I], &floorMethod<I>, &floorMethodInScope<I>, getterFor<I>()) && ...);
}

// Compares length + 1 characters so that the closing NUL counts: looking for "ab" compares 'a',
// 'b', NUL and so does not match "abc". The `if constexpr` ends the recursion; without it the
// compiler would go on past the table's end.
template <std::size_t I = 0>
constexpr std::size_t indexOf(const char* name) {
  if constexpr (I == kMemberCount) {
    return kMemberCount;
  } else {
    return std::char_traits<char>::compare(kMembers[I].name, name,
                                           std::char_traits<char>::length(name) + 1) == 0
               ? I
               : indexOf<I + 1>(name);
  }
}

// Found by name at compile time, so reordering the table is harmless, while renaming the member
// there stops the build at the assertion.
constexpr std::size_t kGetViewPointForFramePoint = indexOf("getViewPointForFramePoint");
static_assert(kGetViewPointForFramePoint < kMemberCount, "the table names the member");

}  // namespace

bool installFloors(v8::Isolate* isolate, v8::Local<v8::Context> context,
                   v8::Local<v8::Object> module, v8::Local<v8::Object> bootstrap,
                   v8::Local<v8::String> bindingName,
                   v8::Local<v8::Object> bindingExports) {
  // Checked up front because methodId and floorCall use both without a test.
  if (titanium::JNIScope::current == nullptr || *moduleLibrary().javaClass == nullptr) {
    std::fprintf(stderr, "ti-bench: no JNI environment or module class\n");
    return false;
  }
  v8::Local<v8::Object> prototype = module->GetPrototype().As<v8::Object>();
  // Short-circuits, so a failure skips the rest. The variants with `false` leave the callback slot
  // null.
  const bool ok =
      installMemberFloors(isolate, context, module, std::make_index_sequence<kMemberCount>()) &&
      setFunction(isolate, context, prototype, "floor_getViewPointForFramePoint_nullCallback",
                  floorMethod<kGetViewPointForFramePoint, false>) &&
      setFunction(isolate, context, prototype,
                  "floor_scoped_getViewPointForFramePoint_nullCallback",
                  floorMethodInScope<kGetViewPointForFramePoint, false>) &&
      setFunction(isolate, context, bootstrap, "floor_getBinding", floorGetBinding) &&
      setFunction(isolate, context, bootstrap, "floor_scoped_getBinding", floorGetBindingInScope);
  if (!ok) return false;

  v8::Local<v8::Object> cache = v8::Object::New(isolate);
  if (!cache->CreateDataProperty(context, bindingName, bindingExports).FromMaybe(false)) {
    return false;
  }
  // Done last, so a failed installation leaves any earlier cache untouched.
  bindingCache.Reset(isolate, cache);
  return true;
}

// The method ids stay: they are plain JNI ids, not handles of the isolate.
void disposeFloors() { bindingCache.Reset(); }

namespace {

// The templates need callbacks to have the right shape, but what the callbacks do is not part of
// the timing.
void doNothing(const v8::FunctionCallbackInfo<v8::Value>&) {}
void getNothing(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>&) {}

// Never called: the inherit floor's templates are only made and instantiated.
void constructNothing(const v8::FunctionCallbackInfo<v8::Value>&) {}

// Each call makes a new template and so a new constructor, even for the same body. Anything but a
// function as argument answers undefined.
void floorInherit(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  if (!info[0]->IsFunction()) return;
  v8::Local<v8::Function> body = info[0].As<v8::Function>();
  v8::Local<v8::String> name;
  if (!body->GetName()->ToString(context).ToLocal(&name)) return;
  // The External holds the bare class pointer and does not keep the class alive; moduleLibrary()
  // has to go on holding it.
  v8::Local<v8::Value> data[] = {v8::External::New(isolate, *moduleLibrary().javaClass), name, body};
  v8::Local<v8::FunctionTemplate> derived = v8::FunctionTemplate::New(
      isolate, constructNothing, v8::Array::New(isolate, data, 3));
  // Everything that shapes the template comes before GetFunction, because V8 rejects changes once
  // a template has been instantiated.
  derived->Inherit(moduleLibrary().getProxyTemplate(isolate));
  derived->SetClassName(name);
  derived->InstanceTemplate()->SetInternalFieldCount(1);
  v8::Local<v8::Function> constructor;
  if (derived->GetFunction(context).ToLocal(&constructor)) {
    info.GetReturnValue().Set(constructor);
  }
}

}  // namespace

// The caller gets one local handle, the instance; the template survives through `keep`. An empty
// answer does not imply that `keep` is empty, since it is filled before the instance is made.
v8::Local<v8::Object> floorBindModule(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                      v8::Global<v8::FunctionTemplate>* keep) {
  v8::EscapableHandleScope scope(isolate);
  jclass javaClass = titanium::JNIUtil::findClass(titanium::testing::kModuleJavaClass);
  // The empty function at the end means that the class has no JavaScript body.
  v8::Local<v8::FunctionTemplate> t = titanium::Proxy::inheritProxyTemplate(
      isolate, titanium::KrollModule::getProxyTemplate(isolate), javaClass,
      internalized(isolate, "FloorModule"), v8::Local<v8::Function>());
  if (t.IsEmpty()) return v8::Local<v8::Object>();
  keep->Reset(isolate, t);
  // Set on the function template itself, so the property lands on the constructor and not on its
  // instances.
  t->Set(v8::Local<v8::String>::New(isolate, titanium::Proxy::inheritSymbol),
         v8::FunctionTemplate::New(isolate, doNothing), v8::None);
  // Only reading and writing by index are intercepted; the three nulls leave query, delete and
  // enumeration to V8.
  t->InstanceTemplate()->SetHandler(v8::IndexedPropertyHandlerConfiguration(
      titanium::Proxy::getIndexedProperty, titanium::Proxy::setIndexedProperty, nullptr,
      nullptr, nullptr, v8::Local<v8::Value>(), v8::PropertyHandlerFlags::kNone));
  // Mirrors the member table: accessors go on each instance, methods on the shared prototype. It
  // has to finish before GetFunction below fixes the template.
  for (const Member& member : kMembers) {
    v8::Local<v8::String> name = internalized(isolate, member.name);
    if (member.isAccessor) {
      t->InstanceTemplate()->SetAccessor(
          name, getNothing, titanium::Proxy::onPropertyChanged, v8::Local<v8::Value>(),
          v8::DEFAULT, static_cast<v8::PropertyAttribute>(v8::ReadOnly | v8::DontDelete));
    } else {
      v8::Local<v8::FunctionTemplate> method = v8::FunctionTemplate::New(isolate, doNothing);
      t->PrototypeTemplate()->Set(name, method, v8::None);
      method->SetClassName(name);
    }
  }
  v8::Local<v8::Function> constructor;
  v8::Local<v8::Object> instance;
  // GetFunction instantiates the template and NewInstance runs its constructor. Either one failing
  // gives an empty answer.
  if (!t->GetFunction(context).ToLocal(&constructor) ||
      !constructor->NewInstance(context, 0, nullptr).ToLocal(&instance)) {
    return v8::Local<v8::Object>();
  }
  return scope.Escape(instance);
}

// Reads the constructor through the module object, so that `m.constructor.floor_inherit` is found
// by the same path as `m.constructor.inherit`. Must run before a loop calling it is made, as
// makeLoop runs the loop once.
bool installInheritFloor(v8::Isolate* isolate, v8::Local<v8::Context> context,
                         v8::Local<v8::Object> module) {
  v8::Local<v8::Value> constructor;
  return module->Get(context, internalized(isolate, "constructor")).ToLocal(&constructor) &&
         constructor->IsObject() &&
         setFunction(isolate, context, constructor.As<v8::Object>(), "floor_inherit",
                     floorInherit);
}

}  // namespace bench

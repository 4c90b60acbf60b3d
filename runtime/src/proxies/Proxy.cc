// Native proxies: the JavaScript objects that stand for Java objects, the
// registry that lets a Runtime delete the ones V8 never collected, the
// runtime's constructor behind every proxy template and its base templates.

#include "titanium/Proxy.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "base/Counters.h"
#include "jni/Exceptions.h"
#include "base/JavaTypes.h"
#include "proxies/Proxies.h"
#include "titanium/JNIUtil.h"
#include "titanium/JSException.h"
#include "titanium/TypeConverter.h"

namespace titanium {

namespace internal = host::internal;

NativeObject::~NativeObject() {
  if (handle_.IsEmpty()) return;
  // Deleted before V8 collected the object (Runtime teardown): the object
  // must not keep pointing here.
  if (v8::Isolate* isolate = v8::Isolate::GetCurrent()) {
    v8::HandleScope scope(isolate);
    v8::Local<v8::Object> object = v8::Local<v8::Object>::New(isolate, handle_);
    if (object->InternalFieldCount() > 0 &&
        object->GetAlignedPointerFromInternalField(0) == this) {
      object->SetAlignedPointerInInternalField(0, nullptr);
    }
  }
  handle_.Reset();
}

JavaObject::JavaObject() { ++internal::liveProxies; }

JavaObject::~JavaObject() {
  if (javaObject_ != nullptr) {
    internal::deleteGlobalRef(JNIUtil::getJNIEnv(), javaObject_);
    javaObject_ = nullptr;
  }
  --internal::liveProxies;
}

// The Java object is held by a global reference for the proxy's whole life,
// so the reference handed out is that one. On a device each getJavaObject
// must still be paired with an unreferenceJavaObject (what it hands out may
// be a reference made for the call), so the two are counted here (Stats):
// a caller that does not hand the object back is seen.
jobject JavaObject::getJavaObject() {
  if (javaObject_ != nullptr) ++internal::javaObjectsHandedOut;
  return javaObject_;
}

void JavaObject::unreferenceJavaObject(jobject object) {
  if (object != nullptr) --internal::javaObjectsHandedOut;
}

void JavaObject::attach(v8::Isolate* isolate, v8::Local<v8::Object> handle,
                        JNIEnv* env, jobject object) {
  if (javaObject_ != nullptr) internal::deleteGlobalRef(env, javaObject_);
  javaObject_ = internal::newGlobalRef(env, object);
  handle_.Reset(isolate, handle);
  handle->SetAlignedPointerInInternalField(0, this);
  // Nothing holds the proxy yet: V8 may collect it like any object.
  if (refs_ <= 0) MakeWeak();
}

Proxy::Proxy() = default;

[[clang::no_destroy]] v8::Persistent<v8::String> Proxy::inheritSymbol;
[[clang::no_destroy]] v8::Persistent<v8::String> Proxy::constructorSymbol;

namespace {

// The native proxy the runtime's constructor attaches to each new object.
// The attached ones are linked into a list of their own, so that a Runtime
// can delete those V8 never collected; only the JavaScript thread touches it.
class AttachedProxy final : public Proxy {
 public:
  AttachedProxy(v8::Isolate* isolate, v8::Local<v8::Object> handle, JNIEnv* env,
                jobject object) {
    attach(isolate, handle, env, object);
    next_ = head_;
    if (head_ != nullptr) head_->previous_ = this;
    head_ = this;
  }

  ~AttachedProxy() override {
    if (previous_ != nullptr) {
      previous_->next_ = next_;
    } else {
      head_ = next_;
    }
    if (next_ != nullptr) next_->previous_ = previous_;
  }

  static void deleteAll() {
    while (head_ != nullptr) delete head_;  // the destructor unlinks it
  }

 private:
  AttachedProxy* previous_ = nullptr;
  AttachedProxy* next_ = nullptr;
  static AttachedProxy* head_;
};

AttachedProxy* AttachedProxy::head_ = nullptr;

constexpr char kNoEnvironment[] = "Unable to get current JNI environment.";

JNIEnv* currentEnv() {
  return JNIScope::current != nullptr ? JNIScope::current : JNIUtil::getJNIEnv();
}

// The constructor data: [javaClass (External), className, callback or
// undefined].
enum ConstructorData { kJavaClass = 0, kClassName = 1, kCallback = 2, kCount = 3 };

bool handOverCreationProperties(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                JNIEnv* env, jobject javaObject, v8::Local<v8::Object> target,
                                v8::Local<v8::Object> properties);

void constructProxy(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Array> data = info.Data().As<v8::Array>();

  v8::Local<v8::Value> className;
  if (!data->Get(context, kClassName).ToLocal(&className)) return;
  // Until a proxy is attached, the new object must read as carrying none.
  if (info.IsConstructCall() && info.This()->InternalFieldCount() > 0) {
    info.This()->SetAlignedPointerInInternalField(0, nullptr);
  }
  if (!info.IsConstructCall()) {
    std::string message = internal::toUtf8(isolate, className) +
                          " is a constructor: call it with 'new'";
    JSException::Error(isolate, message.c_str());
    return;
  }

  v8::Local<v8::Value> classValue, callbackValue;
  if (!data->Get(context, kJavaClass).ToLocal(&classValue) ||
      !data->Get(context, kCallback).ToLocal(&callbackValue)) {
    return;
  }
  if (!classValue->IsExternal()) return;
  auto javaClass = static_cast<jclass>(classValue.As<v8::External>()->Value());

  JNIEnv* env = currentEnv();
  if (env == nullptr) {
    JSException::Error(isolate, kNoEnvironment);
    return;
  }
  jmethodID init = env->GetMethodID(javaClass, "<init>", "()V");
  if (init == nullptr) {
    internal::translatePendingJavaException(isolate, env);
    return;
  }
  // HotSpot makes the new object's local reference before it runs the
  // constructor and keeps it when the constructor throws, though NewObject
  // then answers null: a frame of its own takes that reference away.
  if (env->PushLocalFrame(1) < 0) {
    internal::translatePendingJavaException(isolate, env);
    return;
  }
  jobject javaObject = env->PopLocalFrame(env->NewObject(javaClass, init));
  if (internal::translatePendingJavaException(isolate, env) || javaObject == nullptr) {
    if (javaObject != nullptr) env->DeleteLocalRef(javaObject);
    return;
  }
  // Owned by the JavaScript object from here on (weak; see NativeObject).
  new AttachedProxy(isolate, info.This(), env, javaObject);
  // The creation properties, new View({width: 100}): the JavaScript object
  // keeps them as its own, and a KrollProxy gets them all at once through
  // handleCreationProperties(Map).
  // A factory that hands on its own arguments object
  // (createTitaniumDataCaptureView) means the properties in it.
  v8::Local<v8::Value> created = info.Length() > 0 ? info[0] : v8::Local<v8::Value>();
  if (!created.IsEmpty() && created->IsArgumentsObject() &&
      !created.As<v8::Object>()->Get(context, 0).ToLocal(&created)) {
    env->DeleteLocalRef(javaObject);
    return;
  }
  if (!created.IsEmpty() && created->IsObject() && !created->IsFunction() &&
      !created->IsArray() && !handOverCreationProperties(isolate, context, env, javaObject,
                                                         info.This(), created.As<v8::Object>())) {
    env->DeleteLocalRef(javaObject);
    return;
  }
  env->DeleteLocalRef(javaObject);

  if (callbackValue->IsFunction()) {
    const int argc = info.Length();
    std::vector<v8::Local<v8::Value>> argv;
    argv.reserve(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i) argv.push_back(info[i]);
    v8::Local<v8::Value> ignored;
    // A throwing body leaves its exception to the caller of `new`.
    if (!callbackValue.As<v8::Function>()
             ->Call(context, info.This(), argc, argv.data())
             .ToLocal(&ignored)) {
      return;
    }
  }
  info.GetReturnValue().Set(info.This());
}

// Copies the own enumerable string-keyed properties of `properties` onto
// `target` and hands them to Java; false with a JavaScript exception.
bool handOverCreationProperties(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                JNIEnv* env, jobject javaObject, v8::Local<v8::Object> target,
                                v8::Local<v8::Object> properties) {
  v8::Local<v8::Array> names;
  if (!properties->GetOwnPropertyNames(context).ToLocal(&names)) return false;
  for (uint32_t i = 0; i < names->Length(); ++i) {
    v8::Local<v8::Value> name, value;
    if (!names->Get(context, i).ToLocal(&name) || !name->IsString() ||
        !properties->Get(context, name).ToLocal(&value)) {
      if (!name.IsEmpty() && !name->IsString()) continue;
      return false;
    }
    if (target->CreateDataProperty(context, name.As<v8::String>(), value).IsNothing()) return false;
  }
  const internal::JavaTypes& types = internal::javaTypes();
  if (types.krollProxy == nullptr || !env->IsInstanceOf(javaObject, types.krollProxy)) return true;
  bool isNew = false;
  jobject map = TypeConverter::jsValueToJavaObject(isolate, env, properties, &isNew);
  if (map == nullptr) return !env->ExceptionCheck() && !internal::translatePendingJavaException(isolate, env);
  if (env->IsInstanceOf(map, types.map)) {
    env->CallVoidMethod(javaObject, types.handleCreationProperties, map);
  }
  if (isNew) env->DeleteLocalRef(map);
  return !internal::translatePendingJavaException(isolate, env);
}

// Later sets of a view's properties reach Java as onPropertyChanged(name,
// value); the property is then set as on any object. Reads are not
// intercepted.
void viewPropertyGet(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>&) {}

void viewPropertySet(v8::Local<v8::Name> property, v8::Local<v8::Value> value,
                     const v8::PropertyCallbackInfo<v8::Value>& info);

// The native proxy of `holder`, or null when it carries none.
JavaObject* nativeProxy(v8::Local<v8::Object> holder) {
  if (holder.IsEmpty() || holder->InternalFieldCount() < 1) return nullptr;
  return static_cast<JavaObject*>(holder->GetAlignedPointerFromInternalField(0));
}

// The Java object behind `holder` when it is a KrollProxy; null otherwise.
jobject krollProxyObject(JNIEnv* env, JavaObject* proxy) {
  if (proxy == nullptr || env == nullptr) return nullptr;
  jobject object = proxy->getJavaObject();
  if (object == nullptr) return nullptr;
  const internal::JavaTypes& types = internal::javaTypes();
  if (types.krollProxy == nullptr || !env->IsInstanceOf(object, types.krollProxy)) {
    proxy->unreferenceJavaObject(object);
    return nullptr;
  }
  return object;
}

[[clang::no_destroy]] v8::Persistent<v8::FunctionTemplate> gKrollProxyTemplate;
[[clang::no_destroy]] v8::Persistent<v8::FunctionTemplate> gKrollModuleTemplate;
[[clang::no_destroy]] v8::Persistent<v8::FunctionTemplate> gTiViewProxyTemplate;

v8::Local<v8::FunctionTemplate> baseTemplate(
    v8::Isolate* isolate, v8::Persistent<v8::FunctionTemplate>& slot,
    const char* javaName, const char* className,
    v8::Local<v8::FunctionTemplate> parent) {
  if (!slot.IsEmpty()) return v8::Local<v8::FunctionTemplate>::New(isolate, slot);
  v8::EscapableHandleScope scope(isolate);
  v8::Local<v8::String> name =
      v8::String::NewFromUtf8(isolate, className, v8::NewStringType::kInternalized)
          .ToLocalChecked();
  v8::Local<v8::FunctionTemplate> result = Proxy::inheritProxyTemplate(
      isolate, parent, JNIUtil::findClass(javaName), name, v8::Local<v8::Function>());
  if (result.IsEmpty()) {
    // Without the runtime jar the base still exists, as a template whose
    // instances carry no Java object.
    result = v8::FunctionTemplate::New(isolate);
    if (!parent.IsEmpty()) result->Inherit(parent);
    result->SetClassName(name);
    result->InstanceTemplate()->SetInternalFieldCount(1);
  }
  slot.Reset(isolate, result);
  return scope.Escape(result);
}

v8::Local<v8::FunctionTemplate> krollProxyTemplate(v8::Isolate* isolate) {
  return baseTemplate(isolate, gKrollProxyTemplate,
                      "org/appcelerator/kroll/KrollProxy", "KrollProxy",
                      v8::Local<v8::FunctionTemplate>());
}

}  // namespace

v8::Local<v8::FunctionTemplate> Proxy::inheritProxyTemplate(
    v8::Isolate* isolate, v8::Local<v8::FunctionTemplate> base, jclass javaClass,
    v8::Local<v8::String> className, v8::Local<v8::Function> callback) {
  if (javaClass == nullptr) return v8::Local<v8::FunctionTemplate>();
  v8::EscapableHandleScope scope(isolate);

  v8::Local<v8::Value> name = className;
  if (name.IsEmpty()) name = v8::String::Empty(isolate);
  v8::Local<v8::Value> body = callback;
  if (body.IsEmpty()) body = v8::Undefined(isolate);
  // Made whole, with its own elements: element by element, a setter the app
  // planted on Object.prototype under "0" would take the stores, and its
  // getter would hand the constructor a Java class of its choosing.
  v8::Local<v8::Value> elements[kCount] = {v8::External::New(isolate, javaClass), name, body};
  v8::Local<v8::Array> data = v8::Array::New(isolate, elements, kCount);

  v8::Local<v8::FunctionTemplate> result =
      v8::FunctionTemplate::New(isolate, constructProxy, data);
  if (!base.IsEmpty()) result->Inherit(base);
  if (!className.IsEmpty()) result->SetClassName(className);
  result->InstanceTemplate()->SetInternalFieldCount(1);
  // A view's properties reach its Java object when they are set.
  JNIEnv* env = currentEnv();
  const internal::JavaTypes& types = internal::javaTypes();
  if (env != nullptr && types.tiViewProxy != nullptr &&
      env->IsAssignableFrom(javaClass, types.tiViewProxy)) {
    result->InstanceTemplate()->SetHandler(v8::NamedPropertyHandlerConfiguration(
        viewPropertyGet, viewPropertySet, nullptr, nullptr, nullptr, v8::Local<v8::Value>(),
        v8::PropertyHandlerFlags::kOnlyInterceptStrings));
  }
  return scope.Escape(result);
}

void Proxy::getIndexedProperty(uint32_t index,
                               const v8::PropertyCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::HandleScope scope(isolate);
  if (index > static_cast<uint32_t>(std::numeric_limits<jint>::max())) return;
  JNIEnv* env = currentEnv();
  JavaObject* proxy = nativeProxy(info.Holder());
  jobject object = krollProxyObject(env, proxy);
  if (object == nullptr) return;  // not ours: V8 looks the element up itself

  const internal::JavaTypes& types = internal::javaTypes();
  jobject result = env->CallObjectMethod(object, types.getIndexedProperty,
                                         static_cast<jint>(index));
  proxy->unreferenceJavaObject(object);
  if (internal::translatePendingJavaException(isolate, env)) return;
  if (result == nullptr) return;  // no such element on the Java side

  v8::MaybeLocal<v8::Value> value =
      TypeConverter::javaObjectToJsValue(isolate, env, result);
  env->DeleteLocalRef(result);
  v8::Local<v8::Value> converted;
  if (value.ToLocal(&converted)) info.GetReturnValue().Set(converted);
}

void Proxy::setIndexedProperty(uint32_t index, v8::Local<v8::Value> value,
                               const v8::PropertyCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::HandleScope scope(isolate);
  if (index > static_cast<uint32_t>(std::numeric_limits<jint>::max())) return;
  JNIEnv* env = currentEnv();
  JavaObject* proxy = nativeProxy(info.Holder());
  jobject object = krollProxyObject(env, proxy);
  if (object == nullptr) return;

  v8::TryCatch tryCatch(isolate);
  bool isNew = false;
  jobject javaValue = TypeConverter::jsValueToJavaObject(isolate, env, value, &isNew);
  if (tryCatch.HasCaught()) {
    proxy->unreferenceJavaObject(object);
    tryCatch.ReThrow();
    return;
  }
  const internal::JavaTypes& types = internal::javaTypes();
  env->CallVoidMethod(object, types.setIndexedProperty, static_cast<jint>(index),
                      javaValue);
  proxy->unreferenceJavaObject(object);
  if (isNew && javaValue != nullptr) env->DeleteLocalRef(javaValue);
  if (internal::translatePendingJavaException(isolate, env)) {
    tryCatch.ReThrow();
    return;
  }
  info.GetReturnValue().Set(value);
}

namespace {

// Hands `holder`'s Java object onPropertyChanged(name, value); a Java or
// conversion exception is left thrown.
void propertyChanged(v8::Isolate* isolate, v8::Local<v8::Object> holder,
                     v8::Local<v8::Name> property, v8::Local<v8::Value> value) {
  v8::HandleScope scope(isolate);
  if (!property->IsString()) return;  // symbols have no Java name
  JNIEnv* env = currentEnv();
  JavaObject* proxy = nativeProxy(holder);
  jobject object = krollProxyObject(env, proxy);
  if (object == nullptr) return;

  v8::TryCatch tryCatch(isolate);
  jstring name = TypeConverter::jsValueToJavaString(isolate, env, property);
  bool isNew = false;
  jobject javaValue = name != nullptr
                          ? TypeConverter::jsValueToJavaObject(isolate, env, value, &isNew)
                          : nullptr;
  if (!tryCatch.HasCaught()) {
    env->CallVoidMethod(object, internal::javaTypes().onPropertyChanged, name,
                        javaValue);
  }
  proxy->unreferenceJavaObject(object);
  if (name != nullptr) env->DeleteLocalRef(name);
  if (isNew && javaValue != nullptr) env->DeleteLocalRef(javaValue);
  internal::translatePendingJavaException(isolate, env);
  if (tryCatch.HasCaught()) tryCatch.ReThrow();
}

void viewPropertySet(v8::Local<v8::Name> property, v8::Local<v8::Value> value,
                     const v8::PropertyCallbackInfo<v8::Value>& info) {
  // Not intercepted: the property is set as usual afterwards, unless Java
  // threw.
  propertyChanged(info.GetIsolate(), info.Holder(), property, value);
}

}  // namespace

void Proxy::onPropertyChanged(v8::Local<v8::Name> property, v8::Local<v8::Value> value,
                              const v8::PropertyCallbackInfo<void>& info) {
  propertyChanged(info.GetIsolate(), info.Holder(), property, value);
}

v8::Local<v8::FunctionTemplate> KrollModule::getProxyTemplate(v8::Isolate* isolate) {
  return baseTemplate(isolate, gKrollModuleTemplate,
                      "org/appcelerator/kroll/KrollModule", "KrollModule",
                      krollProxyTemplate(isolate));
}

void KrollModule::dispose(v8::Isolate*) { gKrollModuleTemplate.Reset(); }

v8::Local<v8::FunctionTemplate> TiViewProxy::getProxyTemplate(v8::Isolate* isolate) {
  return baseTemplate(isolate, gTiViewProxyTemplate,
                      "org/appcelerator/titanium/proxy/TiViewProxy", "TiViewProxy",
                      krollProxyTemplate(isolate));
}

void TiViewProxy::dispose(v8::Isolate*) { gTiViewProxyTemplate.Reset(); }

namespace host {
namespace internal {

void deleteAttachedJavaObjects() { AttachedProxy::deleteAll(); }

void releaseProxyTemplates() {
  gKrollModuleTemplate.Reset();
  gTiViewProxyTemplate.Reset();
  gKrollProxyTemplate.Reset();
}

}  // namespace internal
}  // namespace host
}  // namespace titanium

// The call bridge: the nine steps through which every member of the module
// object reaches the Java module object.
//
//   B1 scope      B2 JNI environment   B3 method id (cached per member)
//   B4 holder     B5 native proxy      B6 arity
//   B7 arguments  B8 Java call         B9 exception and result
//
// It is written once, for both callback kinds (methods and the accessor), and
// reads everything that differs per member from the member's MemberSpec row.
// The bridge allocates nothing; every local reference it makes has an owner.
// Every failure it throws is a JavaScript string (JSException::Error), never
// an Error object.
#pragma once

#include <jni.h>
#include <v8.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <type_traits>

#include "AndroidLog.h"
#include "module/ModuleMembers.h"
#include "module/VelmoraTitaniumDataCaptureCoreModule.h"
#include "shared/JniLocalRef.h"
#include "shared/ModuleNames.h"
#include "titanium/JNIUtil.h"
#include "titanium/JSException.h"
#include "titanium/TypeConverter.h"
#include "titanium/V8Util.h"

namespace com::velmora::ti::datacapture::core {
namespace bridge {

inline void logError(const char* text) {
  __android_log_print(ANDROID_LOG_ERROR, kModuleLogTag, "%s", text);
}

inline void logAndThrow(v8::Isolate* isolate, const char* text) {
  logError(text);
  titanium::JSException::Error(isolate, text);
}

// The failures' texts are made out of line: their buffers stay off the frame
// of every call, and the path a call takes stays short.
[[gnu::cold, gnu::noinline]] inline void throwNotAFunction(v8::Isolate* isolate,
                                                           const char* jsName, int index) {
  char message[128];
  std::snprintf(message, sizeof message,
                "%s: Invalid argument at index %d, expected type Function.", jsName, index);
  titanium::JSException::Error(isolate, message);
}

[[gnu::cold, gnu::noinline]] inline void throwArity(v8::Isolate* isolate, const char* jsName,
                                                    int expected, int got) {
  char message[100];
  std::snprintf(message, sizeof message,
                "%s: Invalid number of arguments. Expected %d but got %d", jsName, expected,
                got);
  titanium::JSException::Error(isolate, message);
}

// B3 on a member's first call: its method id, or null with the failure
// logged and thrown and no Java exception pending.
[[gnu::cold, gnu::noinline]] inline jmethodID lookUpMethodId(v8::Isolate* isolate, JNIEnv* env,
                                                             const char* javaName,
                                                             const char* signature) {
  jclass javaClass = VelmoraTitaniumDataCaptureCoreModule::javaClass;
  jmethodID methodId = nullptr;
  if (javaClass != nullptr) {
    methodId = env->GetMethodID(javaClass, javaName, signature);
    // GetMethodID leaves NoSuchMethodError pending when it fails.
    if (methodId == nullptr) env->ExceptionClear();
  }
  if (methodId == nullptr) {
    char message[256];
    std::snprintf(message, sizeof message,
                  "Couldn't find proxy method '%s' with signature '%s'", javaName, signature);
    logAndThrow(isolate, message);
  }
  return methodId;
}

// B4: the module object the call is for. The receiver itself when it is an
// instance of the module template; otherwise the first such instance on its
// prototype chain; otherwise the published module object. An object that
// merely carries a native proxy (a view, say) is not taken for the module.
inline v8::Local<v8::Object> findHolder(v8::Isolate* isolate,
                                        v8::Local<v8::Object> receiver) {
  using Module = VelmoraTitaniumDataCaptureCoreModule;
  // The usual receiver, and the cheapest test.
  if (__builtin_expect(receiver == Module::moduleInstance, 1)) return receiver;
  // Only a template that stands: one built now, after a dispose, would have
  // no instance to find.
  if (!Module::proxyTemplate.IsEmpty()) {
    v8::Local<v8::FunctionTemplate> moduleTemplate =
        v8::Local<v8::FunctionTemplate>::New(isolate, Module::proxyTemplate);
    v8::Local<v8::Object> instance =
        receiver->FindInstanceInPrototypeChain(moduleTemplate);
    if (!instance.IsEmpty() && instance->InternalFieldCount() >= 1) {
      return instance;
    }
  }
  if (!Module::moduleInstance.IsEmpty()) {
    return v8::Local<v8::Object>::New(isolate, Module::moduleInstance);
  }
  return v8::Local<v8::Object>();
}

// B7 for one argument: its Java value into `out`, a reference the call must
// release into `owner`. False when the call must end: a JavaScript exception
// has been thrown and no Java exception is pending. Always inlined, with the
// owners apart from the values JNI is handed: only then does the compiler see
// which owners stay empty, so that a number argument is tested and read with
// no call and no reference to release (about 10 % of selectZoomLevel's time).
template <ArgKind kKind>
[[gnu::always_inline]] inline bool convertArgument(v8::Isolate* isolate, JNIEnv* env,
                                                   const char* jsName, int index,
                                                   v8::Local<v8::Value> value, jvalue& out,
                                                   JniLocalRef<>& owner) {
  if constexpr (kKind == ArgKind::kString) {
    if (value->IsNull()) {
      out.l = nullptr;
      return true;
    }
    jstring string = titanium::TypeConverter::jsValueToJavaString(isolate, env, value);
    if (string == nullptr) return false;  // the conversion threw
    owner = JniLocalRef<>(env, string);
    out.l = string;
    return true;
  } else if constexpr (kKind == ArgKind::kCallback) {
    if (value->IsNull()) {
      out.l = nullptr;
      return true;
    }
    // The Java parameter is a KrollFunction: only a function (or undefined,
    // which the runtime turns into null) may reach it.
    if (!value->IsFunction() && !value->IsUndefined()) {
      throwNotAFunction(isolate, jsName, index);
      return false;
    }
    bool isNew = false;
    jobject callback =
        titanium::TypeConverter::jsValueToJavaObject(isolate, env, value, &isNew);
    if (callback == nullptr && value->IsFunction()) return false;  // threw
    if (isNew) owner = JniLocalRef<>(env, callback);
    out.l = callback;
    return true;
  } else {
    static_assert(kKind == ArgKind::kNumber);
    static constexpr char kInvalidValue[] = "Invalid value, expected type Number.";
    // A number needs none of the conversions below: it is NaN or it is not,
    // and its string form is never empty.
    if (value->IsNumber()) {
      const double number = value.As<v8::Number>()->Value();
      if (std::isnan(number)) {
        logAndThrow(isolate, kInvalidValue);
        return false;
      }
      out.d = number;
      return true;
    }
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    if (titanium::V8Util::isNaN(isolate, value) && !value->IsUndefined()) {
      logAndThrow(isolate, kInvalidValue);
      return false;
    }
    v8::Local<v8::String> text;
    if (!value->ToString(context).ToLocal(&text)) text = v8::String::Empty(isolate);
    if (text->Length() == 0) {
      logAndThrow(isolate, kInvalidValue);
      return false;
    }
    if (value->IsNull()) {
      out.d = 0.0;
      return true;
    }
    v8::Local<v8::Number> number;
    if (!value->ToNumber(context).ToLocal(&number)) {
      static constexpr char kNotCoercible[] =
          "Invalid argument at index 0, expected type Number and failed to coerce.";
      logAndThrow(isolate, kNotCoercible);
      return false;
    }
    out.d = titanium::TypeConverter::jsNumberToJavaDouble(number);
    return true;
  }
}

// One call of the member `Table[I]`. The row is a constant, so everything that
// depends on it is settled when the member's callback is compiled.
template <const MemberSpec (&Table)[kMemberCount], std::size_t I, typename Info>
void call(const Info& info, jmethodID& methodId) {
  constexpr const MemberSpec& member = Table[I];
  constexpr bool kIsMethod = std::is_same_v<Info, v8::FunctionCallbackInfo<v8::Value>>;
  constexpr bool kTakesArguments = kIsMethod && member.arity > 0;
  static_assert(kIsMethod || member.arity == 0, "an accessor takes no arguments");

  // B1. The context serves only the conversions of a number argument that is
  // not a number yet, which take it themselves.
  v8::Isolate* isolate = info.GetIsolate();
  v8::HandleScope scope(isolate);

  // B2
  // The branches a warm call does not take are marked so: its path then runs
  // straight through, with the failures laid out after it.
  JNIEnv* env = titanium::JNIScope::current;
  if (__builtin_expect(env == nullptr, 0)) env = titanium::JNIUtil::getJNIEnv();
  if (__builtin_expect(env == nullptr, 0)) {
    titanium::JSException::Error(isolate, "Unable to get current JNI environment.");
    return;
  }

  // B3. A failed lookup stays uncached and is retried on the next call.
  if (__builtin_expect(methodId == nullptr, 0)) {
    methodId = lookUpMethodId(isolate, env, member.javaName, member.signature);
    if (methodId == nullptr) return;
  }

  // B4
  v8::Local<v8::Object> holder = findHolder(isolate, info.Holder());
  if (__builtin_expect(holder.IsEmpty(), 0)) {
    logError("Couldn't obtain argument holder");
    info.GetReturnValue().SetUndefined();
    return;
  }

  // B5
  auto* proxy = static_cast<titanium::Proxy*>(
      holder->GetAlignedPointerFromInternalField(0));
  if (__builtin_expect(proxy == nullptr, 0)) {
    info.GetReturnValue().SetUndefined();
    return;
  }

  // The Java arguments, and apart from them the owners of their references.
  jvalue arguments[kMaxArity] = {};
  JniLocalRef<> owners[kMaxArity];
  if constexpr (kTakesArguments) {
    // B6
    if (__builtin_expect(info.Length() < member.arity, 0)) {
      throwArity(isolate, member.jsName, member.arity, info.Length());
      return;
    }
    // B7
    if (!convertArgument<member.args[0]>(isolate, env, member.jsName, 0, info[0],
                                         arguments[0], owners[0])) {
      return;
    }
    if constexpr (member.arity > 1) {
      if (!convertArgument<member.args[1]>(isolate, env, member.jsName, 1, info[1],
                                           arguments[1], owners[1])) {
        return;
      }
    }
  }

  // B8
  jobject javaObject = proxy->getJavaObject();
  if (__builtin_expect(javaObject == nullptr, 0)) {
    info.GetReturnValue().SetUndefined();
    return;
  }
  const jvalue* args = kTakesArguments ? arguments : nullptr;
  jobject objectResult = nullptr;
  jdouble doubleResult = 0;
  if constexpr (member.result == ResultKind::kVoid) {
    env->CallVoidMethodA(javaObject, methodId, args);
  } else if constexpr (member.result == ResultKind::kDouble) {
    doubleResult = env->CallDoubleMethodA(javaObject, methodId, args);
  } else {
    objectResult = env->CallObjectMethodA(javaObject, methodId, args);
  }
  proxy->unreferenceJavaObject(javaObject);
  if constexpr (kTakesArguments) {
    owners[0].reset();
    owners[1].reset();
  }
  JniLocalRef<> result(env, objectResult);

  // B9
  if (__builtin_expect(env->ExceptionCheck(), 0)) {
    titanium::JSException::fromJavaException(isolate, nullptr);
    env->ExceptionClear();
    if constexpr (member.result == ResultKind::kVoid) info.GetReturnValue().SetUndefined();
    return;
  }
  if constexpr (member.result == ResultKind::kVoid) {
    info.GetReturnValue().SetUndefined();
  } else if constexpr (member.result == ResultKind::kDouble) {
    info.GetReturnValue().Set(
        titanium::TypeConverter::javaDoubleToJsNumber(isolate, doubleResult));
  } else {
    if (!result) {
      info.GetReturnValue().SetNull();
      return;
    }
    v8::Local<v8::Value> value;
    if constexpr (member.result == ResultKind::kString) {
      value = titanium::TypeConverter::javaStringToJsString(isolate, env,
                                                            static_cast<jstring>(result.get()));
    } else {
      value = titanium::TypeConverter::javaObjectToJsValue(isolate, env, result.get());
    }
    result.reset();
    info.GetReturnValue().Set(value);
  }
}

}  // namespace bridge
}  // namespace com::velmora::ti::datacapture::core

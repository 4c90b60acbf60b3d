#include "FloorCallbacks.h"

#include <jni.h>

#include <cstdio>

#include "ModuleFacts.h"
#include "module/VelmoraTitaniumDataCaptureCoreModule.h"
#include "titanium/JNIUtil.h"
#include "titanium/Proxy.h"
#include "titanium/TypeConverter.h"

namespace bench {

namespace {

using Module = com::velmora::ti::datacapture::core::VelmoraTitaniumDataCaptureCoreModule;
using titanium::TypeConverter;

enum FloorId {
  kEmitFeedback,
  kGetViewPointForFramePoint,
  kIsTorchAvailable,
  kDefaults,
  kDataCaptureVersion,
  kSelectZoomLevel,
  kFloorCount
};

// The members the floors stand in for, by FloorId.
constexpr const char* kFloorMembers[kFloorCount] = {
    "emitFeedback", "getViewPointForFramePoint", "isTorchAvailable",
    "defaults",     "dataCaptureVersion",        "selectZoomLevel",
};

jmethodID methodIds[kFloorCount];
v8::Global<v8::Object> bindingCache;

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

// (String, KrollFunction) in; the callback is converted unless the loop
// passes null, which needs no conversion.
template <bool kConvertCallback>
inline void convertStringAndCallback(v8::Isolate* isolate, JNIEnv* env,
                                     const v8::FunctionCallbackInfo<v8::Value>& info,
                                     jvalue* args, bool* callbackIsNew) {
  args[0].l = TypeConverter::jsValueToJavaString(isolate, env, info[0]);
  if (kConvertCallback) {
    args[1].l = TypeConverter::jsValueToJavaObject(isolate, env, info[1], callbackIsNew);
  } else {
    args[1].l = nullptr;
    *callbackIsNew = false;
  }
}

inline void deleteArguments(JNIEnv* env, jvalue* args, bool callbackIsNew) {
  env->DeleteLocalRef(args[0].l);
  if (callbackIsNew) env->DeleteLocalRef(args[1].l);
}

template <bool kConvertCallback>
void floorGetViewPointForFramePoint(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  JNIEnv* env = titanium::JNIScope::current;
  titanium::Proxy* proxy = proxyOf(info);
  jvalue args[2];
  bool callbackIsNew;
  convertStringAndCallback<kConvertCallback>(isolate, env, info, args, &callbackIsNew);
  jobject object = proxy->getJavaObject();
  jobject result =
      env->CallObjectMethodA(object, methodIds[kGetViewPointForFramePoint], args);
  proxy->unreferenceJavaObject(object);
  deleteArguments(env, args, callbackIsNew);
  if (javaThrew(env)) return;
  info.GetReturnValue().Set(
      TypeConverter::javaStringToJsString(isolate, env, static_cast<jstring>(result)));
  env->DeleteLocalRef(result);
}

void floorEmitFeedback(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  JNIEnv* env = titanium::JNIScope::current;
  titanium::Proxy* proxy = proxyOf(info);
  jvalue args[2];
  bool callbackIsNew;
  convertStringAndCallback<true>(isolate, env, info, args, &callbackIsNew);
  jobject object = proxy->getJavaObject();
  env->CallVoidMethodA(object, methodIds[kEmitFeedback], args);
  proxy->unreferenceJavaObject(object);
  deleteArguments(env, args, callbackIsNew);
  javaThrew(env);
}

void floorIsTorchAvailable(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  JNIEnv* env = titanium::JNIScope::current;
  titanium::Proxy* proxy = proxyOf(info);
  jvalue args[2];
  bool callbackIsNew;
  convertStringAndCallback<true>(isolate, env, info, args, &callbackIsNew);
  jobject object = proxy->getJavaObject();
  jobject result = env->CallObjectMethodA(object, methodIds[kIsTorchAvailable], args);
  proxy->unreferenceJavaObject(object);
  deleteArguments(env, args, callbackIsNew);
  if (javaThrew(env)) return;
  info.GetReturnValue().Set(TypeConverter::javaObjectToJsValue(isolate, env, result));
  env->DeleteLocalRef(result);
}

template <typename Info>
void floorNoArgumentString(const Info& info, FloorId id) {
  v8::Isolate* isolate = info.GetIsolate();
  JNIEnv* env = titanium::JNIScope::current;
  titanium::Proxy* proxy = proxyOf(info);
  jobject object = proxy->getJavaObject();
  jobject result = env->CallObjectMethodA(object, methodIds[id], nullptr);
  proxy->unreferenceJavaObject(object);
  if (javaThrew(env)) return;
  info.GetReturnValue().Set(
      TypeConverter::javaStringToJsString(isolate, env, static_cast<jstring>(result)));
  env->DeleteLocalRef(result);
}

void floorDefaults(const v8::FunctionCallbackInfo<v8::Value>& info) {
  floorNoArgumentString(info, kDefaults);
}

void floorDataCaptureVersion(v8::Local<v8::Name>,
                             const v8::PropertyCallbackInfo<v8::Value>& info) {
  floorNoArgumentString(info, kDataCaptureVersion);
}

void floorSelectZoomLevel(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  JNIEnv* env = titanium::JNIScope::current;
  titanium::Proxy* proxy = proxyOf(info);
  jvalue arg;
  arg.d = TypeConverter::jsNumberToJavaDouble(info[0].As<v8::Number>());
  jobject object = proxy->getJavaObject();
  jdouble result = env->CallDoubleMethodA(object, methodIds[kSelectZoomLevel], &arg);
  proxy->unreferenceJavaObject(object);
  if (javaThrew(env)) return;
  info.GetReturnValue().Set(TypeConverter::javaDoubleToJsNumber(isolate, result));
}

// One lookup in a cache object, the answer returned.
void floorGetBinding(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Object> cache = bindingCache.Get(isolate);
  v8::Local<v8::Value> exports;
  if (cache->Get(context, info[0]).ToLocal(&exports)) {
    info.GetReturnValue().Set(exports);
  }
}

bool setFunction(v8::Isolate* isolate, v8::Local<v8::Context> context,
                 v8::Local<v8::Object> target, const char* name,
                 v8::FunctionCallback callback) {
  v8::Local<v8::Function> function;
  if (!v8::FunctionTemplate::New(isolate, callback)->GetFunction(context).ToLocal(
          &function)) {
    return false;
  }
  v8::Local<v8::String> key =
      v8::String::NewFromUtf8(isolate, name, v8::NewStringType::kInternalized)
          .ToLocalChecked();
  return target->Set(context, key, function).FromMaybe(false);
}

}  // namespace

bool installFloors(v8::Isolate* isolate, v8::Local<v8::Context> context,
                   v8::Local<v8::Object> module, v8::Local<v8::Object> bootstrap,
                   v8::Local<v8::String> bindingName,
                   v8::Local<v8::Object> bindingExports) {
  JNIEnv* env = titanium::JNIScope::current;
  if (env == nullptr || Module::javaClass == nullptr) {
    std::fprintf(stderr, "ti-bench: no JNI environment or module class\n");
    return false;
  }
  for (int id = 0; id < kFloorCount; ++id) {
    const titanium::testing::Member& member = titanium::testing::memberNamed(kFloorMembers[id]);
    methodIds[id] = env->GetMethodID(Module::javaClass, member.javaName, member.signature);
    if (methodIds[id] == nullptr) {
      env->ExceptionClear();
      std::fprintf(stderr, "ti-bench: no Java method %s%s\n", member.javaName,
                   member.signature);
      return false;
    }
  }

  v8::Local<v8::Object> prototype = module->GetPrototype().As<v8::Object>();
  bool ok = setFunction(isolate, context, prototype, "floor_emitFeedback",
                        floorEmitFeedback) &&
            setFunction(isolate, context, prototype, "floor_getViewPointForFramePoint",
                        floorGetViewPointForFramePoint<true>) &&
            setFunction(isolate, context, prototype,
                        "floor_getViewPointForFramePoint_nullCallback",
                        floorGetViewPointForFramePoint<false>) &&
            setFunction(isolate, context, prototype, "floor_isTorchAvailable",
                        floorIsTorchAvailable) &&
            setFunction(isolate, context, prototype, "floor_defaults", floorDefaults) &&
            setFunction(isolate, context, prototype, "floor_selectZoomLevel",
                        floorSelectZoomLevel) &&
            setFunction(isolate, context, bootstrap, "floor_getBinding", floorGetBinding);
  if (!ok) return false;

  v8::Local<v8::String> versionName =
      v8::String::NewFromUtf8(isolate, "floor_dataCaptureVersion",
                              v8::NewStringType::kInternalized)
          .ToLocalChecked();
  if (!module->SetAccessor(context, versionName, floorDataCaptureVersion)
           .FromMaybe(false)) {
    return false;
  }

  v8::Local<v8::Object> cache = v8::Object::New(isolate);
  if (!cache->CreateDataProperty(context, bindingName, bindingExports).FromMaybe(false)) {
    return false;
  }
  bindingCache.Reset(isolate, cache);
  return true;
}

void disposeFloors() { bindingCache.Reset(); }

}  // namespace bench

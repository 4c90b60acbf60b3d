#include "module/VelmoraTitaniumDataCaptureCoreModule.h"

#include "AndroidLog.h"
#include "module/CallBridge.h"
#include "module/ModuleMembers.h"
#include "module/ProxyClassTemplate.h"
#include "titanium/JNIUtil.h"
#include "titanium/V8Util.h"

namespace com::velmora::ti::datacapture::core {

namespace {

using Module = VelmoraTitaniumDataCaptureCoreModule;

constexpr char kJavaClassName[] =
    "com/velmora/ti/datacapture/core/VelmoraTitaniumDataCaptureCoreModule";
constexpr char kClassName[] = "VelmoraTitaniumDataCaptureCore";

constexpr char kStringCallbackVoid[] =
    "(Ljava/lang/String;Lorg/appcelerator/kroll/KrollFunction;)V";
constexpr char kStringCallbackString[] =
    "(Ljava/lang/String;Lorg/appcelerator/kroll/KrollFunction;)Ljava/lang/String;";
constexpr char kStringCallbackBoolean[] =
    "(Ljava/lang/String;Lorg/appcelerator/kroll/KrollFunction;)Ljava/lang/Boolean;";
constexpr char kNoArgsString[] = "()Ljava/lang/String;";

constexpr ArgKind kS = ArgKind::kString;
constexpr ArgKind kF = ArgKind::kCallback;

// JS name, Java name, JNI signature, arity, argument kinds, result, callback.
constexpr MemberSpec kMembers[kMemberCount] = {
    {"emitFeedback", "emitFeedback", kStringCallbackVoid, 2, {kS, kF},
     ResultKind::kVoid, &Module::emitFeedback},
    {"defaults", "defaults", kNoArgsString, 0, {}, ResultKind::kString,
     &Module::defaults},
    {"getViewPointForFramePoint", "getViewPointForFramePoint",
     kStringCallbackString, 2, {kS, kF}, ResultKind::kString,
     &Module::getViewPointForFramePoint},
    {"getCurrentCameraState", "getCurrentCameraState", kStringCallbackString, 2,
     {kS, kF}, ResultKind::kString, &Module::getCurrentCameraState},
    {"isTorchAvailable", "isTorchAvailable", kStringCallbackBoolean, 2, {kS, kF},
     ResultKind::kBoolean, &Module::isTorchAvailable},
    {"createContextFromJson", "createContextFromJson", kStringCallbackVoid, 2,
     {kS, kF}, ResultKind::kVoid, &Module::createContextFromJson},
    {"updateContextFromJson", "updateContextFromJson", kStringCallbackVoid, 2,
     {kS, kF}, ResultKind::kVoid, &Module::updateContextFromJson},
    {"getViewQuadrilateralForFrameQuadrilateral",
     "getViewQuadrilateralForFrameQuadrilateral", kStringCallbackString, 2,
     {kS, kF}, ResultKind::kString,
     &Module::getViewQuadrilateralForFrameQuadrilateral},
    {"getOpenSourceSoftwareLicenseInfo", "getOpenSourceSoftwareLicenseInfo",
     kNoArgsString, 0, {}, ResultKind::kString,
     &Module::getOpenSourceSoftwareLicenseInfo},
    {"selectZoomLevel", "selectZoomLevel", "(D)D", 1, {ArgKind::kNumber},
     ResultKind::kDouble, &Module::selectZoomLevel},
    {"dataCaptureVersion", "getDataCaptureVersion", kNoArgsString, 0, {},
     ResultKind::kString, nullptr},
};

// One cached method id per member, looked up on first use.
jmethodID methodIds[kMemberCount];

template <MemberIndex I, typename Info>
inline void forward(const Info& info) {
  bridge::call<kMembers, I>(info, methodIds[I]);
}

}  // namespace

[[clang::no_destroy]] v8::Persistent<v8::FunctionTemplate> Module::proxyTemplate;
[[clang::no_destroy]] v8::Persistent<v8::Object> Module::moduleInstance;
jclass Module::javaClass = nullptr;

v8::Local<v8::FunctionTemplate> Module::getProxyTemplate(v8::Isolate* isolate) {
  if (!proxyTemplate.IsEmpty()) {
    return v8::Local<v8::FunctionTemplate>::New(isolate, proxyTemplate);
  }

  v8::EscapableHandleScope scope(isolate);
  v8::Local<v8::FunctionTemplate> t = deriveProxyTemplate<Module>(
      isolate, kJavaClassName, kClassName, titanium::KrollModule::getProxyTemplate,
      bridge::kTag);
  if (t.IsEmpty()) return v8::Local<v8::FunctionTemplate>();

  for (const MemberSpec& member : kMembers) {
    if (member.callback != nullptr) {
      titanium::SetProtoMethod(isolate, t, member.jsName, member.callback);
    }
  }
  t->InstanceTemplate()->SetAccessor(
      internalizedName(isolate, kMembers[kDataCaptureVersion].jsName),
      getter_dataCaptureVersion, titanium::Proxy::onPropertyChanged,
      v8::Local<v8::Value>(), v8::DEFAULT,
      static_cast<v8::PropertyAttribute>(v8::ReadOnly | v8::DontDelete));

  return scope.Escape(t);
}

v8::Local<v8::FunctionTemplate> Module::getProxyTemplate(
    v8::Local<v8::Context> context) {
  return getProxyTemplate(context->GetIsolate());
}

void Module::bindProxy(v8::Local<v8::Object> exports,
                       v8::Local<v8::Context> context) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::Local<v8::FunctionTemplate> t = getProxyTemplate(isolate);
  if (t.IsEmpty()) return;  // logged where it failed

  v8::TryCatch tryCatch(isolate);
  v8::Local<v8::Function> constructor = constructorOrReport(isolate, context, t, tryCatch);
  if (constructor.IsEmpty()) return;
  v8::Local<v8::String> name = internalizedName(isolate, kClassName);
  v8::Local<v8::Object> instance;
  if (!constructor->NewInstance(context, 0, nullptr).ToLocal(&instance)) {
    titanium::V8Util::fatalException(isolate, tryCatch);
    return;
  }
  // An exception from a setter on the exports' prototype chain is dropped
  // with the TryCatch.
  static_cast<void>(exports->Set(context, name, instance));
  moduleInstance.Reset(isolate, instance);
}

void Module::dispose(v8::Isolate* isolate) {
  proxyTemplate.Reset();
  moduleInstance.Reset();
  titanium::KrollModule::dispose(isolate);
}

void Module::emitFeedback(const v8::FunctionCallbackInfo<v8::Value>& info) {
  forward<kEmitFeedback>(info);
}

void Module::defaults(const v8::FunctionCallbackInfo<v8::Value>& info) {
  forward<kDefaults>(info);
}

void Module::getViewPointForFramePoint(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  forward<kGetViewPointForFramePoint>(info);
}

void Module::getCurrentCameraState(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  forward<kGetCurrentCameraState>(info);
}

void Module::isTorchAvailable(const v8::FunctionCallbackInfo<v8::Value>& info) {
  forward<kIsTorchAvailable>(info);
}

void Module::createContextFromJson(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  forward<kCreateContextFromJson>(info);
}

void Module::updateContextFromJson(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  forward<kUpdateContextFromJson>(info);
}

void Module::getViewQuadrilateralForFrameQuadrilateral(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  forward<kGetViewQuadrilateralForFrameQuadrilateral>(info);
}

void Module::getOpenSourceSoftwareLicenseInfo(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  forward<kGetOpenSourceSoftwareLicenseInfo>(info);
}

void Module::selectZoomLevel(const v8::FunctionCallbackInfo<v8::Value>& info) {
  forward<kSelectZoomLevel>(info);
}

void Module::getter_dataCaptureVersion(
    v8::Local<v8::Name> /*property*/,
    const v8::PropertyCallbackInfo<v8::Value>& info) {
  forward<kDataCaptureVersion>(info);
}

}  // namespace com::velmora::ti::datacapture::core

#include "module/VelmoraTitaniumDataCaptureCoreModule.h"

#include "AndroidLog.h"
#include "module/CallBridge.h"
#include "module/ModuleMembers.h"
#include "titanium/JNIUtil.h"
#include "titanium/V8Util.h"

namespace com {
namespace velmora {
namespace ti {
namespace datacapture {
namespace core {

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
  bridge::call(info, kMembers[I], methodIds[I]);
}

void logError(const char* text) {
  __android_log_print(ANDROID_LOG_ERROR, bridge::kTag, "%s", text);
}

}  // namespace

[[clang::no_destroy]] v8::Persistent<v8::FunctionTemplate> Module::proxyTemplate;
[[clang::no_destroy]] v8::Persistent<v8::Object> Module::moduleInstance;
jclass Module::javaClass = nullptr;

v8::Local<v8::FunctionTemplate> Module::getProxyTemplate(v8::Isolate* isolate) {
  if (!proxyTemplate.IsEmpty()) {
    return v8::Local<v8::FunctionTemplate>::New(isolate, proxyTemplate);
  }

  javaClass = titanium::JNIUtil::findClass(kJavaClassName);
  if (javaClass == nullptr) {
    logError("Couldn't find Java class "
             "com/velmora/ti/datacapture/core/VelmoraTitaniumDataCaptureCoreModule");
    return v8::Local<v8::FunctionTemplate>();
  }

  v8::EscapableHandleScope scope(isolate);
  v8::Local<v8::String> className =
      v8::String::NewFromUtf8(isolate, kClassName, v8::NewStringType::kInternalized)
          .ToLocalChecked();
  v8::Local<v8::FunctionTemplate> base =
      titanium::KrollModule::getProxyTemplate(isolate);
  v8::Local<v8::FunctionTemplate> t = titanium::Proxy::inheritProxyTemplate(
      isolate, base, javaClass, className, v8::Local<v8::Function>());
  if (t.IsEmpty()) {
    logError("Couldn't derive the VelmoraTitaniumDataCaptureCore template from "
             "the runtime's module template");
    return v8::Local<v8::FunctionTemplate>();
  }
  proxyTemplate.Reset(isolate, t);

  t->Set(v8::Local<v8::String>::New(isolate, titanium::Proxy::inheritSymbol),
         v8::FunctionTemplate::New(isolate, titanium::Proxy::inherit<Module>),
         v8::None);

  for (const MemberSpec& member : kMembers) {
    if (member.callback != nullptr) {
      titanium::SetProtoMethod(isolate, t, member.jsName, member.callback);
    }
  }

  v8::Local<v8::ObjectTemplate> instanceTemplate = t->InstanceTemplate();
  instanceTemplate->SetHandler(v8::IndexedPropertyHandlerConfiguration(
      titanium::Proxy::getIndexedProperty, titanium::Proxy::setIndexedProperty,
      nullptr, nullptr, nullptr, v8::Local<v8::Value>(),
      v8::PropertyHandlerFlags::kNone));
  instanceTemplate->SetAccessor(
      v8::String::NewFromUtf8(isolate, kMembers[kDataCaptureVersion].jsName,
                              v8::NewStringType::kInternalized)
          .ToLocalChecked(),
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
  v8::Local<v8::Function> constructor;
  if (!t->GetFunction(context).ToLocal(&constructor)) {
    titanium::V8Util::fatalException(isolate, tryCatch);
    return;
  }
  v8::Local<v8::String> name =
      v8::String::NewFromUtf8(isolate, kClassName, v8::NewStringType::kInternalized)
          .ToLocalChecked();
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

}  // namespace core
}  // namespace datacapture
}  // namespace ti
}  // namespace velmora
}  // namespace com

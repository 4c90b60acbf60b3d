#include "ui/TitaniumDataCaptureViewProxy.h"

#include "AndroidLog.h"
#include "titanium/JNIUtil.h"
#include "titanium/V8Util.h"

namespace com {
namespace velmora {
namespace ti {
namespace datacapture {
namespace core {
namespace velmoratitaniumdatacapturecore {

namespace {

using View = TitaniumDataCaptureViewProxy;

constexpr char kTag[] = "VelmoraTitaniumDataCaptureCoreModule";
constexpr char kJavaClassName[] =
    "com/velmora/ti/datacapture/core/ui/TitaniumDataCaptureViewProxy";
constexpr char kClassName[] = "TitaniumDataCaptureView";

}  // namespace

[[clang::no_destroy]] v8::Persistent<v8::FunctionTemplate> View::proxyTemplate;
[[clang::no_destroy]] v8::Persistent<v8::Object> View::moduleInstance;
jclass View::javaClass = nullptr;

v8::Local<v8::FunctionTemplate> View::getProxyTemplate(v8::Isolate* isolate) {
  if (!proxyTemplate.IsEmpty()) {
    return v8::Local<v8::FunctionTemplate>::New(isolate, proxyTemplate);
  }

  javaClass = titanium::JNIUtil::findClass(kJavaClassName);
  if (javaClass == nullptr) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "%s",
                        "Couldn't find Java class "
                        "com/velmora/ti/datacapture/core/ui/"
                        "TitaniumDataCaptureViewProxy");
    return v8::Local<v8::FunctionTemplate>();
  }

  v8::EscapableHandleScope scope(isolate);
  v8::Local<v8::String> className =
      v8::String::NewFromUtf8(isolate, kClassName, v8::NewStringType::kInternalized)
          .ToLocalChecked();
  v8::Local<v8::FunctionTemplate> base =
      titanium::TiViewProxy::getProxyTemplate(isolate);
  v8::Local<v8::FunctionTemplate> t = titanium::Proxy::inheritProxyTemplate(
      isolate, base, javaClass, className, v8::Local<v8::Function>());
  if (t.IsEmpty()) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "%s",
                        "Couldn't derive the TitaniumDataCaptureView template "
                        "from the runtime's view template");
    return v8::Local<v8::FunctionTemplate>();
  }
  proxyTemplate.Reset(isolate, t);

  t->Set(v8::Local<v8::String>::New(isolate, titanium::Proxy::inheritSymbol),
         v8::FunctionTemplate::New(isolate, titanium::Proxy::inherit<View>),
         v8::None);

  t->InstanceTemplate()->SetHandler(v8::IndexedPropertyHandlerConfiguration(
      titanium::Proxy::getIndexedProperty, titanium::Proxy::setIndexedProperty,
      nullptr, nullptr, nullptr, v8::Local<v8::Value>(),
      v8::PropertyHandlerFlags::kNone));

  return scope.Escape(t);
}

v8::Local<v8::FunctionTemplate> View::getProxyTemplate(
    v8::Local<v8::Context> context) {
  return getProxyTemplate(context->GetIsolate());
}

void View::bindProxy(v8::Local<v8::Object> exports,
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
  static_cast<void>(exports->Set(context, name, constructor));
  static_cast<void>(exports->Set(
      context,
      v8::Local<v8::String>::New(isolate, titanium::Proxy::constructorSymbol),
      constructor));
}

void View::dispose(v8::Isolate* isolate) {
  proxyTemplate.Reset();
  moduleInstance.Reset();
  titanium::TiViewProxy::dispose(isolate);
}

}  // namespace velmoratitaniumdatacapturecore
}  // namespace core
}  // namespace datacapture
}  // namespace ti
}  // namespace velmora
}  // namespace com

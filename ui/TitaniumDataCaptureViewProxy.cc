/*
 * Derives a V8 function template from Titanium's view template and publishes its constructor on an
 * exports object. bindProxy obtains the template through getProxyTemplate, turns it into a
 * function for the given context and exports that. The static handles are shared across calls
 * until dispose resets them.
 */
#include "ui/TitaniumDataCaptureViewProxy.h"

#include "shared/BindingExports.h"
#include "shared/ModuleNames.h"
#include "shared/ProxyTemplate.h"

namespace com::velmora::ti::datacapture::core::velmoratitaniumdatacapturecore {

using View = TitaniumDataCaptureViewProxy;

// No destructor runs for these handles at process exit, so releasing them is left to dispose.
[[clang::no_destroy]] v8::Persistent<v8::FunctionTemplate> View::proxyTemplate;
[[clang::no_destroy]] v8::Persistent<v8::Object> View::moduleInstance;
jclass View::javaClass = nullptr;

v8::Local<v8::FunctionTemplate> View::getProxyTemplate(v8::Isolate* isolate) {
  // A filled handle means the template exists already, so callers get a new local handle to the
  // same template.
  if (!proxyTemplate.IsEmpty()) {
    return v8::Local<v8::FunctionTemplate>::New(isolate, proxyTemplate);
  }

  // No methods and no accessor of its own.
  return deriveProxyTemplate<View>(isolate, kViewJavaClass, kViewClassName,
                                   titanium::TiViewProxy::getProxyTemplate);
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
  v8::Local<v8::Function> constructor = constructorOrReport(isolate, context, t, tryCatch);
  // An empty constructor ends the binding before either key is published.
  if (constructor.IsEmpty()) return;
  publishExport(context, exports, internalizedName(isolate, kViewClassName), constructor);
  publishExport(context, exports,
                v8::Local<v8::String>::New(isolate, titanium::Proxy::constructorSymbol),
                constructor);
}

// With proxyTemplate emptied, a later getProxyTemplate call derives the template again instead of
// reusing the old one.
void View::dispose(v8::Isolate* isolate) {
  proxyTemplate.Reset();
  moduleInstance.Reset();
  titanium::TiViewProxy::dispose(isolate);
}

}  // namespace com::velmora::ti::datacapture::core::velmoratitaniumdatacapturecore

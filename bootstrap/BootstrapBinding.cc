#include "bootstrap/BootstrapBinding.h"

#include <cstring>

#include "AndroidLog.h"
#include "bootstrap/BootstrapScript.h"
#include "bootstrap/ExternalStringResource.h"
#include "bootstrap/TiModuleBindings.h"
#include "module/VelmoraTitaniumDataCaptureCoreModule.h"
#include "shared/BindingExports.h"
#include "shared/ModuleNames.h"
#include "titanium/JSException.h"
#include "ui/TitaniumDataCaptureViewProxy.h"

namespace titanium {
namespace bindings {

namespace {

namespace core = com::velmora::ti::datacapture::core;
using core::kBootstrapLogTag;
using core::publishExport;

// Exports of the class bindings bound so far, keyed by binding name.
[[clang::no_destroy]] v8::Persistent<v8::Object> bindingCache;

void TiModule_getBinding(const v8::FunctionCallbackInfo<v8::Value>& args) {
  v8::Isolate* isolate = args.GetIsolate();
  v8::EscapableHandleScope scope(isolate);

  if (args.Length() == 0) {
    titanium::JSException::Error(isolate,
              "com.velmora.ti.datacapture.core TiModule_getBinding() requires 1 "
              "argument: binding");
    args.GetReturnValue().Set(scope.Escape(v8::Undefined(isolate)));
    return;
  }

  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::String> name;
  // A string is its own string conversion: the usual argument takes no call.
  if (args[0]->IsString()) {
    name = args[0].As<v8::String>();
  } else if (!args[0]->ToString(context).ToLocal(&name)) {
    titanium::JSException::Error(isolate,
              "com.velmora.ti.datacapture.core TiModule_getBinding requires 1 "
              "argument: binding. Received argument that could not be converted "
              "to a String");
    args.GetReturnValue().Set(scope.Escape(v8::Undefined(isolate)));
    return;
  }

  // The cache has no prototype: only what it holds itself is a binding, so
  // "toString" or "__proto__" find nothing, no getter or setter planted on
  // Object.prototype takes part, and one lookup answers.
  v8::Local<v8::Object> cache;
  if (bindingCache.IsEmpty()) {
    cache = v8::Object::New(isolate, v8::Null(isolate), nullptr, nullptr, 0);
    bindingCache.Reset(isolate, cache);
  } else {
    cache = v8::Local<v8::Object>::New(isolate, bindingCache);
  }

  v8::Local<v8::Value> cached;
  if (cache->Get(context, name).ToLocal(&cached) && cached->IsObject()) {
    args.GetReturnValue().Set(scope.Escape(cached));
    return;
  }

  v8::String::Utf8Value utf8Name(isolate, name);
  // A name with a NUL inside would otherwise find the binding named by its
  // first part and bind that binding a second time under another key.
  const bool wholeName =
      *utf8Name != nullptr &&
      std::strlen(*utf8Name) == static_cast<size_t>(utf8Name.length());
  BindEntry* entry =
      wholeName ? TiModuleBindings::lookupGeneratedInit(*utf8Name, utf8Name.length())
                : nullptr;
  if (entry == nullptr) {
    __android_log_print(ANDROID_LOG_ERROR, kBootstrapLogTag,
                        "Couldn't find binding: %s, returning undefined",
                        *utf8Name != nullptr ? *utf8Name : "");
    args.GetReturnValue().Set(scope.Escape(v8::Undefined(isolate)));
    return;
  }

  v8::Local<v8::Object> exports = v8::Object::New(isolate);
  entry->bind(exports, context);
  static_cast<void>(cache->CreateDataProperty(context, name, exports));
  args.GetReturnValue().Set(scope.Escape(exports));
}

// A class template can also be built outside getBinding, by the inherit
// function of a constructor that outlived a dispose. The runtime disposes
// this binding once more before the isolate goes, so releasing here whatever
// stands is enough.
void disposeUncachedTemplates(v8::Isolate* isolate) {
  using core::VelmoraTitaniumDataCaptureCoreModule;
  using core::velmoratitaniumdatacapturecore::TitaniumDataCaptureViewProxy;
  if (!VelmoraTitaniumDataCaptureCoreModule::proxyTemplate.IsEmpty()) {
    VelmoraTitaniumDataCaptureCoreModule::dispose(isolate);
  }
  if (!TitaniumDataCaptureViewProxy::proxyTemplate.IsEmpty()) {
    TitaniumDataCaptureViewProxy::dispose(isolate);
  }
}

}  // namespace

void TiModule_bindBootstrap(v8::Local<v8::Object> exports, v8::Local<v8::Context> context) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::HandleScope scope(isolate);

  v8::Local<v8::String> bootstrapName;
  if (!v8::String::NewFromUtf8(isolate, "bootstrap", v8::NewStringType::kNormal)
           .ToLocal(&bootstrapName)) {
    __android_log_print(ANDROID_LOG_ERROR, kBootstrapLogTag,
                        "Couldn't generate JS String for binding name: %s, "
                        "skipping setting value",
                        "bootstrap");
  } else {
    // V8 owns the resource from here on; the text stays in the library.
    auto* resource = new ExternalOneByteStringResourceImpl(
        bootstrapScript, bootstrapScriptLength);
    v8::Local<v8::String> script =
        v8::String::NewExternalOneByte(isolate, resource).ToLocalChecked();
    publishExport(context, exports, bootstrapName, script);
  }

  // A new function on every call. Made without a template of its own: V8
  // keeps every template's function for the life of the context, and the
  // bootstrap binding is bound anew after each dispose.
  v8::Local<v8::String> getBindingName =
      v8::String::NewFromUtf8(isolate, "getBinding", v8::NewStringType::kNormal)
          .ToLocalChecked();
  v8::Local<v8::Function> getBinding =
      v8::Function::New(context, TiModule_getBinding).ToLocalChecked();
  publishExport(context, exports, getBindingName, getBinding);
}

void TiModule_disposeBindings(v8::Isolate* isolate) {
  v8::HandleScope scope(isolate);
  if (bindingCache.IsEmpty()) {
    disposeUncachedTemplates(isolate);
    return;
  }

  v8::Local<v8::Object> cache = v8::Local<v8::Object>::New(isolate, bindingCache);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  // In the order the names were first cached; the cache has no prototype,
  // so every name is its own.
  v8::Local<v8::Array> names;
  if (!cache->GetPropertyNames(context).ToLocal(&names)) return;

  for (uint32_t i = 0; i < names->Length(); ++i) {
    v8::Local<v8::Value> name;
    if (!names->Get(context, i).ToLocal(&name)) continue;
    v8::String::Utf8Value utf8Name(isolate, name);
    if (*utf8Name == nullptr) continue;
    BindEntry* entry =
        TiModuleBindings::lookupGeneratedInit(*utf8Name, utf8Name.length());
    if (entry != nullptr && entry->dispose != nullptr) {
      entry->dispose(isolate);
    }
  }
  bindingCache.Reset();
  disposeUncachedTemplates(isolate);
}

}  // namespace bindings
}  // namespace titanium

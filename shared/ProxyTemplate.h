// What the module class and the view class do alike to build their class
// template: look the Java class up, derive the template from the runtime's
// base template, give it the inherit function and the runtime's indexed
// property handlers. Each class then adds its own members. Also the
// definitions of the two runtime helpers that the library itself provides,
// titanium::Proxy::inherit and titanium::SetProtoMethod.
#pragma once

#include <v8.h>

#include "AndroidLog.h"
#include "shared/ModuleNames.h"
#include "titanium/JNIUtil.h"
#include "titanium/JSException.h"
#include "titanium/Proxy.h"
#include "titanium/V8Util.h"

namespace com::velmora::ti::datacapture::core {

// A fixed class or property name, internalized.
inline v8::Local<v8::String> internalizedName(v8::Isolate* isolate, const char* name) {
  return v8::String::NewFromUtf8(isolate, name, v8::NewStringType::kInternalized)
      .ToLocalChecked();
}

// What both bind functions do first: the constructor of the class template
// `t`, or empty once the failure is reported through the runtime with the
// caller's open TryCatch.
inline v8::Local<v8::Function> constructorOrReport(v8::Isolate* isolate,
                                                   v8::Local<v8::Context> context,
                                                   v8::Local<v8::FunctionTemplate> t,
                                                   v8::TryCatch& tryCatch) {
  v8::Local<v8::Function> constructor;
  if (!t->GetFunction(context).ToLocal(&constructor)) {
    titanium::V8Util::fatalException(isolate, tryCatch);
  }
  return constructor;
}

// Builds ProxyClass's template and keeps it in ProxyClass::proxyTemplate;
// sets ProxyClass::javaClass. Empty, with a log line, when the Java class
// cannot be found or the template cannot be derived.
template <typename ProxyClass>
v8::Local<v8::FunctionTemplate> deriveProxyTemplate(
    v8::Isolate* isolate, const char* javaClassName, const char* className,
    v8::Local<v8::FunctionTemplate> (*baseTemplate)(v8::Isolate*)) {
  ProxyClass::javaClass = titanium::JNIUtil::findClass(javaClassName);
  if (ProxyClass::javaClass == nullptr) {
    __android_log_print(ANDROID_LOG_ERROR, kModuleLogTag, "Couldn't find Java class %s",
                        javaClassName);
    return v8::Local<v8::FunctionTemplate>();
  }

  v8::EscapableHandleScope scope(isolate);
  v8::Local<v8::String> name = internalizedName(isolate, className);
  v8::Local<v8::FunctionTemplate> t = titanium::Proxy::inheritProxyTemplate(
      isolate, baseTemplate(isolate), ProxyClass::javaClass, name,
      v8::Local<v8::Function>());
  if (t.IsEmpty()) {
    __android_log_print(ANDROID_LOG_ERROR, kModuleLogTag,
                        "Couldn't derive the %s template from the runtime's base template",
                        className);
    return v8::Local<v8::FunctionTemplate>();
  }
  ProxyClass::proxyTemplate.Reset(isolate, t);

  t->Set(v8::Local<v8::String>::New(isolate, titanium::Proxy::inheritSymbol),
         v8::FunctionTemplate::New(isolate, titanium::Proxy::inherit<ProxyClass>),
         v8::None);
  t->InstanceTemplate()->SetHandler(v8::IndexedPropertyHandlerConfiguration(
      titanium::Proxy::getIndexedProperty, titanium::Proxy::setIndexedProperty,
      nullptr, nullptr, nullptr, v8::Local<v8::Value>(),
      v8::PropertyHandlerFlags::kNone));
  return scope.Escape(t);
}

}  // namespace com::velmora::ti::datacapture::core

namespace titanium {

template <typename ProxyClass>
void Proxy::inherit(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::HandleScope scope(isolate);

  // The subclass body must be a function: anything else has no name to read
  // and nothing to run.
  if (!info[0]->IsFunction()) {
    JSException::Error(isolate,
                       "inherit() requires 1 argument: the subclass "
                       "constructor function");
    return;
  }
  v8::Local<v8::Function> callback = info[0].As<v8::Function>();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();

  v8::Local<v8::FunctionTemplate> base = ProxyClass::getProxyTemplate(isolate);
  if (base.IsEmpty()) {
    JSException::Error(isolate, "inherit(): the proxy class has no template");
    return;
  }

  v8::Local<v8::String> name;
  if (!callback->GetName()->ToString(context).ToLocal(&name)) {
    name = v8::String::NewFromUtf8(isolate, "unknown", v8::NewStringType::kNormal)
               .ToLocalChecked();
  }

  v8::Local<v8::FunctionTemplate> derived = inheritProxyTemplate(
      isolate, base, ProxyClass::javaClass, name, callback);
  if (derived.IsEmpty()) {
    JSException::Error(isolate, "inherit(): the subclass template could not be made");
    return;
  }
  v8::Local<v8::Function> constructor;
  if (derived->GetFunction(context).ToLocal(&constructor)) {
    info.GetReturnValue().Set(constructor);
  }
}

}  // namespace titanium

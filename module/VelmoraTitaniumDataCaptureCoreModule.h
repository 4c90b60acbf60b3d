// The JavaScript face of the Java module class
// com.velmora.ti.datacapture.core.VelmoraTitaniumDataCaptureCoreModule: the
// class "VelmoraTitaniumDataCaptureCore", derived from the runtime's module
// template, and its single instance, the module object.
#pragma once

#include <jni.h>
#include <v8.h>

#include "module/ModuleMembers.h"
#include "shared/ModuleExport.h"
#include "titanium/Proxy.h"

namespace com::velmora::ti::datacapture::core {

class TI_MODULE_EXPORT VelmoraTitaniumDataCaptureCoreModule
    : public titanium::Proxy {
 public:
  VelmoraTitaniumDataCaptureCoreModule() = default;

  // The binding's bind function: publishes a new module object on `exports`
  // under "VelmoraTitaniumDataCaptureCore" and keeps it in moduleInstance.
  static void bindProxy(v8::Local<v8::Object> exports,
                        v8::Local<v8::Context> context);
  // The class template, built on first use; empty (and logged) when the Java
  // class cannot be found or the template cannot be derived.
  static v8::Local<v8::FunctionTemplate> getProxyTemplate(v8::Isolate* isolate);
  static v8::Local<v8::FunctionTemplate> getProxyTemplate(
      v8::Local<v8::Context> context);
  // The binding's dispose function.
  static void dispose(v8::Isolate* isolate);

  static v8::Persistent<v8::FunctionTemplate> proxyTemplate;
  static v8::Persistent<v8::Object> moduleInstance;
  static jclass javaClass;

  // The module's methods (TI_MODULE_METHODS); each forwards to the Java
  // method of the same name.
#define TI_DECLARE_METHOD(name, ...) \
  static void name(const v8::FunctionCallbackInfo<v8::Value>& info);
  TI_MODULE_METHODS(TI_DECLARE_METHOD)
#undef TI_DECLARE_METHOD

  // The module's read-only properties (TI_MODULE_ACCESSORS), each read
  // through its Java getter.
#define TI_DECLARE_GETTER(name, ...)                      \
  static void getter_##name(v8::Local<v8::Name> property, \
                            const v8::PropertyCallbackInfo<v8::Value>& info);
  TI_MODULE_ACCESSORS(TI_DECLARE_GETTER)
#undef TI_DECLARE_GETTER
};

}  // namespace com::velmora::ti::datacapture::core

// The JavaScript face of the Java view proxy class
// com.velmora.ti.datacapture.core.ui.TitaniumDataCaptureViewProxy: the class
// "TitaniumDataCaptureView", derived from the runtime's view template. Its
// binding publishes the constructor; the runtime makes each view object.
#pragma once

#include <jni.h>
#include <v8.h>

#include "shared/ModuleExport.h"
#include "titanium/Proxy.h"

namespace com::velmora::ti::datacapture::core::velmoratitaniumdatacapturecore {

class TI_MODULE_EXPORT TitaniumDataCaptureViewProxy : public titanium::Proxy {
 public:
  TitaniumDataCaptureViewProxy() = default;

  // Publishes the constructor under "TitaniumDataCaptureView" and under the
  // runtime's constructor key.
  static void bindProxy(v8::Local<v8::Object> exports,
                        v8::Local<v8::Context> context);
  static v8::Local<v8::FunctionTemplate> getProxyTemplate(v8::Isolate* isolate);
  static v8::Local<v8::FunctionTemplate> getProxyTemplate(
      v8::Local<v8::Context> context);
  static void dispose(v8::Isolate* isolate);

  static v8::Persistent<v8::FunctionTemplate> proxyTemplate;
  // Stays empty unless code outside the class fills it.
  static v8::Persistent<v8::Object> moduleInstance;
  static jclass javaClass;
};

}  // namespace com::velmora::ti::datacapture::core::velmoratitaniumdatacapturecore

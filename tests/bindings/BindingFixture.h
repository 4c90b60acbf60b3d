// The module required as a device does it, plus the bootstrap binding's
// exports as the JavaScript global `binding`, the binding names as
// `moduleName` and `viewName`, and the runtime's keys as `constructorKey` and
// `inheritKey`. The Java doubles are reset for every test.
#pragma once

#include "JavaDouble.h"
#include "RuntimeTest.h"
#include "titanium/Proxy.h"

namespace titanium {
namespace testing {

class BindingTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    if (HasFatalFailure()) return;
    v8::HandleScope scope(isolate());
    v8::Local<v8::Object> exports;
    ASSERT_TRUE(runtime().binding(kModuleId).ToLocal(&exports));
    SetGlobal("binding", exports);
    SetGlobal("constructorKey", v8::Local<v8::String>::New(isolate(), Proxy::constructorSymbol));
    SetGlobal("inheritKey", v8::Local<v8::String>::New(isolate(), Proxy::inheritSymbol));
    RunJS("var moduleName = 'com.velmora.ti.datacapture.core.VelmoraTitaniumDataCaptureCoreModule';"
          "var viewName = 'com.velmora.ti.datacapture.core.ui.TitaniumDataCaptureViewProxy';");
    java().reset();
    ClearLogs();
  }

  JavaDouble java() { return JavaDouble(env()); }
};

}  // namespace testing
}  // namespace titanium

// The module required as a device does it, with the Java doubles of the
// module and view classes (support/java-double) behind it, reset for every
// test. JavaScript sees the module object as `module`, the bootstrap
// binding's exports as `binding`, the two class binding names as
// `moduleName` and `viewName`, and the runtime's keys as `constructorKey`
// and `inheritKey`.
#pragma once

#include "JavaDouble.h"
#include "ModuleFacts.h"
#include "RuntimeTest.h"
#include "titanium/Proxy.h"

namespace titanium {
namespace testing {

class ModuleDoubleTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    if (HasFatalFailure()) return;
    BindModuleId("binding");
    if (HasFatalFailure()) return;
    v8::HandleScope scope(isolate());
    SetGlobal("constructorKey", v8::Local<v8::String>::New(isolate(), Proxy::constructorSymbol));
    SetGlobal("inheritKey", v8::Local<v8::String>::New(isolate(), Proxy::inheritSymbol));
    RunJS(std::string("var moduleName = '") + kModuleBindingName + "';" +
          "var viewName = '" + kViewBindingName + "';");
    java().reset();
    ClearLogs();
  }

  JavaDouble java() { return JavaDouble(env()); }
};

}  // namespace testing
}  // namespace titanium

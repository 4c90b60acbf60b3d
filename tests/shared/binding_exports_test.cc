// What the bind functions put on their exports objects are own data
// properties: a setter that app code planted on Object.prototype under the
// same key neither receives the value nor keeps it from being published.

#include <gtest/gtest.h>

#include "ModuleDoubleTest.h"

namespace titanium {
namespace testing {
namespace {

using BindingExportsTest = ModuleDoubleTest;

TEST_F(BindingExportsTest, EveryBindFunctionDefinesItsExportsOnTheExportsObject) {
  // Setters that record and throw, under every key an exports object gets.
  RunJS("var setterCalls = [];"
        "['VelmoraTitaniumDataCaptureCore', 'TitaniumDataCaptureView', constructorKey,"
        " 'bootstrap', 'getBinding'].forEach(function (key) {"
        "  Object.defineProperty(Object.prototype, key, { configurable: true,"
        "    get: function () { return 'planted'; },"
        "    set: function (value) { setterCalls.push(key); throw 'planted setter: ' + key; } });"
        "});");
  // Bound anew, all three: the bootstrap binding by the runtime, the class
  // bindings through its fresh getBinding.
  runtime().disposeBindings();
  BindModuleId("fresh");
  if (HasFatalFailure()) return;
  v8::HandleScope scope(isolate());
  EXPECT_EQ(Str(RunJS("function own(object, key) {"
                      "  var d = Object.getOwnPropertyDescriptor(object, key);"
                      "  return d === undefined ? key + ' missing'"
                      "       : [typeof d.value, d.writable, d.enumerable, d.configurable].join(' ');"
                      "}"
                      "var m = fresh.getBinding(moduleName), v = fresh.getBinding(viewName);"
                      "[own(fresh, 'bootstrap'), own(fresh, 'getBinding'),"
                      " own(m, 'VelmoraTitaniumDataCaptureCore'), own(v, 'TitaniumDataCaptureView'),"
                      " own(v, constructorKey), v.TitaniumDataCaptureView === v[constructorKey],"
                      " typeof m.VelmoraTitaniumDataCaptureCore.defaults, setterCalls.length].join()")),
            "string true true true,function true true true,object true true true,"
            "function true true true,function true true true,true,function,0");
}

}  // namespace
}  // namespace testing
}  // namespace titanium

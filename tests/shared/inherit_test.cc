// The inherit function both proxy classes carry on their constructors.

#include <gtest/gtest.h>

#include "ModuleDoubleTest.h"

namespace titanium {
namespace testing {
namespace {

using InheritTest = ModuleDoubleTest;

TEST_F(InheritTest, InheritDerivesSubclassesOfEitherClass) {
  // Each call yields a new class named after the function it was given, whose body runs on
  // construction and sets kind. The members of the module class are inherited, and the final false
  // means that the two defaults() calls do not return the same object.
  EXPECT_EQ(Str(RunJS("var inheritModule = module.constructor[inheritKey];"
                      "var A = inheritModule(function Scanner() { this.kind = 'scanner'; });"
                      "var B = inheritModule(function () {});"
                      "var s = new A();"
                      "[A !== B, A.name, s.kind, typeof s.defaults, s.defaults() === module.defaults()].join()")),
            "true,Scanner,scanner,function,false");
  // The Camera body is empty, so storing and reading v[1] relies on what the subclass gets from
  // the view class.
  EXPECT_EQ(Str(RunJS("var V = module.TitaniumDataCaptureView[inheritKey](function Camera() {});"
                      "var v = new V(); v[1] = 'kept';"
                      "[V.name, v[1], v instanceof module.TitaniumDataCaptureView].join()")),
            "Camera,kept,true");
}

TEST_F(InheritTest, InheritRefusesAnythingButAFunction) {
  // The empty object shows that being an object is not enough: the argument must be callable. The
  // last call checks that the view class refuses with the same message.
  const char* calls[] = {
      "module.constructor[inheritKey]()",
      "module.constructor[inheritKey](42)",
      "module.constructor[inheritKey]({})",
      "module.TitaniumDataCaptureView[inheritKey](null)",
  };
  for (const char* call : calls) {
    EXPECT_TRUE(
        ThrowsExactly(call, "inherit() requires 1 argument: the subclass constructor function"));
  }
}

}  // namespace
}  // namespace testing
}  // namespace titanium

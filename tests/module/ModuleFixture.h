// The module required as a device does it, with the Java module double
// (tests/module/java) behind it, reset for every test.
#pragma once

#include "JavaDouble.h"
#include "RuntimeTest.h"

namespace titanium {
namespace testing {

class ModuleDoubleTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    if (HasFatalFailure()) return;
    java().reset();
    ClearLogs();
  }

  JavaDouble java() { return JavaDouble(env()); }

  // The thrown value must be a string (not an Error object); yields it.
  std::string ThrownText(const std::string& source) {
    v8::HandleScope scope(isolate());
    v8::Local<v8::Value> thrown = Thrown(source);
    EXPECT_TRUE(thrown->IsString()) << source << " threw " << Str(thrown);
    return Str(thrown);
  }

  static constexpr char kTag[] = "VelmoraTitaniumDataCaptureCoreModule";
};

}  // namespace testing
}  // namespace titanium

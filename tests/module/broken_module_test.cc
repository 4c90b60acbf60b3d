// A module class that cannot be loaded: the app gets a clear error and a log
// line, never a crash, and no Java exception is left pending.

#include <gtest/gtest.h>

#include <string>

#include "ModuleFacts.h"
#include "RuntimeTest.h"

namespace titanium {
namespace testing {
namespace {

using BrokenModuleTest = RuntimeTest;

TEST_F(BrokenModuleTest, RequiringTheModuleFailsWithALoggedReason) {
  ASSERT_TRUE(BootstrapModule());
  v8::HandleScope scope(isolate());
  {
    v8::TryCatch tryCatch(isolate());
    v8::Local<v8::Value> module;
    EXPECT_FALSE(runtime().requireModule("com.velmora.ti.datacapture.core").ToLocal(&module));
    ASSERT_TRUE(tryCatch.HasCaught());
    EXPECT_EQ(Str(tryCatch.Exception()).rfind("TypeError", 0), 0u) << Str(tryCatch.Exception());
  }
  EXPECT_FALSE(env()->ExceptionCheck());
  EXPECT_TRUE(Logged(6, kModuleTag, std::string("Couldn't find Java class ") + kModuleJavaClass));

  // The view class is still there, and getBinding still answers.
  v8::Local<v8::Object> exports;
  ASSERT_TRUE(runtime().binding("com.velmora.ti.datacapture.core").ToLocal(&exports));
  SetGlobal("binding", exports);
  EXPECT_EQ(Str(RunJS("var e = binding.getBinding('com.velmora.ti.datacapture.core."
                      "VelmoraTitaniumDataCaptureCoreModule');"
                      "[typeof e, Object.keys(e).length,"
                      " typeof binding.getBinding('com.velmora.ti.datacapture.core.ui."
                      "TitaniumDataCaptureViewProxy').TitaniumDataCaptureView].join()")),
            "object,0,function");
}

}  // namespace
}  // namespace testing
}  // namespace titanium

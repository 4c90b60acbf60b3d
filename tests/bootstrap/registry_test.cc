// nativeBootstrap reached for real, in a process where nothing has
// registered the module yet.

#include <gtest/gtest.h>

#include "RuntimeTest.h"

namespace titanium {
namespace testing {
namespace {

using RegistryTest = RuntimeTest;

TEST_F(RegistryTest, NativeBootstrapRegistersTheModuleIdAndTheLookup) {
  v8::HandleScope scope(isolate());
  {
    // Before Java ran TiModuleBootstrap nothing of the module is known.
    v8::TryCatch tryCatch(isolate());
    v8::Local<v8::Object> none;
    EXPECT_FALSE(runtime()
                     .binding("com.velmora.ti.datacapture.core.ui.TitaniumDataCaptureViewProxy")
                     .ToLocal(&none));
  }
  ASSERT_TRUE(BootstrapModule());
  v8::Local<v8::Object> bootstrap, view;
  ASSERT_TRUE(runtime().binding("com.velmora.ti.datacapture.core").ToLocal(&bootstrap));
  SetGlobal("bootstrapExports", bootstrap);
  EXPECT_EQ(Str(RunJS("[typeof bootstrapExports.bootstrap, typeof bootstrapExports.getBinding].join()")),
            "string,function");
  // The view binding is found through the registered lookup.
  ASSERT_TRUE(runtime()
                  .binding("com.velmora.ti.datacapture.core.ui.TitaniumDataCaptureViewProxy")
                  .ToLocal(&view));
  SetGlobal("viewExports", view);
  EXPECT_EQ(Str(RunJS("typeof viewExports.TitaniumDataCaptureView")), "function");
}

}  // namespace
}  // namespace testing
}  // namespace titanium

// The device path end to end: Java loads the module library, the runtime
// requires the module, and JavaScript reaches the demo Java module and view.

#include <gtest/gtest.h>

#include "RuntimeTest.h"
#include "titanium/host/Runtime.h"

namespace titanium {
namespace testing {
namespace {

TEST_F(ModuleTest, TheModuleAnswersFromJava) {
  EXPECT_EQ(Str(RunJS("module.dataCaptureVersion")), "6.28.0");
  EXPECT_EQ(Str(RunJS("module.selectZoomLevel(2.7)")), "2.5");
  EXPECT_EQ(ThrownString("module.updateContextFromJson('{}', null)"),
            "Error: java.lang.IllegalStateException: no context: create one first");
}

TEST_F(ModuleTest, CallbacksArriveThroughTheTaskQueue) {
  RunJS("var answers = [];"
        "module.createContextFromJson('{\"scale\": 2}', (a) => answers.push(a));"
        "var point = module.getViewPointForFramePoint('{\"x\": 1.5, \"y\": 4}',"
        "                                             (a) => answers.push(a));");
  EXPECT_EQ(Str(RunJS("point")), "{\"x\":3,\"y\":8}");
  EXPECT_EQ(runtime().runPendingTasks(), 2);
  EXPECT_EQ(Str(RunJS("answers.join(' ')")), "{\"created\":true} {\"x\":3,\"y\":8}");
}

TEST_F(ModuleTest, ViewsAreBackedByJavaViewProxies) {
  const long before = host::Stats::liveProxies();
  RunJS("var view = module.createTitaniumDataCaptureView(); view[0] = 'kept in Java';");
  EXPECT_EQ(host::Stats::liveProxies(), before + 1);
  EXPECT_EQ(Str(RunJS("view[0]")), "kept in Java");
}

}  // namespace
}  // namespace testing
}  // namespace titanium

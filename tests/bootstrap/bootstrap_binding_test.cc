// The bootstrap binding and getBinding, booted through the real flow: Java
// loads the library, nativeBootstrap registers the bindings, the runtime
// binds the module id and runs the script.

#include <gtest/gtest.h>

#include <string>

#include "ModuleDoubleTest.h"
#include "module/VelmoraTitaniumDataCaptureCoreModule.h"
#include "ui/TitaniumDataCaptureViewProxy.h"

namespace titanium {
namespace testing {
namespace {

using com::velmora::ti::datacapture::core::VelmoraTitaniumDataCaptureCoreModule;
using com::velmora::ti::datacapture::core::velmoratitaniumdatacapturecore::
    TitaniumDataCaptureViewProxy;

// The message for a call without arguments. It is compared whole, including the parentheses that
// the next message lacks.
constexpr char kNoArgument[] =
    "com.velmora.ti.datacapture.core TiModule_getBinding() requires 1 argument: binding";
constexpr char kNotAString[] =
    "com.velmora.ti.datacapture.core TiModule_getBinding requires 1 argument: binding. "
    "Received argument that could not be converted to a String";

using BootstrapBindingTest = ModuleDoubleTest;

TEST_F(BootstrapBindingTest, TheRealFlowHandsTheAppTheModuleObject) {
  EXPECT_EQ(Str(RunJS("module.constructor.name")), "VelmoraTitaniumDataCaptureCore");
  // The strict comparison shows that require and getBinding lead to one JavaScript object, and the
  // count below that only one Java module stands behind it.
  EXPECT_EQ(Str(RunJS("binding.getBinding(moduleName).VelmoraTitaniumDataCaptureCore === module")),
            "true");
  EXPECT_EQ(java().modulesCreated(), 1);
}

// Only a missing argument or a failed conversion to a string is refused. The last case shows that
// an exception raised inside toString is replaced by the binding's own message and does not reach
// the caller as it was.
TEST_F(BootstrapBindingTest, GetBindingRefusesMissingAndUnconvertibleNames) {
  struct Case {
    const char* call;
    const char* thrown;
  } cases[] = {
      {"binding.getBinding()", kNoArgument},
      {"binding.getBinding(Symbol('x'))", kNotAString},
      {"binding.getBinding({ toString() { throw new Error('no'); } })", kNotAString},
  };
  for (const Case& c : cases) EXPECT_TRUE(ThrowsExactly(c.call, c.thrown));
  EXPECT_TRUE(Logs().empty());
}

// These arguments all convert to strings, so they pass the argument check and fail only at the
// lookup. That is an ordinary outcome for the caller: an error line in the log and undefined as
// the result, with no exception.
TEST_F(BootstrapBindingTest, UnknownNamesLogAndYieldUndefined) {
  struct Case {
    const char* call;
    const char* loggedName;
  } cases[] = {
      {"binding.getBinding(undefined)", "undefined"},
      {"binding.getBinding('com.velmora.ti.datacapture.core')", "com.velmora.ti.datacapture.core"},
      // Names the cache object inherits are no bindings.
      {"binding.getBinding('toString')", "toString"},
      {"binding.getBinding('__proto__')", "__proto__"},
      {"binding.getBinding('hasOwnProperty')", "hasOwnProperty"},
      {"binding.getBinding(moduleName.toUpperCase())",
       "COM.VELMORA.TI.DATACAPTURE.CORE.VELMORATITANIUMDATACAPTURECOREMODULE"},
  };
  for (const Case& c : cases) {
    // The log is emptied before each name, so the match below can only come from this call.
    ClearLogs();
    EXPECT_EQ(Str(RunJS(std::string("typeof ") + c.call)), "undefined") << c.call;
    EXPECT_TRUE(Logged(6, kBootstrapTag,
                       std::string("Couldn't find binding: ") + c.loggedName +
                           ", returning undefined"))
        << c.call;
  }
  // None of them disturbed the cache.
  EXPECT_EQ(Str(RunJS("binding.getBinding(moduleName).VelmoraTitaniumDataCaptureCore === module")),
            "true");
}

TEST_F(BootstrapBindingTest, ANameWithANulInsideIsNotTheBindingBeforeIt) {
  // JavaScript strings may contain a NUL, while the table compares C strings. Were the name cut at
  // the NUL, it would equal the view's name and bind the view class; the result has to be
  // undefined with one log line instead.
  EXPECT_EQ(Str(RunJS("typeof binding.getBinding(viewName + '\\0tail')")), "undefined");
  EXPECT_EQ(Logs().size(), 1u);
  EXPECT_EQ(java().viewsCreated(), 0);
}

TEST_F(BootstrapBindingTest, ABindingIsBoundOnceAndCached) {
  // The first call binds the view class and the second is answered from the cache, so both yield
  // one exports object. The number passed as a second argument is ignored.
  EXPECT_EQ(Str(RunJS("var first = binding.getBinding(viewName);"
                      "var second = binding.getBinding(viewName, 1);"
                      "[first === second, typeof first.TitaniumDataCaptureView,"
                      " binding.getBinding(moduleName) === binding.getBinding(moduleName)].join()")),
            "true,function,true");
  EXPECT_EQ(java().modulesCreated(), 1);
  EXPECT_TRUE(Logs().empty());
}

TEST_F(BootstrapBindingTest, DisposeReleasesEveryBindingAndAFreshBindStartsOver) {
  // The old function and constructor stay reachable from JavaScript, as they would in an app that
  // kept references to them across a dispose.
  RunJS("var oldGetBinding = binding.getBinding;"
        "var oldView = binding.getBinding(viewName).TitaniumDataCaptureView;");
  // Disposing must reach every class bound so far: the module through the fixture's require and
  // the view through the line above. The three static handles checked next show that both were
  // released.
  runtime().disposeBindings();
  EXPECT_TRUE(VelmoraTitaniumDataCaptureCoreModule::proxyTemplate.IsEmpty());
  EXPECT_TRUE(VelmoraTitaniumDataCaptureCoreModule::moduleInstance.IsEmpty());
  EXPECT_TRUE(TitaniumDataCaptureViewProxy::proxyTemplate.IsEmpty());

  // getBinding still works after its cache is gone: it binds anew.
  EXPECT_EQ(Str(RunJS("var rebound = oldGetBinding(moduleName).VelmoraTitaniumDataCaptureCore;"
                      "var view = oldGetBinding(viewName).TitaniumDataCaptureView;"
                      "[rebound !== module, typeof rebound.defaults, view !== oldView].join()")),
            "true,function,true");
  // The count covers both lives of the binding: one module before the dispose and one after it.
  EXPECT_EQ(java().modulesCreated(), 2);
  EXPECT_FALSE(VelmoraTitaniumDataCaptureCoreModule::moduleInstance.IsEmpty());

  // What the old getBinding bound goes with the Runtime.
  RestartRuntime();
  EXPECT_TRUE(VelmoraTitaniumDataCaptureCoreModule::proxyTemplate.IsEmpty());
  EXPECT_TRUE(VelmoraTitaniumDataCaptureCoreModule::moduleInstance.IsEmpty());
  EXPECT_TRUE(TitaniumDataCaptureViewProxy::proxyTemplate.IsEmpty());
}

// Disposing with nothing bound through getBinding does nothing.
using FreshBootstrapTest = RuntimeTest;

// RuntimeTest is used directly, so the module is not required beforehand and no class has been
// bound when the test begins.
TEST_F(FreshBootstrapTest, DisposeBeforeAnyGetBindingDoesNothing) {
  ASSERT_TRUE(BootstrapModule());
  v8::HandleScope scope(isolate());
  v8::Local<v8::Object> exports;
  // This runs the bootstrap binding alone, which creates the exports without calling getBinding.
  // Disposal therefore starts with no class bound and must also stay silent in the log.
  ASSERT_TRUE(runtime().binding("com.velmora.ti.datacapture.core").ToLocal(&exports));
  runtime().disposeBindings();
  EXPECT_TRUE(VelmoraTitaniumDataCaptureCoreModule::proxyTemplate.IsEmpty());
  EXPECT_TRUE(Logs().empty());
}

}  // namespace
}  // namespace testing
}  // namespace titanium

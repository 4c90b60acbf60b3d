// The bootstrap binding, getBinding and the bootstrap script, booted through
// the real flow: Java loads the library, nativeBootstrap registers the
// bindings, the runtime binds the module id and runs the script.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "BindingFixture.h"
#include "bootstrap/BootstrapScript.h"
#include "module/VelmoraTitaniumDataCaptureCoreModule.h"
#include "ui/TitaniumDataCaptureViewProxy.h"

namespace titanium {
namespace testing {
namespace {

using com::velmora::ti::datacapture::core::VelmoraTitaniumDataCaptureCoreModule;
using com::velmora::ti::datacapture::core::velmoratitaniumdatacapturecore::
    TitaniumDataCaptureViewProxy;

// The log tag the tests expect on bootstrap lines, written out here instead of taken from
// shared/ModuleNames.h, so that changing the constant there fails these tests.
constexpr char kTag[] = "com.velmora.ti.datacapture.core";
// The two refusals are told apart by more than their endings: this one has parentheses after
// TiModule_getBinding, the next one has none. The tests compare the whole text, so both spellings
// must stay as they are.
constexpr char kNoArgument[] =
    "com.velmora.ti.datacapture.core TiModule_getBinding() requires 1 argument: binding";
constexpr char kNotAString[] =
    "com.velmora.ti.datacapture.core TiModule_getBinding requires 1 argument: binding. "
    "Received argument that could not be converted to a String";

// Runs the script text again, as the runtime would, and yields its exported
// function.
class BootstrapTest : public BindingTest {
 protected:
  // A failed ASSERT in the base SetUp only leaves that function, so the check below keeps the
  // script helper from running on a half-built runtime.
  void SetUp() override {
    BindingTest::SetUp();
    if (HasFatalFailure()) return;
    // This only defines the helper; nothing is evaluated until a test calls it. The script text
    // becomes the body of a function whose parameters are kroll and exports, so each run gets its
    // own empty exports object and leaves the first run's exports untouched.
    RunJS("function evaluateScript() {"
          "  var scriptExports = {};"
          "  new Function('kroll', 'exports', binding.bootstrap)(kroll, scriptExports);"
          "  return scriptExports.bootstrap;"
          "}");
  }
};

TEST_F(BootstrapTest, TheRealFlowHandsTheAppTheModuleObject) {
  EXPECT_EQ(Str(RunJS("module.constructor.name")), "VelmoraTitaniumDataCaptureCore");
  // Identity, not just equal content: the object the app got from require must be the very one
  // that getBinding publishes.
  EXPECT_EQ(Str(RunJS("binding.getBinding(moduleName).VelmoraTitaniumDataCaptureCore === module")),
            "true");
  EXPECT_EQ(java().modulesCreated(), 1);
}

TEST_F(BootstrapTest, TheScriptLeavesExactlyItsPropertiesOnTheModule) {
  EXPECT_EQ(Str(RunJS("JSON.stringify(module.invocationAPIs)")),
            R"([{"namespace":"VelmoraTitaniumDataCaptureCore","api":"createTitaniumDataCaptureView"}])");
  EXPECT_EQ(Str(RunJS("module.apiName")), "VelmoraTitaniumDataCaptureCore");
  EXPECT_EQ(Str(RunJS("module.__propertiesDefined__")), "true");
  // A getter without a setter: d.set is undefined, which join() turns into an empty string, hence
  // the two commas in a row in the expected text.
  EXPECT_EQ(Str(RunJS("var d = Object.getOwnPropertyDescriptor(module, 'TitaniumDataCaptureView');"
                      "[typeof d.get, d.set, d.configurable, d.enumerable].join()")),
            "function,,true,false");
  // The property is not enumerable, so Object.keys skips it although the module owns it.
  EXPECT_EQ(Str(RunJS("Object.keys(module).indexOf('TitaniumDataCaptureView')")), "-1");
  // The factory is put on the prototype, not on the module object: hasOwnProperty is false for the
  // module and true for its constructor's prototype, yet the call resolves through the chain.
  EXPECT_EQ(Str(RunJS("[module.hasOwnProperty('createTitaniumDataCaptureView'),"
                      " module.constructor.prototype.hasOwnProperty('createTitaniumDataCaptureView'),"
                      " typeof module.createTitaniumDataCaptureView].join()")),
            "false,true,function");
}

TEST_F(BootstrapTest, ASecondCallReusesTheModuleAndDefinesNothingAgain) {
  // Object.defineProperties is wrapped to count its calls and put back before the result is
  // joined. The expected text reads: same module object, zero property definitions, a new
  // invocationAPIs array, and one entry in it. A length of 2 would mean that the second run had
  // appended to the first run's list.
  EXPECT_EQ(Str(RunJS("var firstAPIs = module.invocationAPIs;"
                      "var defines = 0, define = Object.defineProperties;"
                      "Object.defineProperties = function(o, p) { defines++; return define(o, p); };"
                      "var again = evaluateScript()(binding);"
                      "Object.defineProperties = define;"
                      "[again === module, defines, module.invocationAPIs !== firstAPIs,"
                      " module.invocationAPIs.length, module.invocationAPIs[0].api].join()")),
            "true,0,true,1,createTitaniumDataCaptureView");
  EXPECT_EQ(java().modulesCreated(), 1);
}

TEST_F(BootstrapTest, TheBootstrapExportIsTheExternalScriptText) {
  v8::HandleScope scope(isolate());
  v8::Local<v8::Value> value = RunJS("binding.bootstrap");
  ASSERT_TRUE(value->IsString());
  v8::Local<v8::String> text = value.As<v8::String>();
  // An external string keeps its characters outside the V8 heap, so V8 reads the script from the
  // memory it was given and that memory must outlive the string. One-byte means Latin-1, which is
  // why the ASCII check further down matters.
  EXPECT_TRUE(text->IsExternalOneByte());
  ASSERT_EQ(static_cast<size_t>(text->Length()), bindings::bootstrapScriptLength);
  // strlen stops at the first NUL, so equality shows both that the text has no NUL inside and that
  // the length leaves out the terminator.
  EXPECT_EQ(std::strlen(bindings::bootstrapScript), bindings::bootstrapScriptLength);
  EXPECT_EQ(Str(text), std::string(bindings::bootstrapScript));

  const std::string script = bindings::bootstrapScript;
  EXPECT_EQ(script.back(), '\n');
  EXPECT_EQ(script.find('\r'), std::string::npos);
  // The loop variable is unsigned on purpose: as a signed char, a byte such as 0xE9 would be
  // negative and pass the comparison with 0x80. Only below 0x80 do Latin-1 and UTF-8 agree on what
  // a byte means.
  for (unsigned char c : script) ASSERT_LT(c, 0x80) << "non-ASCII byte in the script";
  EXPECT_NE(script.find(" * Warning: This file is GENERATED, and should not be modified\n"),
            std::string::npos);
}

// Both ways of failing to convert are covered: a Symbol has no implicit string conversion, and the
// object's toString throws. In the latter case the caller sees the binding's own message, not the
// Error('no') raised inside.
TEST_F(BootstrapTest, GetBindingRefusesMissingAndUnconvertibleNames) {
  struct Case {
    const char* call;
    const char* thrown;
  } cases[] = {
      {"binding.getBinding()", kNoArgument},
      {"binding.getBinding(Symbol('x'))", kNotAString},
      {"binding.getBinding({ toString() { throw new Error('no'); } })", kNotAString},
  };
  for (const Case& c : cases) {
    v8::HandleScope scope(isolate());
    v8::Local<v8::Value> thrown = Thrown(c.call);
    // Checked apart from the text because Str() also converts other values: what is thrown must be
    // a bare string, not an Error object that carries it.
    EXPECT_TRUE(thrown->IsString()) << c.call << " threw a non-string";
    EXPECT_EQ(Str(thrown), c.thrown) << c.call;
  }
  // A refusal is reported by the exception alone, without a log line.
  EXPECT_TRUE(Logs().empty());
}

// An explicit undefined counts as an argument and converts to the text "undefined", so it is
// looked up and logged instead of refused. The module id is unknown here too, since getBinding
// serves the class bindings only.
TEST_F(BootstrapTest, UnknownNamesLogAndYieldUndefined) {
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
  // Cleared for each case, so that a line left by an earlier name cannot satisfy the check for
  // this one.
  for (const Case& c : cases) {
    ClearLogs();
    EXPECT_EQ(Str(RunJS(std::string("typeof ") + c.call)), "undefined") << c.call;
    // Priority 6 is Android's ERROR level.
    EXPECT_TRUE(Logged(6, kTag, std::string("Couldn't find binding: ") + c.loggedName +
                                    ", returning undefined"))
        << c.call;
  }
  // None of them disturbed the cache.
  EXPECT_EQ(Str(RunJS("binding.getBinding(moduleName).VelmoraTitaniumDataCaptureCore === module")),
            "true");
}

TEST_F(BootstrapTest, ANameWithANulInsideIsNotTheBindingBeforeIt) {
  // The doubled backslash leaves \0 for JavaScript to read, so the name holds a real NUL after the
  // view's name. The table lookup ends a name at its NUL and would find the view binding;
  // getBinding has to notice the longer name itself.
  EXPECT_EQ(Str(RunJS("typeof binding.getBinding(viewName + '\\0tail')")), "undefined");
  EXPECT_EQ(Logs().size(), 1u);
  EXPECT_EQ(java().viewsCreated(), 0);
}

TEST_F(BootstrapTest, ABindingIsBoundOnceAndCached) {
  // The surplus second argument has no effect: the second call still returns the cached exports
  // object.
  EXPECT_EQ(Str(RunJS("var first = binding.getBinding(viewName);"
                      "var second = binding.getBinding(viewName, 1);"
                      "[first === second, typeof first.TitaniumDataCaptureView,"
                      " binding.getBinding(moduleName) === binding.getBinding(moduleName)].join()")),
            "true,function,true");
  EXPECT_EQ(java().modulesCreated(), 1);
  EXPECT_TRUE(Logs().empty());
}

TEST_F(BootstrapTest, DisposeReleasesEveryBindingAndAFreshBindStartsOver) {
  // Both values are kept in JavaScript globals so that they can be used and compared after the
  // bindings are disposed.
  RunJS("var oldGetBinding = binding.getBinding;"
        "var oldView = binding.getBinding(viewName).TitaniumDataCaptureView;");
  runtime().disposeBindings();
  // The templates and the module instance are static handles that outlive any one Runtime, so
  // dispose must empty them; otherwise the next bind would find handles from the previous one.
  EXPECT_TRUE(VelmoraTitaniumDataCaptureCoreModule::proxyTemplate.IsEmpty());
  EXPECT_TRUE(VelmoraTitaniumDataCaptureCoreModule::moduleInstance.IsEmpty());
  EXPECT_TRUE(TitaniumDataCaptureViewProxy::proxyTemplate.IsEmpty());

  // getBinding still works after its cache is gone: it binds anew.
  EXPECT_EQ(Str(RunJS("var rebound = oldGetBinding(moduleName).VelmoraTitaniumDataCaptureCore;"
                      "var view = oldGetBinding(viewName).TitaniumDataCaptureView;"
                      "[rebound !== module, typeof rebound.defaults, view !== oldView].join()")),
            "true,function,true");
  // Two in all: the module from the fixture's require and the one created by the rebind above.
  EXPECT_EQ(java().modulesCreated(), 2);
  EXPECT_FALSE(VelmoraTitaniumDataCaptureCoreModule::moduleInstance.IsEmpty());

  // What the old getBinding bound goes with the Runtime.
  RestartRuntime();
  EXPECT_TRUE(VelmoraTitaniumDataCaptureCoreModule::proxyTemplate.IsEmpty());
  EXPECT_TRUE(VelmoraTitaniumDataCaptureCoreModule::moduleInstance.IsEmpty());
  EXPECT_TRUE(TitaniumDataCaptureViewProxy::proxyTemplate.IsEmpty());
}

// Disposing with nothing bound through getBinding does nothing.
class FreshBootstrapTest : public RuntimeTest {};

// This fixture starts from RuntimeTest because BindingTest requires the module during SetUp, and
// that already goes through getBinding.
TEST_F(FreshBootstrapTest, DisposeBeforeAnyGetBindingDoesNothing) {
  ASSERT_TRUE(BootstrapModule());
  v8::HandleScope scope(isolate());
  v8::Local<v8::Object> exports;
  // Binding the module id only yields the bootstrap exports. Neither class is bound by it, so the
  // dispose below has no class binding to release.
  ASSERT_TRUE(runtime().binding("com.velmora.ti.datacapture.core").ToLocal(&exports));
  runtime().disposeBindings();
  EXPECT_TRUE(VelmoraTitaniumDataCaptureCoreModule::proxyTemplate.IsEmpty());
  EXPECT_TRUE(Logs().empty());
}

}  // namespace
}  // namespace testing
}  // namespace titanium

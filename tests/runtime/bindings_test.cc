// The binding registry, kroll.binding, disposal order, and requireModule with
// the runtime JavaScript a module's bootstrap script relies on.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "RuntimeTest.h"
#include "titanium/KrollBindings.h"

namespace titanium {
namespace testing {
namespace {

// Checks how a binding name is resolved to a record, when the record's bind and dispose functions
// run, and how requireModule evaluates a module's bootstrap script. Fake bindings append to this
// shared list, so comparing it whole proves both the order and the number of calls. The records
// are registered once for the suite, and the list is emptied before each test. The tests then bind
// names through kroll.binding and end them with disposeBindings or by restarting the runtime.
std::vector<std::string> gEvents;

// Records "bind <name>" and "dispose <name>" and marks the exports.
template <const char* kName>
struct FakeBinding {
  // A BindEntry holds plain function pointers, which cannot carry a name with them. Making the
  // name a template argument gives each fake its own functions and its own record. The "name"
  // property tells a test which record answered.
  static void bind(v8::Local<v8::Object> exports, v8::Local<v8::Context> context) {
    gEvents.push_back(std::string("bind ") + kName);
    v8::Isolate* isolate = context->GetIsolate();
    static_cast<void>(exports->Set(context, v8::String::NewFromUtf8(isolate, "name").ToLocalChecked(),
                                   v8::String::NewFromUtf8(isolate, kName).ToLocalChecked()));
  }
  static void dispose(v8::Isolate*) { gEvents.push_back(std::string("dispose ") + kName); }
  static bindings::BindEntry entry;
};
// The registry and lookup are given this record's address, so it has static storage and stays
// valid across runtime restarts.
template <const char* kName>
bindings::BindEntry FakeBinding<kName>::entry = {kName, &FakeBinding::bind, &FakeBinding::dispose};

// These are named arrays because a string literal cannot be a template argument.
constexpr char kFirst[] = "test.first";
constexpr char kSecond[] = "test.second";
constexpr char kLookedUp[] = "test.looked.up";
constexpr char kShadowed[] = "test.shadowed";
constexpr char kNoDispose[] = "test.no.dispose";
constexpr char kModule[] = "test.module";

// Binding is recorded as usual, but the null disposer means that no dispose event may follow for
// this name.
bindings::BindEntry gNoDispose = {kNoDispose, &FakeBinding<kNoDispose>::bind, nullptr};

bindings::BindEntry* lookup(const char* name, unsigned int length) {
  // Comparing the lengths first refuses a name with a NUL inside, which strcmp would otherwise
  // match by the part before the NUL.
  if (length != std::strlen(name)) return nullptr;
  // This name is not registered as a record, so it can be resolved only through this function.
  if (std::strcmp(name, kLookedUp) == 0) return &FakeBinding<kLookedUp>::entry;
  // Registered records are asked first, so this answer is never used.
  if (std::strcmp(name, kShadowed) == 0) return &FakeBinding<kSecond>::entry;
  // Null means the name is unknown here; when nothing else knows it either, kroll.binding throws.
  return nullptr;
}

// A module binding like the module library's: a bootstrap script and a
// getBinding, through which the script reaches the other fakes.
constexpr char kBootstrapScript[] = R"JS(
var bootstrap = kroll.NativeModule.require("bootstrap"),
    invoker = kroll.NativeModule.require("invoker"),
    Titanium = kroll.binding("Titanium").Titanium;
exports.bootstrap = function (moduleBinding) {
  var module = { titanium: typeof Titanium, invoker: typeof invoker };
  module.lazy = bootstrap.lazyGet(module, "test.first", "name", "ns", moduleBinding.getBinding);
  return module;
};
)JS";

// Answers with the exports of test.first whatever name is passed, which is the one name the
// bootstrap script asks for. It calls bind directly, so each call makes a new object and adds
// another "bind test.first" event. It does not use its receiver, so the script can hand it to
// lazyGet as a bare function.
void getBinding(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::String::Utf8Value name(isolate, info[0]);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Object> exports = v8::Object::New(isolate);
  FakeBinding<kFirst>::bind(exports, context);
  static_cast<void>(name);
  info.GetReturnValue().Set(exports);
}

void bindModule(v8::Local<v8::Object> exports, v8::Local<v8::Context> context) {
  v8::Isolate* isolate = context->GetIsolate();
  gEvents.push_back("bind test.module");
  // The script is exported as source text, not as a function; running it is what defines
  // exports.bootstrap.
  static_cast<void>(exports->Set(context, v8::String::NewFromUtf8(isolate, "bootstrap").ToLocalChecked(),
                                 v8::String::NewFromUtf8(isolate, kBootstrapScript).ToLocalChecked()));
  static_cast<void>(exports->Set(
      context, v8::String::NewFromUtf8(isolate, "getBinding").ToLocalChecked(),
      v8::Function::New(context, getBinding).ToLocalChecked()));
}

bindings::BindEntry gModule = {kModule, &bindModule, nullptr};

class BindingsTest : public RuntimeTest {
 protected:
  // GoogleTest calls this once, before the first test of the suite. The registry keeps pointers,
  // so what is registered here must outlive the tests.
  static void SetUpTestSuite() {
    KrollBindings::addExternalBinding(kFirst, &FakeBinding<kFirst>::entry);
    KrollBindings::addExternalBinding(kSecond, &FakeBinding<kSecond>::entry);
    // The lookup would answer this name with the record of test.second, so
    // RecordsComeBeforeLookups can see which source was asked first.
    KrollBindings::addExternalBinding(kShadowed, &FakeBinding<kShadowed>::entry);
    KrollBindings::addExternalBinding(kNoDispose, &gNoDispose);
    KrollBindings::addExternalBinding(kModule, &gModule);
    KrollBindings::addExternalLookup(&lookup);
    KrollBindings::addExternalLookup(&lookup);  // once is what counts
  }
  void SetUp() override {
    RuntimeTest::SetUp();
    // Ending a runtime runs disposers, which write to the list. Clearing it after the base set-up
    // keeps such events out of the next test.
    gEvents.clear();
  }
};

TEST_F(BindingsTest, EachNameIsBoundOncePerRuntime) {
  EXPECT_EQ(Str(RunJS("kroll.binding('test.first') === kroll.binding('test.first')")), "true");
  EXPECT_EQ(Str(RunJS("kroll.binding('test.first').name")), "test.first");
  // Three uses of the name leave one event, because later uses get the same exports object.
  EXPECT_EQ(gEvents, std::vector<std::string>{"bind test.first"});
}

TEST_F(BindingsTest, RecordsComeBeforeLookups) {
  EXPECT_EQ(Str(RunJS("kroll.binding('test.looked.up').name")), "test.looked.up");
  // Had the lookup been asked first, the name would read test.second.
  EXPECT_EQ(Str(RunJS("kroll.binding('test.shadowed').name")), "test.shadowed");
}

TEST_F(BindingsTest, UnknownNamesThrow) {
  EXPECT_EQ(ThrownString("kroll.binding('test.unknown')"), "Error: No such binding: test.unknown");
  // The script sees a real NUL in the name. Treated as a C string it would be cut to test.first,
  // which is registered, so it has to be refused rather than shortened.
  EXPECT_EQ(ThrownString("kroll.binding('test.first\\0tail')"),
            "Error: No such binding: a binding name has no NUL inside");
  // Neither failed name may have run a bind function on the way.
  EXPECT_TRUE(gEvents.empty());
  EXPECT_EQ(ThrownString("kroll.NativeModule.require('nope')"),
            "Error: No such native module: nope");
}

TEST_F(BindingsTest, DisposersRunOnceInBindOrder) {
  RunJS("kroll.binding('test.second'); kroll.binding('test.no.dispose');"
        "kroll.binding('test.first'); kroll.binding('test.second');");
  runtime().disposeBindings();
  // The second call must add nothing, since the first has already run the disposers.
  runtime().disposeBindings();
  // Disposal follows the order of first binding, not its reverse: test.second comes before
  // test.first. The repeated use of test.second adds no event, and test.no.dispose is passed over.
  EXPECT_EQ(gEvents, (std::vector<std::string>{"bind test.second", "bind test.no.dispose",
                                                "bind test.first", "dispose test.second",
                                                "dispose test.first"}));
  gEvents.clear();
  // After a dispose the name is bound anew, so the earlier exports are no longer reused.
  RunJS("kroll.binding('test.first')");
  EXPECT_EQ(gEvents, std::vector<std::string>{"bind test.first"});
}

TEST_F(BindingsTest, TheRuntimeDisposesWhatItBoundWhenItEnds) {
  RunJS("kroll.binding('test.looked.up'); kroll.binding('test.first');");
  // There is no explicit dispose here: ending the old runtime must do it, for a binding found by
  // lookup as well as for a registered one.
  RestartRuntime();
  EXPECT_EQ(gEvents, (std::vector<std::string>{"bind test.looked.up", "bind test.first",
                                                "dispose test.looked.up", "dispose test.first"}));
}

// What a binding handed out may be used after a dispose and build again what
// the dispose released: its disposer runs once more when the Runtime ends.
TEST_F(BindingsTest, BindingsDisposedEarlierAreDisposedAgainWhenTheRuntimeEnds) {
  RunJS("kroll.binding('test.first'); kroll.binding('test.second');");
  runtime().disposeBindings();
  RunJS("kroll.binding('test.second');");
  // Drops the earlier binds and disposals, so the list shows just what the restart does.
  gEvents.clear();
  RestartRuntime();
  // Bound again after the dispose, test.second comes first; test.first, disposed earlier and not
  // bound since, follows. Each appears once.
  EXPECT_EQ(gEvents, (std::vector<std::string>{"dispose test.second", "dispose test.first"}));
}

TEST_F(BindingsTest, RequireModuleRunsTheBootstrapScript) {
  // RequireModule returns a local handle, which needs an open scope until SetGlobal has stored it.
  v8::HandleScope scope(isolate());
  SetGlobal("module", RequireModule(kModule));
  // The "lazy" value is the name property of the exports getBinding returned, so it shows that
  // lazyGet went through the module's own getBinding.
  EXPECT_EQ(Str(RunJS("JSON.stringify(module)")),
            "{\"titanium\":\"object\",\"invoker\":\"object\",\"lazy\":\"test.first\"}");
  EXPECT_EQ(Str(RunJS("kroll.binding('Titanium').Titanium.name")), "Titanium");
}

TEST_F(BindingsTest, ConsoleWritesLines) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // Both captures must be running before the script writes. Arguments are joined by single spaces,
  // and U+00E9 comes out as the UTF-8 bytes C3 A9.
  RunJS("console.log('a', 1, null, '\\u00e9'); console.error('oops');");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "oops\n");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "a 1 null \xC3\xA9\n");
}

}  // namespace
}  // namespace testing
}  // namespace titanium

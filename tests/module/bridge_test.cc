// The call bridge's failure paths: arity, argument refusals, receivers,
// missing native proxies and Java objects, and references over many calls.

#include <gtest/gtest.h>

#include <string>

#include "ModuleDoubleTest.h"
#include "module/VelmoraTitaniumDataCaptureCoreModule.h"
#include "titanium/Proxy.h"

namespace titanium {
namespace testing {
namespace {

using com::velmora::ti::datacapture::core::VelmoraTitaniumDataCaptureCoreModule;

using BridgeTest = ModuleDoubleTest;

// Walks the member table and calls each member that takes arguments with every count below its
// arity, so a member of arity 2 is tried with none and with one. The message must carry both
// numbers, as in "Expected 1 but got 0".
TEST_F(BridgeTest, TooFewArgumentsThrowTheArityMessage) {
  for (const Member& member : kMembers) {
    if (member.arity() == 0) continue;
    const std::string name = member.name;
    // Indexed by the number of arguments given, so the table serves members of arity 1 and 2. A
    // member that takes three needs a third entry here, or the loop reads past the end.
    const char* const fewer[] = {"", "'{}'"};
    for (int given = 0; given < member.arity(); ++given) {
      EXPECT_TRUE(ThrowsExactly(member.use(fewer[given]),
                                name + ": Invalid number of arguments. Expected " +
                                    std::to_string(member.arity()) + " but got " +
                                    std::to_string(given)));
    }
  }
  // An empty record shows that the count is checked before anything is handed to Java.
  EXPECT_EQ(java().takeCalls(), "");
  EXPECT_TRUE(Logs().empty());
}

TEST_F(BridgeTest, ACallbackThatIsNoFunctionIsRefused) {
  const char* values[] = {"1", "'f'", "{}", "[]", "true", "Symbol()", "10n",
                          "new Proxy(function() {}, {})"};
  for (const char* value : values) {
    // rfind with position 0 can only match at the start, which makes this a prefix test.
    const bool isFunction = std::string(value).rfind("new Proxy", 0) == 0;
    if (isFunction) {
      // A callable Proxy is a function, and is passed on as one.
      RunJS(std::string("module.emitFeedback('{}', ") + value + ")");
      // Taking the calls here also empties the record, which the check after the loop relies on.
      EXPECT_EQ(java().takeCalls(), "emitFeedback#1(\"{}\", KrollFunction)");
      continue;
    }
    // The index in the message counts from zero, so the callback, the second argument, is index 1.
    EXPECT_TRUE(ThrowsExactly(std::string("module.emitFeedback('{}', ") + value + ")",
                              "emitFeedback: Invalid argument at index 1, expected type Function."));
  }
  EXPECT_EQ(java().takeCalls(), "");
}

// Covers three ways a string conversion can run into an exception: a Symbol, a throwing toString
// and a throwing proxy trap. In each the script must see the original exception, not an arity or
// type message from the bridge.
TEST_F(BridgeTest, AConversionThatThrowsEndsTheCallWithItsException) {
  EXPECT_EQ(Str(RunJS("try { module.getCurrentCameraState(Symbol('s'), null); 'no throw' }"
                      " catch (e) { e instanceof TypeError }")),
            "true");
  EXPECT_EQ(ThrownString("module.emitFeedback({ toString() { throw 'from toString'; } }, null)"),
            "from toString");
  // The trap fires on whichever property the conversion looks up first, so toString itself is
  // never reached.
  EXPECT_EQ(ThrownString("module.emitFeedback(new Proxy({}, { get() { throw 'trap'; } }), null)"),
            "trap");
  EXPECT_EQ(java().takeCalls(), "");
  // The failure is purely a JavaScript one and must leave no Java exception pending, since most
  // JNI calls are not allowed while one is.
  EXPECT_FALSE(env()->ExceptionCheck());
}

TEST_F(BridgeTest, ReceiversFindTheModuleObject) {
  struct Case {
    const char* receiver;
  } cases[] = {
      {"module"},
      {"Object.create(module)"},
      {"Object.create(Object.create(module))"},
      {"{}"},
      {"Object.freeze({})"},
      {"globalThis"},
      {"42"},
      // A view carries a native proxy too, but it is no module object.
      {"new module.TitaniumDataCaptureView()"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Str(RunJS(std::string("module.defaults.call(") + c.receiver + ")")), "defaults#1")
        << c.receiver;
    // The third argument of Reflect.get becomes the getter's this, so the accessor is tried with
    // the same receivers as the method above.
    EXPECT_EQ(Str(RunJS(std::string("Reflect.get(module, 'dataCaptureVersion', ") +
                        c.receiver + ")")),
              "getDataCaptureVersion#1")
        << c.receiver;
  }
  EXPECT_TRUE(Logs().empty());
}

TEST_F(BridgeTest, WithoutAPublishedModuleAPlainReceiverHasNoHolder) {
  // Drops the published module, the fallback for receivers that have no module object on their
  // prototype chain.
  VelmoraTitaniumDataCaptureCoreModule::moduleInstance.Reset();
  EXPECT_EQ(Str(RunJS("typeof module.defaults.call({})")), "undefined");
  EXPECT_TRUE(Logged(6, kModuleTag, "Couldn't obtain argument holder"));
  EXPECT_EQ(Logs().size(), 1u);
  // The module object itself still answers; so does anything inheriting it.
  EXPECT_EQ(Str(RunJS("module.defaults() + ' ' + Object.create(module).defaults()")),
            "defaults#1 defaults#1");
}

TEST_F(BridgeTest, NoNativeProxyOrNoJavaObjectYieldsUndefinedQuietly) {
  v8::HandleScope scope(isolate());
  // Instances made from the module's own template count as module objects, so the lookup stops at
  // them and what field 0 holds decides the outcome.
  v8::Local<v8::FunctionTemplate> moduleTemplate =
      VelmoraTitaniumDataCaptureCoreModule::getProxyTemplate(isolate());
  // Module objects whose field 0 holds no proxy, and a proxy without a
  // Java object.
  v8::Local<v8::Object> bare =
      moduleTemplate->InstanceTemplate()->NewInstance(context()).ToLocalChecked();
  bare->SetAlignedPointerInInternalField(0, nullptr);
  v8::Local<v8::Object> empty =
      moduleTemplate->InstanceTemplate()->NewInstance(context()).ToLocalChecked();
  Proxy* hollow = new Proxy();
  empty->SetAlignedPointerInInternalField(0, hollow);
  SetGlobal("bare", bare);
  SetGlobal("empty", empty);

  for (const char* receiver : {"bare", "empty"}) {
    const std::string r = receiver;
    // The methods get their full argument count here, because with the hollow proxy a short call
    // would throw instead of yielding undefined.
    EXPECT_EQ(Str(RunJS("[typeof module.defaults.call(" + r + "),"
                        " typeof module.getViewPointForFramePoint.call(" + r + ", '{}', null),"
                        " typeof module.emitFeedback.call(" + r + ", '{}', null),"
                        " typeof " + r + ".dataCaptureVersion].join()")),
              "undefined,undefined,undefined,undefined")
        << receiver;
  }
  // Without a proxy the arguments are not even counted.
  EXPECT_EQ(Str(RunJS("typeof module.selectZoomLevel.call(bare)")), "undefined");
  // With a proxy but no Java object they are.
  EXPECT_TRUE(ThrowsExactly("module.selectZoomLevel.call(empty)",
                            "selectZoomLevel: Invalid number of arguments. Expected 1 but got 0"));
  EXPECT_EQ(java().takeCalls(), "");
  // Unlike a missing holder, which logs one entry, these two cases stay silent.
  EXPECT_TRUE(Logs().empty());

  // The global still refers to this object, so the field is cleared before the proxy is deleted
  // and no dangling pointer stays behind.
  empty->SetAlignedPointerInInternalField(0, nullptr);
  delete hollow;
}

// The 6000 is 2000 rounds times three refusals: a callback that is no function, a Symbol that
// can't be converted, and a missing argument. The expectations alone would not notice a leak; that
// depends on the JNI checks being on.
TEST_F(BridgeTest, NoPathLeaksALocalReference) {
  // -Xcheck:jni reports a frame that grows past its capacity; thousands of
  // calls on every path would trip it at the first leaked reference.
  EXPECT_EQ(Str(RunJS("var n = 0, f = function() {};"
                      "for (var i = 0; i < 2000; i++) {"
                      "  module.getViewPointForFramePoint('{\"i\":' + i + '}', f);"
                      "  module.emitFeedback(null, undefined);"
                      "  module.isTorchAvailable('torch', f);"
                      "  module.defaults(); module.dataCaptureVersion; module.selectZoomLevel(i);"
                      "  try { module.emitFeedback('{}', 1); } catch (e) { n++; }"
                      "  try { module.emitFeedback(Symbol(), f); } catch (e) { n++; }"
                      "  try { module.getCurrentCameraState('{}'); } catch (e) { n++; }"
                      "}"
                      "n")),
            "6000");
  java().setMode("null");
  RunJS("for (var i = 0; i < 2000; i++) { module.getCurrentCameraState('x', function() {});"
        " module.isTorchAvailable('x', null); module.defaults(); }");
  java().setMode("throw");
  // Each call has a try of its own, so one exception neither skips the calls after it nor ends the
  // loop.
  RunJS("for (var i = 0; i < 2000; i++) {"
        "  try { module.getCurrentCameraState('x', function() {}); } catch (e) {}"
        "  try { module.createContextFromJson('x', function() {}); } catch (e) {}"
        "  try { module.dataCaptureVersion; } catch (e) {} }");
  java().reset();
  EXPECT_FALSE(env()->ExceptionCheck());
}

}  // namespace
}  // namespace testing
}  // namespace titanium

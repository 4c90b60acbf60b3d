// Every member reaches the Java module with the exact arguments and returns
// the Java result.

#include <gtest/gtest.h>

#include <string>

#include "ModuleDoubleTest.h"

namespace titanium {
namespace testing {
namespace {

using MembersTest = ModuleDoubleTest;

// Calls the module's members from JavaScript and checks both ends: the call the Java double
// recorded and the value JavaScript got back. Tests set the double's mode, run a script, then
// compare its result and what takeCalls returns. Loops over kMembers apply the same check to each
// member of a kind, building the JavaScript expression with member.use. The helper here wraps such
// an expression so that undefined, null and typed values give different texts, for example
// "boolean false" against "string false".
std::string describe(const std::string& call) {
  return "var r = " + call + "; r === undefined ? 'undefined' : r === null ? 'null' : "
         "typeof r + ' ' + r";
}

// What JavaScript gets from the double's answer to ('{"x":1}', f): a string
// member echoes its name and text, the torch says false.
std::string answerTo(const Member& member) {
  // Holds only for the argument text {"x":1}; another text can change the torch's answer, as
  // TorchAnswersABoolean shows.
  switch (member.gives) {
    case Gives::kUndefined:
      return "undefined";
    case Gives::kBoolean:
      return "boolean false";
    default:
      return std::string("string ") + member.name + ":{\"x\":1}";
  }
}

TEST_F(MembersTest, TwoArgumentMethodsPassTheTextAndAKrollFunction) {
  for (const Member& member : kMembers) {
    if (member.takes != Takes::kTextAndCallback) continue;
    const std::string name = member.name;
    // The result is checked before the call record, so a member that returns undefined is still
    // shown to have reached Java.
    EXPECT_EQ(Str(RunJS(describe(member.use("'{\"x\":1}', function() {}")))), answerTo(member))
        << name;
    EXPECT_EQ(java().takeCalls(), name + "#1(\"{\\u0022x\\u0022:1}\", KrollFunction)");
  }
}

TEST_F(MembersTest, NullStaysNullAndUndefinedGoesThroughTheConversion) {
  for (const Member& member : kMembers) {
    if (member.takes != Takes::kTextAndCallback) continue;
    const std::string name = member.name;
    RunJS("module." + name + "(null, null)");
    EXPECT_EQ(java().takeCalls(), name + "#1(null, null)");
    // The two parameters treat undefined differently: the text becomes the string "undefined",
    // while the callback becomes Java null.
    RunJS("module." + name + "(undefined, undefined)");
    EXPECT_EQ(java().takeCalls(), name + "#1(\"undefined\", null)");
    // A number is converted to its JavaScript text, and a third argument does not reach Java.
    RunJS("module." + name + "(12.5, null, 'ignored')");
    EXPECT_EQ(java().takeCalls(), name + "#1(\"12.5\", null)");
  }
}

TEST_F(MembersTest, TextsReachJavaAndComeBackExactly) {
  // A non-BMP character, a lone surrogate of each kind, NUL, Latin-1.
  RunJS("var text = 'a\\u{1F600}b\\uD800c\\uDC00d\\u0000e\\u00e9';");
  // The comparison runs inside JavaScript because a lone surrogate has no valid UTF-8 form and
  // could not be compared reliably as a C++ string.
  EXPECT_EQ(Str(RunJS("module.getCurrentCameraState(text, null) === 'getCurrentCameraState:' + text")),
            "true");
  // U+1F600 must arrive as its UTF-16 pair: 0x1F600 - 0x10000 = 0xF600, whose upper ten bits give
  // d83d and lower ten bits de00. The lone d800 and dc00 stay as they are.
  EXPECT_EQ(java().takeCalls(),
            "getCurrentCameraState#1(\"a\\ud83d\\ude00b\\ud800c\\udc00d\\u0000e\\u00e9\", null)");
  // Joining 5000 empty slots gives 4999 copies of the separator. Each is three UTF-16 units, a
  // surrogate pair and an x, so the text has 14997 units.
  RunJS("var big = new Array(5000).join('\\u{10348}x');");
  EXPECT_EQ(Str(RunJS("module.getViewPointForFramePoint(big, null) === 'getViewPointForFramePoint:' + big")),
            "true");
}

TEST_F(MembersTest, JavaCanCallTheCallbackBack) {
  java().setMode("callback");
  // In this mode Java calls the function during the call with the member's name and 42. Its return
  // value, "js:" plus the name, is appended to the normal answer after a bar, so one string shows
  // both directions.
  EXPECT_EQ(Str(RunJS("var got = [];"
                      "var r = module.getViewPointForFramePoint('{}', function(a, b) {"
                      "  got.push(a, b); return 'js:' + a; });"
                      "r + ' / ' + got.join()")),
            "getViewPointForFramePoint:{}|js:getViewPointForFramePoint / getViewPointForFramePoint,42");
  // And later on, as Java code holding the callback would.
  java().setMode("answer");
  // The callback is not run here. It has to outlive the native call that passed it, since Java
  // invokes it from the next statement.
  RunJS("var later; module.emitFeedback('{}', function(v) { later = v; return v + '!'; });");
  EXPECT_EQ(java().callLastCallback("beep"), "beep!");
  EXPECT_EQ(Str(RunJS("later")), "beep");
}

TEST_F(MembersTest, NoArgumentMembersIgnoreTheirArguments) {
  EXPECT_EQ(Str(RunJS("module.defaults()")), "defaults#1");
  EXPECT_EQ(Str(RunJS("module.defaults(1, 'two', {})")), "defaults#1");
  EXPECT_EQ(Str(RunJS("module.getOpenSourceSoftwareLicenseInfo(null)")),
            "getOpenSourceSoftwareLicenseInfo#1");
  EXPECT_EQ(Str(RunJS("module.dataCaptureVersion")), "getDataCaptureVersion#1");
  // Four uses give four records with empty parentheses, so 1, 'two', {} and null were dropped
  // before Java. The property read is recorded under its Java getter's name.
  EXPECT_EQ(java().takeCalls(),
            "defaults#1()\ndefaults#1()\ngetOpenSourceSoftwareLicenseInfo#1()\n"
            "getDataCaptureVersion#1()");
}

// The same member answers false to {"x":1} in answerTo, so a constant result could not pass both
// tests.
TEST_F(MembersTest, TorchAnswersABoolean) {
  EXPECT_EQ(Str(RunJS(describe("module.isTorchAvailable('{\"torch\":true}', null)"))),
            "boolean true");
}

// Arguments every member accepts.
std::string validArguments(const Member& member) {
  switch (member.takes) {
    case Takes::kTextAndCallback:
      return "'', null";
    case Takes::kNumber:
      return "1";
    default:
      return "";
  }
}

TEST_F(MembersTest, JavaNullResultsAreJsNull) {
  java().setMode("null");
  for (const Member& member : kMembers) {
    // Members that return nothing or a number are left out. The boolean member stays in: its null
    // must not turn into false.
    if (member.gives != Gives::kString && member.gives != Gives::kBoolean) continue;
    const std::string use = member.use(validArguments(member));
    EXPECT_EQ(Str(RunJS(describe(use))), "null") << use;
  }
  EXPECT_EQ(Str(RunJS(describe("module.emitFeedback('', null)"))), "undefined");
}

TEST_F(MembersTest, AJavaExceptionBecomesAJsExceptionAndIsCleared) {
  java().setMode("throw");
  for (const Member& member : kMembers) {
    const std::string use = member.use(validArguments(member));
    // The script tells three outcomes apart: no throw, a thrown value that is not an Error, and an
    // Error, whose message is compared. The expected text uses javaName because the property's
    // getter has a different name in Java.
    EXPECT_EQ(Str(RunJS("var message; try { " + use +
                        "; message = 'no throw'; } catch (e) { message = e instanceof Error ? e.message : 'not an Error: ' + e; }"
                        "message")),
              std::string("java.lang.IllegalStateException: ") + member.javaName + " failed")
        << use;
    // Most JNI calls are not allowed while an exception is pending, so one left here would disturb
    // the next member's call.
    EXPECT_FALSE(env()->ExceptionCheck()) << use;
  }
  java().setMode("answer");
  // The module must still answer normally after the failures.
  EXPECT_EQ(Str(RunJS("module.defaults()")), "defaults#1");
}

TEST_F(MembersTest, TheVersionPropertyIsReadOnlyAndPermanent) {
  // Sloppy mode ignores the failed assignment, and delete returns false instead of throwing. The
  // array is evaluated left to right, so the second element reads the property after the attempted
  // delete.
  EXPECT_EQ(Str(RunJS("module.dataCaptureVersion = 'changed';"
                      "[delete module.dataCaptureVersion, module.dataCaptureVersion,"
                      " Object.getOwnPropertyNames(module).indexOf('dataCaptureVersion') >= 0].join()")),
            "false,getDataCaptureVersion#1,true");
  // The receiver here is a plain object that merely inherits from the module, and the read must
  // still reach the Java getter.
  EXPECT_EQ(Str(RunJS("Object.create(module).dataCaptureVersion")), "getDataCaptureVersion#1");
}

// Reading the value back cannot show the attribute (the getter answers
// whatever was assigned); the descriptor and a strict-mode assignment can.
TEST_F(MembersTest, TheVersionPropertyDescriptorSaysReadOnly) {
  EXPECT_EQ(Str(RunJS("JSON.stringify(Object.getOwnPropertyDescriptor(module, 'dataCaptureVersion'))")),
            "{\"value\":\"getDataCaptureVersion#1\",\"writable\":false,\"enumerable\":true,"
            "\"configurable\":false}");
  // Strict mode is confined to this function; it turns the silently ignored assignment into a
  // TypeError.
  EXPECT_EQ(Str(RunJS("(function() { 'use strict';"
                      "  try { module.dataCaptureVersion = 'changed'; return 'no throw'; }"
                      "  catch (e) { return e.constructor.name + ': ' + e.message; } })()")),
            "TypeError: Cannot assign to read only property 'dataCaptureVersion' of object "
            "'#<VelmoraTitaniumDataCaptureCore>'");
  EXPECT_EQ(Str(RunJS("Reflect.set(module, 'dataCaptureVersion', 'changed')")), "false");
}

// String keys are listed in creation order, so kMembers must keep the order in which the methods
// are installed. The property is skipped because it sits on the module object itself, not on the
// prototype.
TEST_F(MembersTest, ThePrototypeHoldsTheTenMethodsInOrder) {
  std::string methods;
  for (const Member& member : kMembers) {
    if (!member.isAccessor) methods += std::string(member.name) + ",";
  }
  // Then the factory the bootstrap script adds.
  EXPECT_EQ(Str(RunJS("Object.getOwnPropertyNames(Object.getPrototypeOf(module))"
                      ".filter(function(n) { return n !== 'constructor'; }).join()")),
            methods + "createTitaniumDataCaptureView");
}

}  // namespace
}  // namespace testing
}  // namespace titanium

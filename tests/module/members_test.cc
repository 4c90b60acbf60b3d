// Every member reaches the Java module with the exact arguments and returns
// the Java result.

#include <gtest/gtest.h>

#include <string>

#include "ModuleFixture.h"

namespace titanium {
namespace testing {
namespace {

using MembersTest = ModuleDoubleTest;

struct TwoArgumentMethod {
  const char* name;
  const char* result;  // what JS gets for ('{"x":1}', f) from the double
};

const TwoArgumentMethod kTwoArgumentMethods[] = {
    {"emitFeedback", "undefined"},
    {"getViewPointForFramePoint", "string getViewPointForFramePoint:{\"x\":1}"},
    {"getCurrentCameraState", "string getCurrentCameraState:{\"x\":1}"},
    {"isTorchAvailable", "boolean false"},
    {"createContextFromJson", "undefined"},
    {"updateContextFromJson", "undefined"},
    {"getViewQuadrilateralForFrameQuadrilateral",
     "string getViewQuadrilateralForFrameQuadrilateral:{\"x\":1}"},
};

std::string describe(const std::string& call) {
  return "var r = " + call + "; r === undefined ? 'undefined' : r === null ? 'null' : "
         "typeof r + ' ' + r";
}

TEST_F(MembersTest, TwoArgumentMethodsPassTheTextAndAKrollFunction) {
  for (const TwoArgumentMethod& m : kTwoArgumentMethods) {
    const std::string name = m.name;
    EXPECT_EQ(Str(RunJS(describe("module." + name + "('{\"x\":1}', function() {})"))), m.result)
        << name;
    EXPECT_EQ(java().takeCalls(), name + "#1(\"{\\u0022x\\u0022:1}\", KrollFunction)");
  }
}

TEST_F(MembersTest, NullStaysNullAndUndefinedGoesThroughTheConversion) {
  for (const TwoArgumentMethod& m : kTwoArgumentMethods) {
    const std::string name = m.name;
    RunJS("module." + name + "(null, null)");
    EXPECT_EQ(java().takeCalls(), name + "#1(null, null)");
    RunJS("module." + name + "(undefined, undefined)");
    EXPECT_EQ(java().takeCalls(), name + "#1(\"undefined\", null)");
    RunJS("module." + name + "(12.5, null, 'ignored')");
    EXPECT_EQ(java().takeCalls(), name + "#1(\"12.5\", null)");
  }
}

TEST_F(MembersTest, TextsReachJavaAndComeBackExactly) {
  // A non-BMP character, a lone surrogate of each kind, NUL, Latin-1.
  RunJS("var text = 'a\\u{1F600}b\\uD800c\\uDC00d\\u0000e\\u00e9';");
  EXPECT_EQ(Str(RunJS("module.getCurrentCameraState(text, null) === 'getCurrentCameraState:' + text")),
            "true");
  EXPECT_EQ(java().takeCalls(),
            "getCurrentCameraState#1(\"a\\ud83d\\ude00b\\ud800c\\udc00d\\u0000e\\u00e9\", null)");
  RunJS("var big = new Array(5000).join('\\u{10348}x');");
  EXPECT_EQ(Str(RunJS("module.getViewPointForFramePoint(big, null) === 'getViewPointForFramePoint:' + big")),
            "true");
}

TEST_F(MembersTest, JavaCanCallTheCallbackBack) {
  java().setMode("callback");
  EXPECT_EQ(Str(RunJS("var got = [];"
                      "var r = module.getViewPointForFramePoint('{}', function(a, b) {"
                      "  got.push(a, b); return 'js:' + a; });"
                      "r + ' / ' + got.join()")),
            "getViewPointForFramePoint:{}|js:getViewPointForFramePoint / getViewPointForFramePoint,42");
  // And later on, as Java code holding the callback would.
  java().setMode("answer");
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
  EXPECT_EQ(java().takeCalls(),
            "defaults#1()\ndefaults#1()\ngetOpenSourceSoftwareLicenseInfo#1()\n"
            "getDataCaptureVersion#1()");
}

TEST_F(MembersTest, TorchAnswersABoolean) {
  EXPECT_EQ(Str(RunJS(describe("module.isTorchAvailable('{\"torch\":true}', null)"))),
            "boolean true");
}

TEST_F(MembersTest, JavaNullResultsAreJsNull) {
  java().setMode("null");
  const char* calls[] = {
      "module.getViewPointForFramePoint('', null)",
      "module.getCurrentCameraState('', null)",
      "module.getViewQuadrilateralForFrameQuadrilateral('', null)",
      "module.isTorchAvailable('', null)",
      "module.defaults()",
      "module.getOpenSourceSoftwareLicenseInfo()",
      "module.dataCaptureVersion",
  };
  for (const char* call : calls) EXPECT_EQ(Str(RunJS(describe(call))), "null") << call;
  EXPECT_EQ(Str(RunJS(describe("module.emitFeedback('', null)"))), "undefined");
}

TEST_F(MembersTest, AJavaExceptionBecomesAJsExceptionAndIsCleared) {
  java().setMode("throw");
  const char* members[] = {"emitFeedback('', null)", "getCurrentCameraState('', null)",
                           "isTorchAvailable('', null)", "defaults()", "dataCaptureVersion",
                           "selectZoomLevel(1)"};
  for (const char* member : members) {
    std::string name = member;
    name = name.substr(0, name.find('('));
    const std::string java = name == "dataCaptureVersion" ? "getDataCaptureVersion" : name;
    EXPECT_EQ(Str(RunJS("var message; try { module." + std::string(member) +
                        "; message = 'no throw'; } catch (e) { message = e instanceof Error ? e.message : 'not an Error: ' + e; }"
                        "message")),
              "java.lang.IllegalStateException: " + java + " failed")
        << member;
    EXPECT_FALSE(env()->ExceptionCheck()) << member;
  }
  java().setMode("answer");
  EXPECT_EQ(Str(RunJS("module.defaults()")), "defaults#1");
}

TEST_F(MembersTest, TheVersionPropertyIsReadOnlyAndPermanent) {
  EXPECT_EQ(Str(RunJS("module.dataCaptureVersion = 'changed';"
                      "[delete module.dataCaptureVersion, module.dataCaptureVersion,"
                      " Object.getOwnPropertyNames(module).indexOf('dataCaptureVersion') >= 0].join()")),
            "false,getDataCaptureVersion#1,true");
  EXPECT_EQ(Str(RunJS("Object.create(module).dataCaptureVersion")), "getDataCaptureVersion#1");
}

TEST_F(MembersTest, ThePrototypeHoldsTheTenMethodsInOrder) {
  // Then the factory the bootstrap script adds.
  EXPECT_EQ(Str(RunJS("Object.getOwnPropertyNames(Object.getPrototypeOf(module))"
                      ".filter(function(n) { return n !== 'constructor'; }).join()")),
            "emitFeedback,defaults,getViewPointForFramePoint,getCurrentCameraState,"
            "isTorchAvailable,createContextFromJson,updateContextFromJson,"
            "getViewQuadrilateralForFrameQuadrilateral,getOpenSourceSoftwareLicenseInfo,"
            "selectZoomLevel,createTitaniumDataCaptureView");
}

}  // namespace
}  // namespace testing
}  // namespace titanium

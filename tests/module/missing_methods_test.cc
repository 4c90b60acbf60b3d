// A module class that lacks some methods and has others with another
// signature: each failed lookup is logged and thrown, retried on the next
// call, and leaves no Java exception pending.

#include <gtest/gtest.h>

#include <string>

#include "RuntimeTest.h"

namespace titanium {
namespace testing {
namespace {

constexpr char kTag[] = "VelmoraTitaniumDataCaptureCoreModule";
constexpr char kStringCallback[] = "(Ljava/lang/String;Lorg/appcelerator/kroll/KrollFunction;)";

std::string lookupMessage(const std::string& method, const std::string& signature) {
  return "Couldn't find proxy method '" + method + "' with signature '" + signature + "'";
}

class MissingMethodsTest : public ModuleTest {
 protected:
  void ExpectLookupFailure(const std::string& call, const std::string& message) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      ClearLogs();
      v8::HandleScope scope(isolate());
      v8::Local<v8::Value> thrown = Thrown(call);
      EXPECT_TRUE(thrown->IsString()) << call;
      EXPECT_EQ(Str(thrown), message) << call << ", attempt " << attempt;
      EXPECT_TRUE(Logged(6, kTag, message)) << call << ", attempt " << attempt;
      EXPECT_FALSE(env()->ExceptionCheck()) << call;
    }
  }
};

TEST_F(MissingMethodsTest, EveryMissingMemberNamesItsJavaMethodAndSignature) {
  const std::string s = kStringCallback;
  struct Case {
    std::string call;
    std::string message;
  } cases[] = {
      {"module.emitFeedback('{}', null)", lookupMessage("emitFeedback", s + "V")},
      {"module.getViewPointForFramePoint('{}', null)",
       lookupMessage("getViewPointForFramePoint", s + "Ljava/lang/String;")},
      {"module.isTorchAvailable('{}', null)",
       lookupMessage("isTorchAvailable", s + "Ljava/lang/Boolean;")},
      {"module.createContextFromJson('{}', null)", lookupMessage("createContextFromJson", s + "V")},
      {"module.updateContextFromJson('{}', null)", lookupMessage("updateContextFromJson", s + "V")},
      {"module.getViewQuadrilateralForFrameQuadrilateral('{}', null)",
       lookupMessage("getViewQuadrilateralForFrameQuadrilateral", s + "Ljava/lang/String;")},
      {"module.defaults()", lookupMessage("defaults", "()Ljava/lang/String;")},
      {"module.dataCaptureVersion", lookupMessage("getDataCaptureVersion", "()Ljava/lang/String;")},
      {"module.selectZoomLevel(1)", lookupMessage("selectZoomLevel", "(D)D")},
  };
  for (const Case& c : cases) ExpectLookupFailure(c.call, c.message);
}

TEST_F(MissingMethodsTest, TheLookupComesBeforeTheArgumentsAndTheReceiver) {
  const std::string s = kStringCallback;
  ExpectLookupFailure("module.emitFeedback()", lookupMessage("emitFeedback", s + "V"));
  ExpectLookupFailure("module.selectZoomLevel.call({})", lookupMessage("selectZoomLevel", "(D)D"));
}

TEST_F(MissingMethodsTest, MembersThatExistStillWork) {
  EXPECT_EQ(Str(RunJS("module.getCurrentCameraState('{}', null) + ' ' +"
                      " module.getOpenSourceSoftwareLicenseInfo()")),
            "present present");
  EXPECT_TRUE(Logs().empty());
}

}  // namespace
}  // namespace testing
}  // namespace titanium

// A module class that lacks some methods and has others with another
// signature: each failed lookup is logged and thrown, retried on the next
// call, and leaves no Java exception pending.

#include <gtest/gtest.h>

#include <string>

#include "ModuleFacts.h"
#include "RuntimeTest.h"

namespace titanium {
namespace testing {
namespace {

std::string lookupMessage(const Member& member) {
  return std::string("Couldn't find proxy method '") + member.javaName + "' with signature '" +
         member.signature + "'";
}

// The Java module class (java-missing) has these two as the module calls
// them.
bool isPresent(const Member& member) {
  return std::string(member.name) == "getCurrentCameraState" ||
         std::string(member.name) == "getOpenSourceSoftwareLicenseInfo";
}

class MissingMethodsTest : public ModuleTest {
 protected:
  // Twice: a failed lookup is not cached.
  void ExpectLookupFailure(const std::string& use, const Member& member) {
    const std::string message = lookupMessage(member);
    for (int attempt = 0; attempt < 2; ++attempt) {
      ClearLogs();
      EXPECT_TRUE(ThrowsExactly(use, message)) << "attempt " << attempt;
      EXPECT_TRUE(Logged(6, kModuleTag, message)) << use << ", attempt " << attempt;
      EXPECT_FALSE(env()->ExceptionCheck()) << use;
    }
  }
};

TEST_F(MissingMethodsTest, EveryMissingMemberNamesItsJavaMethodAndSignature) {
  for (const Member& member : kMembers) {
    if (isPresent(member)) continue;
    const char* arguments = member.takes == Takes::kTextAndCallback ? "'{}', null"
                            : member.takes == Takes::kNumber        ? "1"
                                                                    : "";
    ExpectLookupFailure(member.use(arguments), member);
  }
}

TEST_F(MissingMethodsTest, TheLookupComesBeforeTheArgumentsAndTheReceiver) {
  ExpectLookupFailure("module.emitFeedback()", memberNamed("emitFeedback"));
  ExpectLookupFailure("module.selectZoomLevel.call({})", memberNamed("selectZoomLevel"));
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

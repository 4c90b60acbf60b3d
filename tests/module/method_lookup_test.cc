// Each member looks its Java method id up at its first call and never again:
// ti-jnicheck counts every GetMethodID and GetStaticMethodID made in the
// library's frames. An executable of its own, so that the first calls here
// are the process's first.

#include <gtest/gtest.h>

#include <string>

#include "ModuleDoubleTest.h"
#include "RuntimeLeaks.h"

namespace titanium {
namespace testing {
namespace {

using MethodLookupTest = ModuleDoubleTest;

std::string argumentsFor(const Member& member) {
  switch (member.takes) {
    case Takes::kTextAndCallback:
      return "'{}', function() {}";
    case Takes::kNumber:
      return "2.3";
    default:
      return "";
  }
}

TEST_F(MethodLookupTest, EachMemberLooksItsMethodIdUpAtItsFirstCallOnly) {
  ASSERT_GE(libraryMethodLookups(), 0) << "ti-jnicheck is not loaded";
  for (const Member& member : kMembers) {
    const std::string call = member.use(argumentsFor(member));
    long before = libraryMethodLookups();
    RunJS(call);
    EXPECT_GE(libraryMethodLookups() - before, 1) << call << ": the first call looked nothing up";
    for (int again = 0; again < 3; ++again) {
      before = libraryMethodLookups();
      RunJS(call);
      EXPECT_EQ(libraryMethodLookups() - before, 0) << call << ", call " << again + 2;
    }
    EXPECT_NE(java().takeCalls(), "") << call;
  }
}

}  // namespace
}  // namespace testing
}  // namespace titanium

// selectZoomLevel: its four argument checks in their order, and the double
// both ways.

#include <gtest/gtest.h>

#include <string>

#include "ModuleDoubleTest.h"

namespace titanium {
namespace testing {
namespace {

using ZoomTest = ModuleDoubleTest;

constexpr char kInvalidValue[] = "Invalid value, expected type Number.";
constexpr char kNotCoercible[] =
    "Invalid argument at index 0, expected type Number and failed to coerce.";

TEST_F(ZoomTest, ValuesThatServeAsNumbersReachJavaAsDoubles) {
  struct Case {
    const char* argument;
    const char* javaReceived;
    const char* result;
  } cases[] = {
      {"1.5", "1.5", "3"},
      {"1.5, 'extra'", "1.5", "3"},
      {"'2'", "2.0", "4"},
      {"-0.25", "-0.25", "-0.5"},
      {"true", "1.0", "2"},
      // null is 0.0 without any conversion; undefined converts to NaN.
      {"null", "0.0", "0"},
      {"undefined", "NaN", "NaN"},
      {"{ valueOf() { return 4; } }", "4.0", "8"},
      {"[7]", "7.0", "14"},
      {"Infinity", "Infinity", "Infinity"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Str(RunJS(std::string("module.selectZoomLevel(") + c.argument + ")")), c.result)
        << c.argument;
    EXPECT_EQ(java().takeCalls(), std::string("selectZoomLevel#1(") + c.javaReceived + ")")
        << c.argument;
  }
  EXPECT_TRUE(Logs().empty());
  EXPECT_EQ(Str(RunJS("typeof module.selectZoomLevel(1.5)")), "number");
}

TEST_F(ZoomTest, ValuesThatCannotServeAreLoggedAndRefused) {
  struct Case {
    const char* argument;
    const char* message;
  } cases[] = {
      {"NaN", kInvalidValue},
      {"'abc'", kInvalidValue},
      {"{}", kInvalidValue},
      {"''", kInvalidValue},
      // Converts to 0 but prints as nothing.
      {"[]", kInvalidValue},
      // No string form at all: the empty string takes its place.
      {"Symbol('zoom')", kInvalidValue},
      {"{ toString() { throw 'no text'; } , valueOf() { return 1; } }", kInvalidValue},
      // A string form, but ToNumber throws.
      {"10n", kNotCoercible},
      {"{ toString() { return '1'; }, valueOf() { throw 'no number'; } }", kNotCoercible},
  };
  for (const Case& c : cases) {
    ClearLogs();
    EXPECT_TRUE(ThrowsExactly(std::string("module.selectZoomLevel(") + c.argument + ")",
                              c.message));
    EXPECT_TRUE(Logged(6, kModuleTag, c.message)) << c.argument;
    EXPECT_EQ(Logs().size(), 1u) << c.argument;
  }
  EXPECT_EQ(java().takeCalls(), "");
}

TEST_F(ZoomTest, NoArgumentIsAnArityErrorAndNotLogged) {
  EXPECT_TRUE(ThrowsExactly("module.selectZoomLevel()",
                            "selectZoomLevel: Invalid number of arguments. Expected 1 but got 0"));
  EXPECT_TRUE(Logs().empty());
  EXPECT_EQ(java().takeCalls(), "");
}

}  // namespace
}  // namespace testing
}  // namespace titanium

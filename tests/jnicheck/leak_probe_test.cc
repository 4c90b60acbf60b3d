// Run against the leak probe build of the library (probe/shared/JniLocalRef.h:
// the argument references of a call that Java answers with an exception are
// not deleted), never as a test of its own: run_probe.cmake runs it and
// checks that ti-jnicheck fails the error path's cases, naming the member and
// the count, and lets the main path's pass.

#include <gtest/gtest.h>

#include <string>

#include "ModuleDoubleTest.h"

namespace titanium {
namespace testing {
namespace {

struct ProbeCall {
  const char* call;
  int references;  // what the call makes for Java: a string, a callback
};

// Each member is called once; a callback argument is one more reference.
constexpr ProbeCall kCalls[] = {
    {"module.createContextFromJson('{}', null)", 1},
    {"module.isTorchAvailable('torch', function() {})", 2},
    {"module.getViewPointForFramePoint('{\"x\":1}', null)", 1},
};

class LeakProbe : public ModuleDoubleTest {};

// The main path: Java answers, nothing leaks, the test passes.
TEST_F(LeakProbe, MainPath) {
  for (const ProbeCall& probe : kCalls) RunJS(probe.call);
  EXPECT_NE(java().takeCalls(), "");
}

// The error path: Java throws. The calls themselves behave, so only the
// detector can fail this test.
TEST_F(LeakProbe, ErrorPath) {
  java().setMode("throw");
  for (const ProbeCall& probe : kCalls) {
    EXPECT_NE(ThrownString(probe.call), "<nothing thrown>") << probe.call;
  }
}

}  // namespace
}  // namespace testing
}  // namespace titanium

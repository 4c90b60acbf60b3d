// The smallest inputs of the faults the fuzzer found, as readable programs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FuzzHarness.h"

namespace titanium {
namespace fuzz {
namespace {

struct Case {
  const char* name;
  std::vector<Step> steps;
};

// A template built after the bindings were disposed outlived its isolate;
// the next Runtime that bound the class used the freed handle (ASan:
// heap-use-after-free in getProxyTemplate).
TEST(ModuleFuzzRegressionTest, TemplatesBuiltAfterADisposeDieWithTheirRuntime) {
  const Case cases[] = {
      {"a member called on the old module object",
       {{Step::kRebind, ""}, {Step::kScript, "__run(0, 's', () => module.defaults())"}}},
      {"the old module constructor's inherit function",
       {{Step::kRebind, ""},
        {Step::kScript,
         "__run(0, 'x', () => module.constructor[inheritKey].call(module, function Sub() {}))"}}},
      {"the old view constructor's inherit function",
       {{Step::kRebind, ""},
        {Step::kScript, "__run(0, 'x', () => V[inheritKey].call(V, function Sub() {}))"}}},
  };
  Harness harness;
  for (const Case& c : cases) {
    Program program;
    program.steps = c.steps;
    EXPECT_TRUE(harness.run(program).empty()) << c.name;
    // The next Runtime binds both classes again.
    const std::vector<std::string> next = harness.run(Program());
    EXPECT_TRUE(next.empty()) << c.name << ":\n" << joinLines(next);
  }
}

// An accessor planted on Object.prototype under "0" ran when the runtime
// stored the constructor data of a new class template element by element;
// the constructor then took the getter's value for its Java class (-Xcheck:jni:
// "FATAL ERROR in native method: Bad global or local ref passed to JNI").
TEST(ModuleFuzzRegressionTest, APlantedIndexAccessorCannotReplaceTheJavaClass) {
  Harness harness;
  for (const char* how : {"0", "1", "2"}) {
    Program program;
    program.steps = {
        {Step::kScript, std::string("__run(0, 'x', () => __plant(Object.prototype, '0', ") + how +
                            ", {[Symbol.toPrimitive]: __thrower}))"},
        {Step::kScript,
         "__run(1, 'x', () => (S[0] = module.constructor[inheritKey](function Sub() {})))"},
        {Step::kScript, "__run(2, 'c', () => new S[0]())"},
        {Step::kScript, "__run(3, 'x', () => (S[1] = V[inheritKey](function Sub() {})))"},
        {Step::kScript, "__run(4, 'c', () => new S[1]())"},
    };
    const std::vector<std::string> violations = harness.run(program);
    EXPECT_TRUE(violations.empty()) << "planted as " << how << ":\n" << joinLines(violations);
  }
}

// A Java constructor that threw left a local reference behind each time
// (HotSpot makes the new object's reference before it runs the constructor);
// seventy of them overflow the thread's frame, which -Xcheck:jni reports as
// "WARNING: JNI local refs" and fails the test.
TEST(ModuleFuzzRegressionTest, AFailingJavaConstructorLeavesNoReference) {
  Harness harness;
  Program program;
  program.steps.push_back({Step::kViewFailing, "1"});
  for (int i = 0; i < 70; ++i) {
    program.steps.push_back({Step::kScript, "__run(" + std::to_string(i) + ", 'c', () => (W[3] = __C(V, [])))"});
  }
  const std::vector<std::string> violations = harness.run(program);
  EXPECT_TRUE(violations.empty()) << joinLines(violations);
}

// A store that recurses through a Proxy in the prototype chain until V8's
// stack limit. Under AddressSanitizer the RangeError was still being built
// when the JVM's guard pages on the same thread were reached (SIGSEGV); the
// host now sets V8's limit lower in that build.
TEST(ModuleFuzzRegressionTest, AStackOverflowThroughAProxyIsARangeError) {
  Harness harness;
  Program program;
  program.javaLetters = "wipgwcCC";
  program.steps = {
      {Step::kScript, "__run(0, 'x', () => Object.setPrototypeOf(W[3], new Proxy(module, {})))"},
      {Step::kScript,
       "__run(1, 'x', () => (W[3][4294967294] = Object.freeze(Object.create(module))))"},
  };
  const std::vector<std::string> violations = harness.run(program);
  EXPECT_TRUE(violations.empty()) << joinLines(violations);
}

}  // namespace
}  // namespace fuzz
}  // namespace titanium

// What a call leaves behind, counted directly: a few hundred calls of every
// member along every path may leave no global reference of the runtime, none
// the library made, and no Java object that getJavaObject handed out and
// unreferenceJavaObject did not get back. (The soak test sees a global
// reference leaked per call only after a million calls, by its memory.)

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModuleDoubleTest.h"
#include "RuntimeLeaks.h"

namespace titanium {
namespace testing {
namespace {

constexpr int kCalls = 300;

struct Held {
  long runtimeGlobals;
  long libraryGlobals;
  long javaObjectsHandedOut;
  long functions;
};

// A path: how the Java double answers, and the call with `m` for the module
// object, `cb` for a callback.
struct Path {
  const char* mode;
  std::string call;
};

std::vector<Path> pathsOf(const Member& member) {
  std::vector<Path> paths;
  const std::string name = member.name;
  switch (member.takes) {
    case Takes::kTextAndCallback:
      for (const char* mode : {"answer", "null", "throw", "callback"}) {
        paths.push_back({mode, member.use("'{\"x\":1}', cb", "m")});
      }
      paths.push_back({"answer", member.use("null, null", "m")});
      paths.push_back({"answer", member.use("'{}'", "m")});             // too few arguments
      paths.push_back({"answer", member.use("'{}', 5", "m")});          // no function
      paths.push_back({"answer", member.use("Symbol('s'), cb", "m")});  // no string
      break;
    case Takes::kNumber:
      for (const char* mode : {"answer", "throw"}) paths.push_back({mode, member.use("2.5", "m")});
      for (const char* value : {"'3'", "''", "NaN", "Symbol('z')", "{}"}) {
        paths.push_back({"answer", member.use(value, "m")});
      }
      paths.push_back({"answer", member.use("", "m")});  // too few arguments
      break;
    case Takes::kNothing:
      for (const char* mode : {"answer", "null", "throw"}) {
        paths.push_back({mode, member.use("", "m")});
      }
      break;
  }
  // Receivers other than the module object: one reaching it through its
  // prototype chain, one without a native proxy.
  paths.push_back({"answer", member.use(member.arity() == 2 ? "'{}', cb" : "1", "child")});
  if (!member.isAccessor) {
    paths.push_back(
        {"answer", "m." + name + ".call(plain" + (member.arity() == 2 ? ", '{}', cb)" : ", 1)")});
  }
  return paths;
}

class ReferencesTest : public ModuleDoubleTest {
 protected:
  // What the calls so far hold, once Java has let go of the callbacks.
  Held Count() {
    java().reset();
    EXPECT_TRUE(ReleaseCallbacks()) << "functions Java let go of were not released";
    return {host::Stats::globalReferences(), libraryGlobalReferences(),
            host::Stats::javaObjectsHandedOut(), host::Stats::liveFunctions()};
  }

  void Run(const Path& path, int times) {
    java().setMode(path.mode);
    RunJS("for (var i = 0; i < " + std::to_string(times) + "; i++) { try { " + path.call +
          "; } catch (e) {} }");
  }
};

TEST_F(ReferencesTest, EveryMemberAndPathLeavesNothingHeld) {
  RunJS("var m = module, cb = function(a) { return a; }, plain = {}, child = Object.create(m);");
  std::vector<Path> paths;
  for (const Member& member : kMembers) {
    for (const Path& path : pathsOf(member)) paths.push_back(path);
  }
  // A first call of each looks up and caches what it needs once.
  for (const Path& path : paths) Run(path, 1);
  Held before = Count();
  for (const Path& path : paths) {
    const std::string what = path.call + " (Java: " + path.mode + ")";
    Run(path, kCalls);
    const Held after = Count();
    EXPECT_EQ(after.runtimeGlobals, before.runtimeGlobals)
        << what << ": global references of the runtime after " << kCalls << " calls";
    EXPECT_EQ(after.libraryGlobals, before.libraryGlobals)
        << what << ": global references made in the library's frames after " << kCalls << " calls";
    EXPECT_EQ(after.javaObjectsHandedOut, before.javaObjectsHandedOut)
        << what << ": Java objects from getJavaObject not handed back after " << kCalls << " calls";
    EXPECT_EQ(after.functions, 0) << what;
    before = after;
  }
  EXPECT_EQ(before.javaObjectsHandedOut, 0);
  // The library's count is the agent's: it is there to read.
  EXPECT_GE(libraryGlobalReferences(), 0) << "the JVM runs without ti-jnicheck";
}

}  // namespace
}  // namespace testing
}  // namespace titanium

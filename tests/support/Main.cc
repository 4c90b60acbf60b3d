// main() of every test executable: V8 and the JVM start once per process,
// before the first test, and stop after the last, all on the JavaScript
// thread (titanium::host::JsThread). The JVM runs with -Xcheck:jni and the
// local-reference leak detector ti-jnicheck (tests/jnicheck), which judges
// the frames left open after each test.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "RuntimeLeaks.h"
#include "titanium/host/Runtime.h"

namespace titanium {
namespace testing {

// Written by ti_add_gtest into each executable.
extern const char* const kTestClassPath;
extern const char* const kTestLibraryPath;
extern const char* const kTestAgentPath;

namespace {

// After each test, also one that has no Runtime fixture: the detector judges
// what is still open and prints each leak, which fails the CTest test.
class LocalReferenceCheck : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { localReferenceLeaks(); }
};

class ProcessEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    host::ProcessOptions options;
    std::stringstream entries(kTestClassPath);
    for (std::string entry; std::getline(entries, entry, ':');) {
      if (!entry.empty()) options.classPath.push_back(entry);
    }
    options.libraryPath = kTestLibraryPath;
    options.jvmOptions = {"-Xcheck:jni", std::string("-agentpath:") + kTestAgentPath};
    std::string error;
    if (!host::Process::start(options, &error)) {
      std::fprintf(stderr, "cannot start V8 and the JVM: %s\n", error.c_str());
      std::exit(1);
    }
  }
  void TearDown() override { host::Process::shutdown(); }
};

}  // namespace
}  // namespace testing
}  // namespace titanium

int main(int argc, char** argv) {
  ::testing::InitGoogleMock(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new titanium::testing::ProcessEnvironment);
  ::testing::UnitTest::GetInstance()->listeners().Append(
      new titanium::testing::LocalReferenceCheck);
  // Every test runs JavaScript, so all of them run on the JavaScript thread,
  // which also starts and ends the JVM.
  int status = 1;
  std::string error;
  if (!titanium::host::JsThread::run([&status] { status = RUN_ALL_TESTS(); }, &error)) {
    std::fprintf(stderr, "cannot run the tests: %s\n", error.c_str());
    return 1;
  }
  return status;
}

// libFuzzer entry points of the module fuzzer (FuzzHarness.h). V8 and the
// JVM start once, in LLVMFuzzerInitialize; every input then runs in a fresh
// Runtime. A broken rule prints the program and aborts, which libFuzzer
// reports as a crash and saves the input. tools/fuzz runs it.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "FuzzHarness.h"
#include "titanium/host/Runtime.h"

namespace {

titanium::fuzz::Harness* harness = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  titanium::host::ProcessOptions options;
  std::stringstream entries(TI_FUZZ_CLASS_PATH);
  for (std::string entry; std::getline(entries, entry, ':');) {
    if (!entry.empty()) options.classPath.push_back(entry);
  }
  options.libraryPath = TI_FUZZ_LIBRARY_PATH;
  options.jvmOptions = {"-Xcheck:jni", "-agentpath:" TI_FUZZ_AGENT_PATH};
  std::string error;
  if (!titanium::host::Process::start(options, &error)) {
    std::fprintf(stderr, "cannot start V8 and the JVM: %s\n", error.c_str());
    std::exit(1);
  }
  harness = new titanium::fuzz::Harness;
  // libFuzzer calls from its own thread; JavaScript runs on a JsThread.
  if (!titanium::host::JsThread::run([] { harness->warmUp(); }, &error)) {
    std::fprintf(stderr, "cannot run JavaScript: %s\n", error.c_str());
    std::exit(1);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const titanium::fuzz::Program program = harness->decode(data, size);
  std::vector<std::string> violations;
  std::string error;
  if (!titanium::host::JsThread::run([&] { violations = harness->run(program); }, &error)) {
    violations.push_back("cannot run JavaScript: " + error);
  }
  if (!violations.empty()) {
    std::fprintf(stderr, "\n== the module fuzzer found a broken rule:\n");
    for (const std::string& line : violations) std::fprintf(stderr, "  %s\n", line.c_str());
    std::fprintf(stderr, "== program:\n%s\n", program.describe().c_str());
    std::abort();
  }
  return 0;
}

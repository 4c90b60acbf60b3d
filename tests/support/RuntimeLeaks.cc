/*
 * Turns the host runtime's counters and the ti-jnicheck agent's findings into sentences a test can
 * print. The Runtime check reads only host::Stats, while the other queries look up a C function in
 * the agent on each call. Nothing here links against the agent, so without it they yield an empty
 * list or -1.
 */
#include "RuntimeLeaks.h"

#include <dlfcn.h>

#include "titanium/host/Runtime.h"

namespace titanium {
namespace testing {

std::vector<std::string> leftBehindByRuntime(long globalReferenceBaseline) {
  std::vector<std::string> found;
  if (const long proxies = host::Stats::liveProxies(); proxies != 0) {
    found.push_back(std::to_string(proxies) + " native proxies outlived their Runtime");
  }
  if (const long functions = host::Stats::liveFunctions(); functions != 0) {
    found.push_back(std::to_string(functions) + " JavaScript functions outlived their Runtime");
  }
  if (const long handedOut = host::Stats::javaObjectsHandedOut(); handedOut != 0) {
    found.push_back(std::to_string(handedOut) +
                    " Java objects from getJavaObject were not handed back with "
                    "unreferenceJavaObject");
  }
  const long references = host::Stats::globalReferences();
  // Only growth counts: with a baseline of 10, 12 references are reported, 10 or 9 are not.
  if (globalReferenceBaseline >= 0 && references > globalReferenceBaseline) {
    found.push_back("the runtime holds " + std::to_string(references) +
                    " global references after the Runtime ended, " +
                    std::to_string(globalReferenceBaseline) + " before");
  }
  return found;
}

namespace {

// A function of ti-jnicheck, which the JVM loaded; found by its soname,
// without loading it. Null when the JVM runs without it.
void* agentFunction(const char* name) {
  // RTLD_NOLOAD still adds a reference to a library it finds, which the dlclose below gives back.
  void* agent = dlopen("libti-jnicheck.so", RTLD_NOW | RTLD_NOLOAD);
  if (agent == nullptr) return nullptr;
  void* function = dlsym(agent, name);
  dlclose(agent);  // the JVM's handle keeps it loaded
  return function;
}

}  // namespace

std::vector<std::string> localReferenceLeaks() {
  std::vector<std::string> found;
  using Checkpoint = int (*)(void (*)(const char*, void*), void*);
  // dlsym returns an untyped pointer, so the compiler cannot check that Checkpoint matches the
  // agent's function.
  if (auto checkpoint = reinterpret_cast<Checkpoint>(agentFunction("TiJniCheck_checkpoint"))) {
    // A lambda without captures converts to the plain function pointer needed here, so `found`
    // travels as the context argument.
    checkpoint(
        [](const char* report, void* context) {
          static_cast<std::vector<std::string>*>(context)->push_back(
              std::string("local reference leak: ") + report);
        },
        &found);
  }
  return found;
}

long libraryGlobalReferences() {
  using Count = long (*)();
  auto count = reinterpret_cast<Count>(agentFunction("TiJniCheck_libraryGlobalReferences"));
  return count != nullptr ? count() : -1;
}

long libraryMethodLookups() {
  using Count = long (*)();
  auto count = reinterpret_cast<Count>(agentFunction("TiJniCheck_libraryMethodLookups"));
  // Zero is a real count, hence -1 for no answer.
  return count != nullptr ? count() : -1;
}

}  // namespace testing
}  // namespace titanium

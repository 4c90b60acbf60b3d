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
  const long references = host::Stats::globalReferences();
  if (globalReferenceBaseline >= 0 && references > globalReferenceBaseline) {
    found.push_back("the runtime holds " + std::to_string(references) +
                    " global references after the Runtime ended, " +
                    std::to_string(globalReferenceBaseline) + " before");
  }
  return found;
}

std::vector<std::string> localReferenceLeaks() {
  std::vector<std::string> found;
  // The JVM loaded the agent; by its soname, this finds it without loading it.
  void* agent = dlopen("libti-jnicheck.so", RTLD_NOW | RTLD_NOLOAD);
  if (agent == nullptr) return found;
  using Checkpoint = int (*)(void (*)(const char*, void*), void*);
  if (auto checkpoint = reinterpret_cast<Checkpoint>(dlsym(agent, "TiJniCheck_checkpoint"))) {
    checkpoint(
        [](const char* report, void* context) {
          static_cast<std::vector<std::string>*>(context)->push_back(
              std::string("local reference leak: ") + report);
        },
        &found);
  }
  dlclose(agent);
  return found;
}

}  // namespace testing
}  // namespace titanium

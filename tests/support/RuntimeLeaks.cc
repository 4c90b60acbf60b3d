#include "RuntimeLeaks.h"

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

}  // namespace testing
}  // namespace titanium

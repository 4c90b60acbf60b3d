// The process-wide binding registry. Modules register from whichever Java
// thread runs their bootstrap; the runtime reads it on the JavaScript thread.

#include "titanium/KrollBindings.h"

#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "proxies/BindingRegistry.h"

namespace titanium {

namespace {

struct Registry {
  std::mutex mutex;
  std::vector<std::pair<std::string, bindings::BindEntry*>> records;
  std::vector<bindings::LookupFunction> lookups;
};

Registry& registry() {
  static Registry* instance = new Registry;  // outlives every user at exit
  return *instance;
}

}  // namespace

void KrollBindings::addExternalBinding(const char* name,
                                       bindings::BindEntry* binding) {
  if (name == nullptr || binding == nullptr) return;
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  // A module bootstrapped again registers the same name again: the latest
  // record wins, and the name stays in its first place.
  for (auto& record : r.records) {
    if (record.first == name) {
      record.second = binding;
      return;
    }
  }
  r.records.emplace_back(name, binding);
}

void KrollBindings::addExternalLookup(bindings::LookupFunction lookup) {
  if (lookup == nullptr) return;
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (bindings::LookupFunction known : r.lookups) {
    if (known == lookup) return;
  }
  r.lookups.push_back(lookup);
}

namespace host {
namespace internal {

bindings::BindEntry* findBinding(const char* name) {
  Registry& r = registry();
  std::vector<bindings::LookupFunction> lookups;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    for (const auto& record : r.records) {
      if (record.first == name) return record.second;
    }
    lookups = r.lookups;
  }
  // Asked without the lock: a lookup may itself register something.
  const auto length = static_cast<unsigned int>(std::strlen(name));
  for (bindings::LookupFunction lookup : lookups) {
    if (bindings::BindEntry* entry = lookup(name, length)) return entry;
  }
  return nullptr;
}

}  // namespace internal
}  // namespace host
}  // namespace titanium

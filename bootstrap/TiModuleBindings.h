// The module's binding table: the records of its three bindings and the lookup
// through which the runtime and getBinding find the two class bindings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "shared/ModuleExport.h"
#include "titanium/KrollBindings.h"

namespace titanium {
namespace bindings {

// 32-bit FNV-1a over the bytes of a NUL-terminated key. Each byte is taken as
// a signed char, so bytes >= 0x80 are XORed sign-extended; for ASCII keys this
// is standard FNV-1a.
struct Hash {
  std::size_t operator()(const char* key) const noexcept {
    std::uint32_t hash = 2166136261u;
    for (const char* p = key; *p != '\0'; ++p) {
      hash ^= static_cast<std::uint32_t>(
          static_cast<std::int32_t>(static_cast<signed char>(*p)));
      hash *= 16777619u;
    }
    return hash;
  }
};

struct Compare {
  bool operator()(const char* a, const char* b) const noexcept {
    return std::strcmp(a, b) == 0;
  }
};

class TI_MODULE_EXPORT TiModuleBindings {
 public:
  // The class binding called `name`, or null. `length` is not read: the name
  // ends at its NUL.
  static BindEntry* lookupGeneratedInit(const char* name, unsigned int length);
};

// The bootstrap binding, registered under the module id by nativeBootstrap;
// the lookup never yields it.
extern BindEntry bootstrapBinding;

}  // namespace bindings
}  // namespace titanium

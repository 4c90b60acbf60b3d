// The runtime's own JavaScript (runtime/js/*.js), embedded at build time
// (cmake/EmbedJs.cmake). Scripts are named by their path below runtime/js,
// e.g. "kroll.js".
#pragma once

#include <cstddef>

namespace titanium {
namespace host {
namespace internal {

struct EmbeddedScript {
  const char* name;
  const char* source;  // NUL-terminated, `size` bytes before the NUL
  std::size_t size;
};

// The script of that name, or nullptr.
const EmbeddedScript* embeddedScript(const char* name);

}  // namespace internal
}  // namespace host
}  // namespace titanium

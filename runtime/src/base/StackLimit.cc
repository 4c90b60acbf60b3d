#include "base/StackLimit.h"

namespace titanium {
namespace host {
namespace internal {

namespace {

thread_local std::uintptr_t tStackLimit = 0;

}  // namespace

std::uintptr_t jsStackLimit() { return tStackLimit; }
void setJsStackLimit(std::uintptr_t limit) { tStackLimit = limit; }

}  // namespace internal
}  // namespace host
}  // namespace titanium

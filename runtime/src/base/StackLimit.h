// The stack limit a Runtime gives V8, from the JavaScript thread it is made on
// (JsThread sets it for the threads it makes).
#pragma once

#include <cstdint>

namespace titanium {
namespace host {
namespace internal {

// 0 when JsThread::run did not make the calling thread.
std::uintptr_t jsStackLimit();
void setJsStackLimit(std::uintptr_t limit);

}  // namespace internal
}  // namespace host
}  // namespace titanium

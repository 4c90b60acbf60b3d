// The stack limit a Runtime gives V8, from the JavaScript thread it is made on.
#pragma once

#include <cstdint>

namespace titanium {
namespace host {
namespace internal {

// 0 when JsThread::run did not make the calling thread.
std::uintptr_t jsStackLimit();

}  // namespace internal
}  // namespace host
}  // namespace titanium

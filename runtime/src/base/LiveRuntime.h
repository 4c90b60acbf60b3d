// The Runtime that is alive, as the parts of the runtime that Java threads or
// V8's callbacks reach without a Runtime in hand see it.
//
// At most one Runtime lives at a time: the proxy classes keep their templates
// in process-wide statics, which belong to one isolate. Each Runtime has a
// generation of its own, so that what an earlier Runtime handed Java (a
// KrollFunction, say) can tell that its Runtime has ended.
#pragma once

#include <v8.h>

#include <cstdint>

namespace titanium {
namespace host {
namespace internal {

struct LiveRuntime {
  v8::Isolate* isolate = nullptr;
  std::uint64_t generation = 0;  // 0: none
};
LiveRuntime liveRuntime();

// True when the calling thread runs the live runtime's JavaScript.
bool onJsThread();

// The calling thread's Runtime begins on `isolate`; yields its generation.
std::uint64_t beginLiveRuntime(v8::Isolate* isolate);
void endLiveRuntime();

}  // namespace internal
}  // namespace host
}  // namespace titanium

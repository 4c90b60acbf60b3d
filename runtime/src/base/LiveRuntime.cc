// The registry of the live Runtime: read from any thread, written by the
// Runtime's own thread when it begins and ends.

#include "base/LiveRuntime.h"

#include <atomic>
#include <thread>

namespace titanium {
namespace host {
namespace internal {

namespace {

std::atomic<v8::Isolate*> gLiveIsolate{nullptr};
std::atomic<std::uint64_t> gLiveGeneration{0};
std::atomic<std::thread::id> gJsThread{};
// Generations handed out so far; Runtimes begin on one thread at a time.
std::uint64_t gGenerations = 0;

}  // namespace

LiveRuntime liveRuntime() {
  LiveRuntime runtime;
  runtime.generation = gLiveGeneration.load();
  runtime.isolate = gLiveIsolate.load();
  return runtime;
}

bool onJsThread() {
  return gLiveGeneration.load() != 0 && gJsThread.load() == std::this_thread::get_id();
}

std::uint64_t beginLiveRuntime(v8::Isolate* isolate) {
  const std::uint64_t generation = ++gGenerations;
  gLiveIsolate = isolate;
  gJsThread = std::this_thread::get_id();
  gLiveGeneration = generation;
  return generation;
}

void endLiveRuntime() {
  gLiveGeneration = 0;
  gLiveIsolate = nullptr;
  gJsThread = std::thread::id();
}

}  // namespace internal
}  // namespace host
}  // namespace titanium

// The V8 platform of the host: V8's default platform, with every task V8
// posts counted, so that the loop knows when V8 still has work of its own
// that a script waits for (a WebAssembly compilation on a worker thread, the
// task that settles its promise, an Atomics.waitAsync timeout) and is woken
// when a task is posted or finishes.
//
// What counts as pending: foreground tasks queued to run now, foreground
// tasks delayed as non-nestable (a script's own timeouts, such as
// Atomics.waitAsync's), and worker tasks that have not finished. Delayed
// tasks that V8 posts for itself as nestable (the memory reducer's, seconds
// ahead) run when due while the loop is alive, but keep nothing alive.
#pragma once

#include <v8-platform.h>

#include <memory>

namespace titanium {
namespace host {
namespace internal {

// Wraps V8's default platform with `workerThreads` workers.
std::unique_ptr<v8::Platform> newHostPlatform(int workerThreads);
// The default platform inside, which libplatform's functions require.
v8::Platform* innerPlatform(v8::Platform* hostPlatform);

struct PlatformWork {
  bool now = false;          // foreground tasks to run now
  bool keepsAlive = false;   // those, non-nestable delayed ones, unfinished worker tasks
  double nextDue = -1;       // seconds on the platform's clock; -1: nothing delayed
};
PlatformWork platformWork(v8::Platform* hostPlatform, v8::Isolate* isolate);

// True once after a task was posted, run, dropped or finished since the
// last call (notePlatformNews() says so too: a delayed task came due).
bool takePlatformNews();
void notePlatformNews();

// The isolate is about to go: its queued tasks are dropped.
void forgetIsolate(v8::Platform* hostPlatform, v8::Isolate* isolate);

}  // namespace internal
}  // namespace host
}  // namespace titanium

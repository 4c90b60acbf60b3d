// The calls to the installed RunObserver, one line at each place they are
// made; nothing when none is installed.
#pragma once

#include "titanium/host/RunObserver.h"

namespace titanium {
namespace host {
namespace internal {

extern RunObserver* gRunObserver;

inline void observeScheduled(const char* name, void* task, bool recurring) {
  if (gRunObserver != nullptr) gRunObserver->taskScheduled(name, task, recurring);
}
inline void observeStarted(void* task) {
  if (gRunObserver != nullptr) gRunObserver->taskStarted(task);
}
inline void observeFinished(void* task) {
  if (gRunObserver != nullptr) gRunObserver->taskFinished(task);
}
inline void observeCanceled(void* task) {
  if (gRunObserver != nullptr) gRunObserver->taskCanceled(task);
}
inline void observeUncaught(v8::Local<v8::Value> exception, v8::Local<v8::Message> message) {
  if (gRunObserver != nullptr) gRunObserver->uncaught(exception, message);
}

// The loop's catch around a callback, timer or microtask: verbose, so that
// V8's debugger counts what it catches as uncaught (and pauses on it with
// "pause on uncaught exceptions"), as it does for what reaches no catch at
// all in Node. V8 then also tells the isolate's message listener, which
// ignores it while one of these is alive: the loop reports it itself.
class LoopTryCatch : public v8::TryCatch {
 public:
  explicit LoopTryCatch(v8::Isolate* isolate) : v8::TryCatch(isolate) {
    SetVerbose(true);
    ++depth_;
  }
  ~LoopTryCatch() { --depth_; }
  static bool active() { return depth_ > 0; }

 private:
  static thread_local int depth_;
};

}  // namespace internal
}  // namespace host
}  // namespace titanium

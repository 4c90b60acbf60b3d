// The calls Java queued for the JavaScript thread (KrollFunction.callAsync
// from any thread), which the loop runs in the order they came.
//
// The queue knows nothing of what a call carries: a call is a QueuedCall
// that runs itself (the JNI side converts its arguments and calls the
// function) and releases its Java references when it goes. A call belongs to
// the runtime of one generation; once that runtime has ended, calls are
// refused and counted by the Java thread that sent them, and what was still
// queued when it ended is counted as dropped.
#pragma once

#include <jni.h>
#include <v8.h>

#include <cstdint>
#include <string>
#include <vector>

namespace titanium {
namespace host {
namespace internal {

class QueuedCall {
 public:
  explicit QueuedCall(const std::string* sender) : sender_(sender) {}
  virtual ~QueuedCall() = default;
  // Calls the function on the JavaScript thread, inside the loop's TryCatch.
  virtual void run(v8::Isolate* isolate, JNIEnv* env) = 0;
  // Releases what the call holds of Java; `this` is gone afterwards.
  virtual void release(JNIEnv* env) = 0;

  const std::string& sender() const { return *sender_; }

 private:
  friend class CallQueue;
  const std::string* sender_;  // the Java thread that queued it, kept for the process's life
  QueuedCall* next_ = nullptr;
};

// Process-wide: Java threads may queue while the process shuts down.
class CallQueue {
 public:
  // Calls of runtime `generation` are taken from now on (0: none).
  static void open(std::uint64_t generation);
  // The runtime has ended: later calls are refused; those still queued are
  // handed back to be released, and counted as dropped.
  static std::vector<QueuedCall*> close();

  // Queues `call` of runtime `generation`, from any thread, and wakes the
  // loop when the queue was empty (the loop takes every queued call at
  // once, so a call behind others needs no wake-up of its own). False when
  // that runtime has ended: the call is counted as refused and is the
  // caller's to release.
  static bool push(QueuedCall* call, std::uint64_t generation);
  // Every call queued so far, oldest first; what they queue comes later.
  static QueuedCall* takeAll();
  // Puts calls that did not run back in front of the queue.
  static void putBack(QueuedCall* calls);
  static QueuedCall* next(QueuedCall* call) { return call->next_; }

  static bool empty();
  // "  <n> queued by Java thread "<name>"" per sender of what waits now.
  static std::string describe();
  // The interned name of a Java thread.
  static const std::string* senderName(const std::string& name);

  struct Lost {
    std::string thread;
    long count;
    bool refused;
  };
  static std::vector<Lost> lost();
};

}  // namespace internal
}  // namespace host
}  // namespace titanium

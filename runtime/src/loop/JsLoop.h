// The JavaScript thread's libuv loop, one per Runtime, and what it runs: the
// timers, the calls Java queued, V8's tasks, each followed by its
// microtasks, with what they throw reported through the hooks.
//
// Its handles, and what each keeps alive while it is referenced:
//   timers       each timer that is set (Timers)
//   runnable_    an idle handle, started while queued calls or V8 tasks can
//                run now: the loop does not wait in poll meanwhile
//   wake_        the one async handle that other threads wake the loop
//                with (unreferenced: a wake-up brings work or news, it keeps
//                nothing alive by itself)
//   javaAlive_   referenced while non-daemon Java threads run (a Java
//                watcher tells when the last has ended)
//   v8Alive_     referenced while V8 has work pending: a task delayed as
//                non-nestable, a worker's task not yet finished
//   v8Timer_     when V8's next delayed task comes due (unreferenced)
//   everyPass_   a check handle for the runtime's housekeeping after a pass,
//                every few milliseconds at most (unreferenced)
// When libuv finds nothing referenced, run() asks once more, as Node asks
// before it exits, what libuv cannot know by itself: a Java thread started
// meanwhile, a call or a task posted from this very thread.
#pragma once

#include <jni.h>
#include <uv.h>
#include <v8.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace titanium {
namespace host {
namespace internal {

class Timers;

// "file:line" of where a message says it was thrown; "" when V8 knows none.
std::string whereThrown(v8::Isolate* isolate, v8::Local<v8::Message> message);

struct LoopHooks {
  // What a callback, timer, microtask or task threw; false stops the run.
  std::function<bool(v8::Local<v8::Value> exception, const std::string& where,
                     const char* source)>
      uncaught;
  std::function<bool()> afterTurn;
  std::function<void(const std::string&)> javaUncaught;
  std::function<void()> eachTurn;
};

class JsLoop {
 public:
  enum class End { kIdle, kStopped, kFailed };

  JsLoop(v8::Isolate* isolate, JNIEnv* env);
  ~JsLoop();
  JsLoop(const JsLoop&) = delete;
  JsLoop& operator=(const JsLoop&) = delete;

  // The live Runtime's loop; on the JavaScript thread.
  static JsLoop* current();

  Timers& timers() { return *timers_; }
  uv_loop_t* uv() { return &loop_; }
  v8::Isolate* isolate() const { return isolate_; }

  // Runs until nothing keeps the run alive, a hook says to stop (kFailed)
  // or the watchdog asks for a stop (kStopped).
  End run(const LoopHooks& hooks);
  // One pass that does not wait, with what is thrown reported through
  // `hooks`; returns how many queued calls ran.
  int runOnce(const LoopHooks& hooks);

  // Runs `work` after passes of the loop, every few milliseconds at most,
  // and after each runOnce() (handing back what Java let go of).
  void everyPass(std::function<void()> work) { everyPassWork_ = std::move(work); }

  // There is work to run now (on the JavaScript thread).
  void markRunnable();
  // Ends a running pass after the callback that runs (kFailed or kStopped).
  bool stopping() const { return end_ != End::kIdle; }
  // Before a callback, timer or task starts: false when the run is to stop
  // (a stop asked for from outside is seen here first).
  bool mayRun();

  // After a callback, timer or task ran inside `tryCatch`: its microtasks,
  // then what it threw, reported. False when the run is to stop.
  bool finish(v8::TryCatch& tryCatch, const char* source);
  // An exception V8 reported itself (no TryCatch of ours around it), or
  // one a microtask threw: reported at the next pass.
  void keepReported(v8::Local<v8::Value> exception, const std::string& where,
                    const char* source);

  // What keeps the run alive now, a line each.
  std::string describe();

 private:
  static void onWake(uv_async_t* handle);
  static void onRunnable(uv_idle_t* handle);
  static void onV8Timer(uv_timer_t* handle);
  static void onEveryPass(uv_check_t* handle);
  void drain();
  bool runQueuedCalls();
  bool runV8Tasks();
  void refreshJavaThreads();
  // True when V8 has tasks to run now.
  bool refreshV8Work();
  bool reportKept();
  bool stillAlive();
  void end(End end);

  struct Kept {
    v8::Global<v8::Value> exception;
    std::string where;
    const char* source;
  };

  v8::Isolate* isolate_;
  JNIEnv* env_;
  uv_loop_t loop_;
  uv_async_t wake_;
  uv_idle_t runnable_;
  uv_async_t javaAlive_;
  uv_async_t v8Alive_;
  uv_timer_t v8Timer_;
  uv_check_t everyPass_;
  std::function<void()> everyPassWork_;
  std::uint64_t lastEveryPass_ = 0;
  std::unique_ptr<Timers> timers_;
  const LoopHooks* hooks_ = nullptr;
  End end_ = End::kIdle;
  bool javaWatched_ = false;
  bool v8Referenced_ = false;
  int callsRan_ = 0;
  std::vector<Kept> kept_;
};

}  // namespace internal
}  // namespace host
}  // namespace titanium

// The JavaScript thread's event loop, on libuv as Node's is: after the
// script, a run goes on for as long as something can still call into it,
// and then ends by itself.
//
// What keeps a run alive, each as a referenced libuv handle: a timer that is
// set; a call Java queued (KrollFunction.callAsync); V8's own pending work (a
// WebAssembly compilation, the task that settles its promise, an
// Atomics.waitAsync); a Java thread the app or the module started that is
// alive and not a daemon, as the JVM itself stays alive for one. While
// nothing is due the loop sleeps in libuv's poll until a call is queued, a
// timer or a task comes due, a Java thread ends or a stop is asked for.
// Microtasks run after each callback, timer and task.
//
// What ends a run that does not end by itself: --timeout and SIGINT/SIGTERM,
// watched on a thread of their own, which interrupts JavaScript that does
// not return (V8's TerminateExecution) and wakes whatever the JavaScript
// thread waits in.
#pragma once

#include <v8.h>

#include <functional>
#include <string>
#include <vector>

#include "titanium/Export.h"
#include "titanium/host/Runtime.h"

namespace titanium {
namespace host {

// An exception nobody caught: thrown by a callback Java queued, a timer's
// function, a microtask or a task of V8's (a FinalizationRegistry's cleanup).
struct Uncaught {
  v8::Local<v8::Value> exception;
  std::string where;   // "file:line" where it was thrown; "" when V8 knows none
  const char* source;  // "callback", "timer", "microtask" or "task"
};

struct LoopSettings {
  // Told each uncaught exception; false ends the run (LoopEnd::kFailed).
  std::function<bool(const Uncaught&)> uncaught;
  // Called after each callback, timer and task with its microtasks; false
  // ends the run (LoopEnd::kFailed), e.g. on a promise rejected with no
  // handler.
  std::function<bool()> afterTurn;
  // Told each exception a Java thread left uncaught ("Java thread "name":
  // <stack trace>"), as it is found. The run goes on.
  std::function<void(const std::string&)> javaUncaught;
  // Called on the JavaScript thread whenever the loop is woken: for work of
  // the host's own that wakes the loop with wake() (a debugger's messages).
  std::function<void()> eachTurn;
};

enum class LoopEnd {
  kIdle,       // nothing keeps the run alive any more
  kFailed,     // a setting's hook said to stop
  kTimedOut,   // the run lasted the time limitRun() gave it
  kSignalled,  // SIGINT or SIGTERM
};

struct LoopOutcome {
  LoopEnd end = LoopEnd::kIdle;
  int signal = 0;  // kSignalled: which
  // kTimedOut, kSignalled: what was keeping the run alive, a line each.
  std::string keptAlive;
};

// A callback that never ran, by the Java thread that sent it: `refused` when
// it reached a runtime that had ended, otherwise it was still queued when the
// runtime ended.
struct LostCallbacks {
  std::string thread;
  long count = 0;
  bool refused = false;
};

class TITANIUM_RUNTIME_API EventLoop {
 public:
  // Runs `runtime`'s loop until it ends; on the runtime's JavaScript thread.
  static LoopOutcome run(Runtime& runtime, const LoopSettings& settings);

  // Watches for SIGINT and SIGTERM from now on, on a thread of its own
  // (once per process): the first ends the run (JavaScript that does not
  // return is interrupted), a second SIGINT, or any signal once the run is
  // over, ends the process at once with 128 + the signal. When the
  // JavaScript thread does not come back to the loop within `graceSeconds`
  // of a stop (it is inside a Java call that does not return),
  // `abandoned(status)` is called on the watching thread; it must end the
  // process. The JVM must not handle the signals itself (-Xrs). False with
  // the reason when the thread cannot be made.
  static bool handleSignals(double graceSeconds, void (*abandoned)(int status),
                            std::string* error);
  // The run ends as timed out once `seconds` have passed from now.
  static void limitRun(double seconds);
  // True once a stop (a signal, the time limit) was asked for; `outcome`
  // then tells it, with what kept the run alive (the JavaScript that was
  // interrupted among it). For a host that runs JavaScript outside run()
  // (the script itself).
  static bool stopped(Runtime& runtime, LoopOutcome* outcome);
  // Called on the watching thread when a stop is asked for, to wake what
  // the JavaScript thread may wait in besides the loop (a debugger's pause).
  // Hooks run under a lock and must only wake what waits.
  static int onStop(std::function<void()> hook);
  static void removeStopHook(int id);
  // The run is over and the process shuts down: a signal ends it at once.
  static void runOver();

  // Has a loop that sleeps run a turn (see LoopSettings::eachTurn). Safe
  // from any thread.
  static void wake();

  // Interrupts the Java threads that keep a run alive and waits up to
  // `millis` for them to end; true when none is left.
  static bool endJavaThreads(long millis);
  // The exceptions Java threads left uncaught that no loop reported yet.
  static std::vector<std::string> takeJavaUncaught();
  // Callbacks that never ran, since the process started. Readable after
  // Process::shutdown too.
  static std::vector<LostCallbacks> lostCallbacks();
};

}  // namespace host
}  // namespace titanium

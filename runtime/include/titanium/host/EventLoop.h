// The JavaScript thread's event loop: after the script, a run goes on for as
// long as something can still call into it, and then ends by itself.
//
// What keeps a run alive: a timer that is set; a call Java queued
// (KrollFunction.callAsync); V8's own pending work (a WebAssembly compilation,
// the task that settles its promise, an Atomics.waitAsync timeout); a Java
// thread the app or the module started that is alive and not a daemon, as
// the JVM itself stays alive for one. While nothing is due the loop sleeps
// without using the CPU until a call is queued, a timer or a task comes due,
// a Java thread ends or a signal comes. Microtasks run after each callback,
// timer and task.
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
// function or a task of V8's (a FinalizationRegistry's cleanup).
struct Uncaught {
  v8::Local<v8::Value> exception;
  std::string where;   // "file:line" where it was thrown; "" when V8 knows none
  const char* source;  // "callback", "timer" or "task"
};

struct LoopSettings {
  // The run ends as timed out once it has lasted this long; 0: no limit.
  double timeoutSeconds = 0;
  // Told each uncaught exception; false ends the run (LoopEnd::kFailed).
  std::function<bool(const Uncaught&)> uncaught;
  // Called after each turn; false ends the run (LoopEnd::kFailed), e.g. on a
  // promise rejected with no handler.
  std::function<bool()> afterTurn;
  // Told each exception a Java thread left uncaught ("Java thread "name":
  // <stack trace>"), as it is found. The run goes on.
  std::function<void(const std::string&)> javaUncaught;
  // Called at the start of each turn, on the JavaScript thread: for work of
  // the host's own that wakes the loop with wake() (a debugger's messages).
  std::function<void()> eachTurn;
};

enum class LoopEnd {
  kIdle,       // nothing keeps the run alive any more
  kFailed,     // a setting's hook said to stop
  kTimedOut,   // timeoutSeconds passed
  kSignalled,  // interrupt() was called (SIGINT, SIGTERM)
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

  // Ends a running loop at its next turn. Safe in a signal handler.
  static void interrupt(int signal);
  // Has a loop that sleeps run a turn (see LoopSettings::eachTurn). Safe
  // from any thread and in a signal handler.
  static void wake();
  // SIGINT and SIGTERM end the loop at its next turn; a second SIGINT ends
  // the process at once with status 130. The JVM must not handle them
  // itself (-Xrs).
  static void handleSignals();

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

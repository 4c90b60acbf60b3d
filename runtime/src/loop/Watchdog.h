// The bounds of a run, watched on a thread of their own so that they hold
// whatever the JavaScript thread does: SIGINT, SIGTERM and the time limit.
// A stop interrupts JavaScript that is running (its stack is kept for the
// report, then V8 terminates it), runs the stop hooks (a debugger's waits
// wake) and wakes the loop; the JavaScript thread then acknowledges it and
// ends the run.
#pragma once

#include <v8.h>

#include <functional>
#include <string>

namespace titanium {
namespace host {
namespace internal {

constexpr int kStopTimedOut = -1;

class Watchdog {
 public:
  static bool start(double graceSeconds, void (*abandoned)(int status), std::string* error);
  static void limit(double seconds);
  // The isolate a stop interrupts; nullptr before it is disposed.
  static void watch(v8::Isolate* isolate);
  // 0, SIGINT, SIGTERM or kStopTimedOut.
  static int requested();
  // On the JavaScript thread: the stop is seen. Interrupts still pending do
  // nothing, and JavaScript may run again (the run's ending needs it).
  static void acknowledge(v8::Isolate* isolate);
  // Where the stop interrupted JavaScript, a line per frame; "" when it
  // found none running.
  static std::string interruptedAt();
  // Hooks run on the watching thread at a stop, under a lock: they must
  // only wake what waits.
  static int addHook(std::function<void()> hook);
  static void removeHook(int id);
  static void runOver();
};

}  // namespace internal
}  // namespace host
}  // namespace titanium

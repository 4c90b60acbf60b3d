// What the JavaScript thread's loop sleeps on while it has nothing to do, and
// what wakes it: a call Java queued, a task V8 posted or finished, a Java
// thread that ended, a signal.
#pragma once

namespace titanium {
namespace host {
namespace internal {

// Makes the pipe the loop sleeps on; false when the system has none to give.
bool openWakeup();
// Wakes the loop, or has its next wait return at once. Safe in a signal
// handler and from any thread.
void wakeLoop();
// Sleeps until woken or `timeoutMs` passed (-1: no limit), then takes every
// wake-up given so far.
void waitForWake(int timeoutMs);

}  // namespace internal
}  // namespace host
}  // namespace titanium

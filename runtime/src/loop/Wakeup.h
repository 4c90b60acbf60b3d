// What wakes the JavaScript thread's loop: a call Java queued, a task V8
// posted or finished, a Java thread that ended or left an exception
// uncaught, a debugger's message, a stop the watchdog asks for.
#pragma once

namespace titanium {
namespace host {
namespace internal {

// From another thread: one coalescing uv_async_send to the live loop. On
// the JavaScript thread itself: the loop is awake, and only notes that it
// has work before it next waits. Nothing happens when no loop lives.
void wakeLoop();

}  // namespace internal
}  // namespace host
}  // namespace titanium

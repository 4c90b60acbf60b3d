// ti-host --inspect: the V8 inspector attached to the runtime's context and
// served over the Chrome DevTools Protocol (InspectorServer). Set up only
// when an --inspect option is given. It talks to the run through the event
// loop's interface: what a client sends is dispatched on the JavaScript
// thread at the loop's next turn, or at once while a script runs (an
// interrupt) or while the debugger holds the script paused. It follows the
// run as its RunObserver (titanium/host/RunObserver.h): timers and callbacks
// handed to Java become V8's async tasks, and what nobody caught is told to
// the debugger as Node tells it.
#pragma once

#include <memory>
#include <string>

#include "titanium/host/Runtime.h"

namespace tihost {
namespace inspector {

struct InspectOptions {
  std::string host = "127.0.0.1";
  int port = 9229;
  bool breakOnStart = false;  // --inspect-brk
  bool waitForDebugger = false;  // --inspect-wait, --inspect-brk
};

class Inspector {
 public:
  // Attaches the inspector to `runtime` and starts listening; prints where
  // to connect. Null with one sentence in `error`.
  static std::unique_ptr<Inspector> start(titanium::host::Runtime& runtime,
                                          const InspectOptions& options,
                                          const std::string& scriptPath, std::string* error);
  virtual ~Inspector() = default;

  // Right before the app script: waits for a debugger to attach and say it
  // may run (--inspect-wait, --inspect-brk), and has it pause on the app
  // script's first statement (--inspect-brk).
  virtual void beforeScript() = 0;
  // The script threw and nobody caught it: told to the debugger as Node
  // tells it (Runtime.exceptionThrown), before ti-host reports it.
  virtual void scriptThrew(v8::Local<v8::Value> exception, v8::Local<v8::Message> message) = 0;
  // Dispatches what the clients sent since; each turn of the loop.
  virtual void dispatchPending() = 0;
  // The run is over: with a debugger attached, waits for it to disconnect,
  // as Node does. Then the session ends and nothing listens any more.
  virtual void finish() = 0;
};

}  // namespace inspector
}  // namespace tihost

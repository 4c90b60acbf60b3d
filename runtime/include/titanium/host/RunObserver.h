// What a debugger follows of a run (ti-host --inspect installs one): where
// work is handed on to run later and where it runs, so that a stack trace
// in it reaches back to where it was handed on (a timer to where it was
// set, a callback Java queued to where the function was handed to Java);
// and each exception the run reports as nobody's. Called on the JavaScript
// thread only, while one is installed.
#pragma once

#include <v8.h>

#include "titanium/Export.h"

namespace titanium {
namespace host {

class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // `task` stands for one piece of work from here until it is cancelled,
  // or, when not `recurring`, until it has run once.
  virtual void taskScheduled(const char* name, void* task, bool recurring) = 0;
  virtual void taskStarted(void* task) = 0;
  virtual void taskFinished(void* task) = 0;
  virtual void taskCanceled(void* task) = 0;
  // An exception nobody caught (a timer's, a queued callback's, a
  // microtask's, a promise's rejection without a handler), as the run is
  // about to report it; `message` is empty where none was kept.
  virtual void uncaught(v8::Local<v8::Value> exception, v8::Local<v8::Message> message) = 0;
};

// Installs `observer` (null: none) for the runtime that runs now and later.
TITANIUM_RUNTIME_API void setRunObserver(RunObserver* observer);

}  // namespace host
}  // namespace titanium

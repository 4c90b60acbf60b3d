// A turn of the Runtime's event loop: V8's own tasks, then the calls Java
// queued for the JavaScript thread.

#include <libplatform/libplatform.h>

#include "jni/KrollFunctions.h"
#include "lifetime/RuntimeState.h"

namespace titanium {
namespace host {

int Runtime::runPendingTasks() {
  v8::Isolate* isolate = state_->isolate;
  while (v8::platform::PumpMessageLoop(Process::platform(), isolate)) {
  }
  const int ran = internal::runQueuedCalls(isolate, state_->env);
  internal::releaseCollectedFunctions();
  return ran;
}

}  // namespace host
}  // namespace titanium

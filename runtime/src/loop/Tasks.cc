// One turn of the Runtime's loop that does not wait: V8's own tasks, the
// timers that are due, then the calls Java queued for the JavaScript thread.

#include <libplatform/libplatform.h>

#include "jni/KrollFunctions.h"
#include "lifetime/RuntimeState.h"
#include "loop/HostPlatform.h"
#include "titanium/V8Util.h"

namespace titanium {
namespace host {

int Runtime::runPendingTasks() {
  v8::Isolate* isolate = state_->isolate;
  v8::Platform* platform = internal::innerPlatform(Process::platform());
  while (v8::platform::PumpMessageLoop(platform, isolate)) {
  }
  isolate->PerformMicrotaskCheckpoint();
  state_->timers.runDue(isolate, state_->timers.now(), [isolate](const v8::TryCatch& caught) {
    V8Util::fatalException(isolate, const_cast<v8::TryCatch&>(caught));
    return true;
  });
  const int ran = internal::runQueuedCalls(isolate, state_->env);
  internal::releaseCollectedFunctions(state_->env);
  return ran;
}

}  // namespace host
}  // namespace titanium

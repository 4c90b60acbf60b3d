// The public face of the JavaScript thread's loop (JsLoop) and of the
// watchdog that bounds a run.

#include "titanium/host/EventLoop.h"

#include <csignal>

#include "base/RuntimeState.h"
#include "loop/CallQueue.h"
#include "loop/JavaThreads.h"
#include "loop/JsLoop.h"
#include "loop/Wakeup.h"
#include "loop/Watchdog.h"
#include "titanium/JNIUtil.h"

namespace titanium {
namespace host {

namespace {

// Turns the watchdog's stop reason into the outcome run() and stopped() give back. kStopTimedOut
// becomes kTimedOut with signal 0; another reason is passed on as the signal number, so 2 gives
// kSignalled with signal 2. The text in keptAlive begins with the interrupted JavaScript, if there
// was some, followed by what the loop was still waiting for.
LoopOutcome stopOutcome(internal::JsLoop& loop) {
  LoopOutcome outcome;
  const int reason = internal::Watchdog::requested();
  outcome.end = reason == internal::kStopTimedOut ? LoopEnd::kTimedOut : LoopEnd::kSignalled;
  outcome.signal = reason == internal::kStopTimedOut ? 0 : reason;
  const std::string interrupted = internal::Watchdog::interruptedAt();
  if (!interrupted.empty()) outcome.keptAlive = "  JavaScript that did not return\n" + interrupted;
  outcome.keptAlive += loop.describe();
  return outcome;
}

}  // namespace

LoopOutcome EventLoop::run(Runtime& runtime, const LoopSettings& settings) {
  Runtime::State& state = *runtime.state_;
  internal::LoopHooks hooks;
  if (settings.uncaught) {
    // Captures settings by reference, which holds because JsLoop::run() drops its pointer to the
    // hooks before it returns.
    hooks.uncaught = [&settings](v8::Local<v8::Value> exception, const std::string& where,
                                 const char* source) {
      return settings.uncaught(Uncaught{exception, where, source});
    };
  }
  hooks.afterTurn = settings.afterTurn;
  hooks.javaUncaught = settings.javaUncaught;
  hooks.eachTurn = settings.eachTurn;
  LoopOutcome outcome;
  // On kIdle the outcome stays as constructed; the other two ends overwrite it.
  switch (state.loop->run(hooks)) {
    case internal::JsLoop::End::kIdle:
      break;
    case internal::JsLoop::End::kFailed:
      outcome.end = LoopEnd::kFailed;
      break;
    case internal::JsLoop::End::kStopped:
      // stopOutcome() reads requested() after this call, so acknowledge() has to leave the reason
      // readable.
      internal::Watchdog::acknowledge(state.isolate);
      outcome = stopOutcome(*state.loop);
      break;
  }
  return outcome;
}

bool EventLoop::handleSignals(double graceSeconds, void (*abandoned)(int status),
                              std::string* error) {
  return internal::Watchdog::start(graceSeconds, abandoned, error);
}

void EventLoop::limitRun(double seconds) { internal::Watchdog::limit(seconds); }

// For a stop noticed outside run(). When none was requested, *outcome is left untouched.
bool EventLoop::stopped(Runtime& runtime, LoopOutcome* outcome) {
  if (internal::Watchdog::requested() == 0) return false;
  internal::Watchdog::acknowledge(runtime.state_->isolate);
  *outcome = stopOutcome(*runtime.state_->loop);
  return true;
}

int EventLoop::onStop(std::function<void()> hook) {
  return internal::Watchdog::addHook(std::move(hook));
}

void EventLoop::removeStopHook(int id) { internal::Watchdog::removeHook(id); }

void EventLoop::runOver() { internal::Watchdog::runOver(); }

void EventLoop::wake() { internal::wakeLoop(); }

bool EventLoop::endJavaThreads(long millis) {
  JNIEnv* env = JNIUtil::getJNIEnv();
  // Without a JNIEnv there is nothing to interrupt, which counts as ended.
  return env == nullptr || internal::interruptJavaThreads(env, millis);
}

std::vector<std::string> EventLoop::takeJavaUncaught() {
  JNIEnv* env = JNIUtil::getJNIEnv();
  if (env == nullptr) return {};
  return internal::takeJavaUncaught(env);
}

std::vector<LostCallbacks> EventLoop::lostCallbacks() {
  std::vector<LostCallbacks> lost;
  // Copies the queue's internal records into the public type, so that callers need not see
  // CallQueue.
  for (const internal::CallQueue::Lost& calls : internal::CallQueue::lost()) {
    lost.push_back({calls.thread, calls.count, calls.refused});
  }
  return lost;
}

}  // namespace host
}  // namespace titanium

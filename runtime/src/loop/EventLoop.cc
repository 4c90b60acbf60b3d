// The JavaScript thread's loop. A turn: V8's tasks (each followed by its
// microtasks), the timers that are due, the calls Java queued, the release
// of functions Java let go of. Then, when nothing is runnable, the loop asks
// what still keeps the run alive, in the order of what is cheapest to ask,
// and sleeps until the next timer or delayed task is due or it is woken.

#include "titanium/host/EventLoop.h"

#include <libplatform/libplatform.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <limits>

#include "jni/KrollFunctions.h"
#include "lifetime/RuntimeState.h"
#include "loop/HostPlatform.h"
#include "loop/JavaThreads.h"
#include "loop/Wakeup.h"
#include "titanium/JNIUtil.h"

namespace titanium {
namespace host {

namespace {

std::atomic<int> gSignal{0};

void onSignal(int signal) {
  // A second Ctrl-C does not wait for the next turn.
  if (signal == SIGINT && gSignal.load() != 0) ::_exit(128 + SIGINT);
  gSignal.store(signal);
  internal::wakeLoop();
}

std::string whereOf(v8::Isolate* isolate, v8::Local<v8::Message> message) {
  if (message.IsEmpty()) return std::string();
  v8::String::Utf8Value file(isolate, message->GetScriptResourceName());
  const int line = message->GetLineNumber(isolate->GetCurrentContext()).FromMaybe(0);
  if (*file == nullptr || line <= 0) return std::string();
  return std::string(*file) + ":" + std::to_string(line);
}

class Turns {
 public:
  Turns(Runtime::State& state, const LoopSettings& settings)
      : state_(state), settings_(settings), isolate_(state.isolate) {}

  // False when a hook said to stop.
  bool turn() {
    if (settings_.eachTurn) settings_.eachTurn();
    if (!runPlatformTasks()) return false;
    const double now = internal::Timers::now();
    if (!state_.timers.runDue(isolate_, now, [this](const v8::TryCatch& caught) {
          return report(caught, "timer");
        })) {
      return false;
    }
    bool goOn = true;
    internal::runQueuedCalls(isolate_, state_.env, [this, &goOn](const v8::TryCatch& caught) {
      goOn = report(caught, "callback");
      return goOn;
    });
    if (!goOn) return false;
    internal::releaseCollectedFunctions(state_.env);
    reportJavaUncaught();
    return !settings_.afterTurn || settings_.afterTurn();
  }

  // What keeps the run alive; true with `*wakeAt` (ms on the timers' clock,
  // infinity for none) when the loop must wait for it rather than run again.
  bool alive(double* wakeAt, bool* runnable) {
    *runnable = internal::hasQueuedCalls();
    *wakeAt = std::numeric_limits<double>::infinity();
    bool alive = *runnable;
    if (state_.timers.pending()) {
      alive = true;
      *wakeAt = state_.timers.nextDue();
    }
    v8::Platform* platform = Process::platform();
    const internal::PlatformWork work = internal::platformWork(platform, isolate_);
    if (work.nextDue >= 0) {
      // The platform's clock is in seconds, and not the timers' clock.
      const double in = (work.nextDue - platform->MonotonicallyIncreasingTime()) * 1000;
      *wakeAt = std::min(*wakeAt, internal::Timers::now() + std::max(0.0, in));
    }
    if (work.pending) alive = true;
    if (!alive) alive = internal::watchJavaThreads(state_.env);
    return alive;
  }

  std::string keptAlive() {
    std::string text = state_.timers.describe(isolate_, internal::Timers::now());
    text += internal::describeQueuedCalls();
    const internal::PlatformWork work = internal::platformWork(Process::platform(), isolate_);
    if (work.pending) text += "  V8's own pending work (a compilation, a task)\n";
    text += internal::describeJavaThreads(state_.env);
    return text;
  }

 private:
  bool runPlatformTasks() {
    v8::Platform* platform = internal::innerPlatform(Process::platform());
    while (v8::platform::PumpMessageLoop(platform, isolate_)) {
      isolate_->PerformMicrotaskCheckpoint();
      if (!reportReported()) return false;
    }
    isolate_->PerformMicrotaskCheckpoint();
    return reportReported();
  }

  bool report(const v8::TryCatch& caught, const char* source) {
    if (!settings_.uncaught) return true;
    v8::HandleScope scope(isolate_);
    Uncaught uncaught{caught.Exception(), whereOf(isolate_, caught.Message()), source};
    if (uncaught.exception.IsEmpty()) uncaught.exception = v8::Undefined(isolate_);
    return settings_.uncaught(uncaught);
  }

  // What V8 reported itself while its tasks ran.
  bool reportReported() {
    while (!state_.reported.empty()) {
      v8::HandleScope scope(isolate_);
      Runtime::State::Reported reported = std::move(state_.reported.front());
      state_.reported.erase(state_.reported.begin());
      if (!settings_.uncaught) continue;
      Uncaught uncaught{reported.exception.Get(isolate_), reported.where, "task"};
      if (!settings_.uncaught(uncaught)) return false;
    }
    return true;
  }

  void reportJavaUncaught() {
    if (!settings_.javaUncaught) return;
    for (const std::string& report : internal::takeJavaUncaught(state_.env)) {
      settings_.javaUncaught(report);
    }
  }

  Runtime::State& state_;
  const LoopSettings& settings_;
  v8::Isolate* isolate_;
};

}  // namespace

LoopOutcome EventLoop::run(Runtime& runtime, const LoopSettings& settings) {
  Runtime::State& state = *runtime.state_;
  Turns turns(state, settings);
  const double deadline = settings.timeoutSeconds > 0
                              ? internal::Timers::now() + settings.timeoutSeconds * 1000
                              : std::numeric_limits<double>::infinity();
  LoopOutcome outcome;
  while (true) {
    if (const int signal = gSignal.load()) {
      outcome.end = LoopEnd::kSignalled;
      outcome.signal = signal;
      outcome.keptAlive = turns.keptAlive();
      return outcome;
    }
    if (!turns.turn()) {
      outcome.end = LoopEnd::kFailed;
      return outcome;
    }
    double wakeAt = 0;
    bool runnable = false;
    if (!turns.alive(&wakeAt, &runnable)) return outcome;  // kIdle
    const double now = internal::Timers::now();
    if (now >= deadline) {
      outcome.end = LoopEnd::kTimedOut;
      outcome.keptAlive = turns.keptAlive();
      return outcome;
    }
    if (runnable || gSignal.load() != 0) continue;
    wakeAt = std::min(wakeAt, deadline);
    int timeoutMs = -1;
    if (std::isfinite(wakeAt)) {
      const double wait = std::ceil(wakeAt - now);
      timeoutMs = wait <= 0 ? 0 : wait > 2147483647.0 ? 2147483647 : static_cast<int>(wait);
    }
    if (timeoutMs != 0) internal::waitForWake(timeoutMs);
  }
}

void EventLoop::interrupt(int signal) {
  gSignal.store(signal);
  internal::wakeLoop();
}

void EventLoop::wake() { internal::wakeLoop(); }

void EventLoop::handleSignals() {
  struct sigaction action = {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool EventLoop::endJavaThreads(long millis) {
  JNIEnv* env = JNIUtil::getJNIEnv();
  return env == nullptr || internal::interruptJavaThreads(env, millis);
}

std::vector<std::string> EventLoop::takeJavaUncaught() {
  JNIEnv* env = JNIUtil::getJNIEnv();
  if (env == nullptr) return {};
  return internal::takeJavaUncaught(env);
}

std::vector<LostCallbacks> EventLoop::lostCallbacks() {
  std::vector<LostCallbacks> lost;
  for (const internal::LostCalls& calls : internal::lostCalls()) {
    lost.push_back({calls.thread, calls.count, calls.refused});
  }
  return lost;
}

}  // namespace host
}  // namespace titanium

#include "loop/Watchdog.h"

#include <uv.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "loop/Wakeup.h"

namespace titanium {
namespace host {
namespace internal {

namespace {

struct State {
  std::mutex mutex;  // guards isolate, hooks and limitMs
  v8::Isolate* isolate = nullptr;
  std::vector<std::pair<int, std::function<void()>>> hooks;
  int lastHook = 0;
  std::atomic<bool> started{false};
  double limitMs = 0;  // asked for; the watching thread starts the timer
  std::atomic<int> requested{0};
  std::atomic<bool> acknowledged{false};
  std::atomic<bool> over{false};
  double graceMs = 0;
  void (*abandoned)(int status) = nullptr;
  uv_loop_t loop;
  uv_signal_t interrupt, terminate;
  uv_timer_t limit, grace, interruptSoon;
  uv_async_t control;
  // Written and read on the JavaScript thread only.
  std::string interruptedAt;
};

State& state() {
  static State* instance = new State;  // the watching thread runs until the process ends
  return *instance;
}

int statusOf(int reason) { return reason == kStopTimedOut ? 124 : 128 + reason; }

// How long the JavaScript thread has to see a stop by itself (it is in the
// loop, or in a callback that returns) before JavaScript that runs is
// interrupted: a callback that happens to run at the moment of the stop is
// not what kept the run alive.
constexpr std::uint64_t kSeeItMs = 100;

// On the JavaScript thread, inside the JavaScript that was running.
void onInterrupt(v8::Isolate* isolate, void*) {
  State& s = state();
  if (s.acknowledged.load()) return;  // the loop saw the stop first
  v8::HandleScope scope(isolate);
  v8::Local<v8::StackTrace> trace = v8::StackTrace::CurrentStackTrace(isolate, 10);
  std::string text;
  for (int i = 0; i < trace->GetFrameCount(); ++i) {
    v8::Local<v8::StackFrame> frame = trace->GetFrame(isolate, i);
    v8::String::Utf8Value function(isolate, frame->GetFunctionName());
    v8::String::Utf8Value script(isolate, frame->GetScriptNameOrSourceURL());
    std::string where = (*script != nullptr ? *script : "<anonymous>") + std::string(":") +
                        std::to_string(frame->GetLineNumber()) + ":" +
                        std::to_string(frame->GetColumn());
    text += "      at ";
    text += *function != nullptr && function.length() > 0
                ? std::string(*function) + " (" + where + ")"
                : where;
    text += "\n";
  }
  s.interruptedAt = text;
  isolate->TerminateExecution();
}

void stop(int reason) {
  State& s = state();
  // The time limit is the run's; once the run is over it ends nothing.
  if (reason == kStopTimedOut && s.over.load()) return;
  if (s.over.load() || (reason != kStopTimedOut && s.requested.load() != 0)) {
    // Once the run is over, or at a second signal, nothing is waited for.
    std::fflush(nullptr);
    ::_exit(statusOf(reason));
  }
  int none = 0;
  if (!s.requested.compare_exchange_strong(none, reason)) return;
  {
    // The hooks run under the lock, so that none runs once it is removed.
    std::lock_guard<std::mutex> lock(s.mutex);
    for (const auto& hook : s.hooks) hook.second();
  }
  wakeLoop();
  uv_timer_start(&s.interruptSoon, [](uv_timer_t*) {
    State& s = state();
    if (s.acknowledged.load()) return;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.isolate != nullptr) s.isolate->RequestInterrupt(onInterrupt, nullptr);
  }, kSeeItMs, 0);
  if (s.graceMs > 0) {
    uv_timer_start(&s.grace, [](uv_timer_t*) {
      State& s = state();
      if (s.acknowledged.load() || s.over.load()) return;
      if (s.abandoned != nullptr) s.abandoned(statusOf(s.requested.load()));
      std::fflush(nullptr);
      ::_exit(statusOf(s.requested.load()));
    }, static_cast<std::uint64_t>(s.graceMs), 0);
  }
}

void onSignal(uv_signal_t*, int signal) { stop(signal); }

void onControl(uv_async_t*) {
  State& s = state();
  double limitMs;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    limitMs = s.limitMs;
  }
  if (s.over.load()) {
    uv_timer_stop(&s.limit);
  } else if (limitMs > 0) {
    uv_timer_start(&s.limit, [](uv_timer_t*) { stop(kStopTimedOut); },
                   static_cast<std::uint64_t>(std::ceil(limitMs)), 0);
  }
}

}  // namespace

bool Watchdog::start(double graceSeconds, void (*abandoned)(int status), std::string* error) {
  State& s = state();
  if (s.started.load()) return true;
  s.graceMs = graceSeconds * 1000;
  s.abandoned = abandoned;
  int failed = uv_loop_init(&s.loop);
  if (failed == 0) failed = uv_signal_init(&s.loop, &s.interrupt);
  if (failed == 0) failed = uv_signal_init(&s.loop, &s.terminate);
  if (failed == 0) failed = uv_timer_init(&s.loop, &s.limit);
  if (failed == 0) failed = uv_timer_init(&s.loop, &s.grace);
  if (failed == 0) failed = uv_timer_init(&s.loop, &s.interruptSoon);
  if (failed == 0) failed = uv_async_init(&s.loop, &s.control, onControl);
  if (failed == 0) failed = uv_signal_start(&s.interrupt, onSignal, SIGINT);
  if (failed == 0) failed = uv_signal_start(&s.terminate, onSignal, SIGTERM);
  if (failed != 0) {
    *error = std::string("SIGINT and SIGTERM cannot be watched: ") + uv_strerror(failed);
    return false;
  }
  try {
    // Runs for the process's life: the async handle keeps its loop alive.
    std::thread([] { uv_run(&state().loop, UV_RUN_DEFAULT); }).detach();
  } catch (const std::system_error& e) {
    *error = std::string("the thread that watches for signals cannot be made: ") + e.what();
    return false;
  }
  s.started.store(true);
  return true;
}

void Watchdog::limit(double seconds) {
  State& s = state();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.limitMs = seconds * 1000;
  }
  if (s.started.load()) uv_async_send(&s.control);
}

void Watchdog::watch(v8::Isolate* isolate) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.isolate = isolate;
}

int Watchdog::requested() { return state().requested.load(); }

void Watchdog::acknowledge(v8::Isolate* isolate) {
  state().acknowledged.store(true);
  if (isolate != nullptr) isolate->CancelTerminateExecution();
}

std::string Watchdog::interruptedAt() { return state().interruptedAt; }

int Watchdog::addHook(std::function<void()> hook) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.hooks.emplace_back(++s.lastHook, std::move(hook));
  return s.lastHook;
}

void Watchdog::removeHook(int id) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (auto at = s.hooks.begin(); at != s.hooks.end(); ++at) {
    if (at->first == id) {
      s.hooks.erase(at);
      return;
    }
  }
}

void Watchdog::runOver() {
  State& s = state();
  s.over.store(true);
  if (s.started.load()) uv_async_send(&s.control);
}

}  // namespace internal
}  // namespace host
}  // namespace titanium

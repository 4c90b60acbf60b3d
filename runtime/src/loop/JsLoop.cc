#include "loop/JsLoop.h"

#include <libplatform/libplatform.h>

#include <cmath>
#include <mutex>
#include <utility>

#include "base/LiveRuntime.h"
#include "loop/CallQueue.h"
#include "loop/HostPlatform.h"
#include "loop/JavaThreads.h"
#include "loop/Observed.h"
#include "loop/Timers.h"
#include "loop/Wakeup.h"
#include "loop/Watchdog.h"
#include "titanium/host/Runtime.h"

namespace titanium {
namespace host {
namespace internal {

namespace {

// The live loop. Read on the JavaScript thread without a lock; other
// threads reach its wake handle only through gWakeTarget, under the lock,
// which the loop clears before the handle closes.
JsLoop* gCurrent = nullptr;
std::mutex gWakeMutex;
uv_async_t* gWakeTarget = nullptr;

void noWork(uv_async_t*) {}

constexpr std::uint64_t kEveryPassMs = 10;

}  // namespace

std::string whereThrown(v8::Isolate* isolate, v8::Local<v8::Message> message) {
  if (message.IsEmpty()) return std::string();
  v8::Local<v8::Value> resource = message->GetScriptResourceName();
  // A throw from a built-in called straight from native code (a callback
  // that is JSON.parse) has no script to name.
  if (!resource->IsString() || resource.As<v8::String>()->Length() == 0) return std::string();
  const int line = message->GetLineNumber(isolate->GetCurrentContext()).FromMaybe(0);
  if (line <= 0) return std::string();
  v8::String::Utf8Value file(isolate, resource);
  return std::string(*file != nullptr ? *file : "") + ":" + std::to_string(line);
}

void wakeLoop() {
  if (onJsThread()) {
    if (gCurrent != nullptr) gCurrent->markRunnable();
    return;
  }
  std::lock_guard<std::mutex> lock(gWakeMutex);
  if (gWakeTarget != nullptr) uv_async_send(gWakeTarget);
}

JsLoop::JsLoop(v8::Isolate* isolate, JNIEnv* env) : isolate_(isolate), env_(env) {
  uv_loop_init(&loop_);
  uv_async_init(&loop_, &wake_, onWake);
  uv_unref(reinterpret_cast<uv_handle_t*>(&wake_));
  uv_idle_init(&loop_, &runnable_);
  // Never sent: referenced and unreferenced to keep the run alive.
  uv_async_init(&loop_, &javaAlive_, noWork);
  uv_unref(reinterpret_cast<uv_handle_t*>(&javaAlive_));
  uv_async_init(&loop_, &v8Alive_, noWork);
  uv_unref(reinterpret_cast<uv_handle_t*>(&v8Alive_));
  uv_timer_init(&loop_, &v8Timer_);
  uv_unref(reinterpret_cast<uv_handle_t*>(&v8Timer_));
  uv_check_init(&loop_, &everyPass_);
  uv_check_start(&everyPass_, onEveryPass);
  uv_unref(reinterpret_cast<uv_handle_t*>(&everyPass_));
  wake_.data = runnable_.data = v8Timer_.data = everyPass_.data = this;
  timers_ = std::make_unique<Timers>(*this);
  gCurrent = this;
  std::lock_guard<std::mutex> lock(gWakeMutex);
  gWakeTarget = &wake_;
}

JsLoop::~JsLoop() {
  {
    std::lock_guard<std::mutex> lock(gWakeMutex);
    gWakeTarget = nullptr;
  }
  gCurrent = nullptr;
  timers_->clear();
  for (uv_handle_t* handle :
       {reinterpret_cast<uv_handle_t*>(&wake_), reinterpret_cast<uv_handle_t*>(&runnable_),
        reinterpret_cast<uv_handle_t*>(&javaAlive_), reinterpret_cast<uv_handle_t*>(&v8Alive_),
        reinterpret_cast<uv_handle_t*>(&v8Timer_), reinterpret_cast<uv_handle_t*>(&everyPass_)}) {
    uv_close(handle, nullptr);
  }
  // The close callbacks, the timers' among them. A stop asked for in the
  // last pass would keep libuv from running them.
  loop_.stop_flag = 0;
  while (uv_run(&loop_, UV_RUN_DEFAULT) != 0) {
  }
  uv_loop_close(&loop_);
  timers_.reset();
  kept_.clear();
}

JsLoop* JsLoop::current() { return gCurrent; }

void JsLoop::markRunnable() {
  if (!uv_is_active(reinterpret_cast<uv_handle_t*>(&runnable_))) {
    uv_idle_start(&runnable_, onRunnable);
  }
}

JsLoop::End JsLoop::run(const LoopHooks& hooks) {
  hooks_ = &hooks;
  end_ = End::kIdle;
  notePlatformNews();  // what V8 posted before the loop ran
  drain();
  while (!stopping()) {
    loop_.stop_flag = 0;  // what an earlier pass left
    uv_run(&loop_, UV_RUN_DEFAULT);
    if (stopping() || !stillAlive()) break;
  }
  const End end = end_;
  hooks_ = nullptr;
  end_ = End::kIdle;
  return end;
}

int JsLoop::runOnce(const LoopHooks& hooks) {
  hooks_ = &hooks;
  end_ = End::kIdle;
  callsRan_ = 0;
  notePlatformNews();
  drain();
  if (!stopping()) {
    loop_.stop_flag = 0;
    uv_run(&loop_, UV_RUN_NOWAIT);
  }
  if (everyPassWork_) everyPassWork_();
  hooks_ = nullptr;
  end_ = End::kIdle;
  return callsRan_;
}

void JsLoop::onWake(uv_async_t* handle) { static_cast<JsLoop*>(handle->data)->drain(); }
void JsLoop::onRunnable(uv_idle_t* handle) { static_cast<JsLoop*>(handle->data)->drain(); }
void JsLoop::onV8Timer(uv_timer_t* handle) {
  notePlatformNews();  // a delayed task is due
  static_cast<JsLoop*>(handle->data)->drain();
}

void JsLoop::onEveryPass(uv_check_t* handle) {
  auto* loop = static_cast<JsLoop*>(handle->data);
  // At most every few milliseconds: a call into Java that a pass which
  // answers one callback need not pay.
  const std::uint64_t now = uv_now(&loop->loop_);
  if (!loop->everyPassWork_ || now - loop->lastEveryPass_ < kEveryPassMs) return;
  loop->lastEveryPass_ = now;
  loop->everyPassWork_();
}

// Everything that other threads (or this one, outside a callback) hand the
// loop: run once per wake-up, per idle pass while work is runnable, and
// when V8's next delayed task is due.
void JsLoop::drain() {
  if (hooks_ == nullptr || !mayRun()) return;
  if (hooks_->eachTurn) hooks_->eachTurn();
  if (takeJavaUncaughtNews()) {
    for (const std::string& report : takeJavaUncaught(env_)) {
      if (hooks_->javaUncaught) hooks_->javaUncaught(report);
    }
  }
  // The Java threads before the queue: a thread queues its calls before it
  // ends, so once it is seen to have ended, its calls are in the queue.
  if (takeJavaThreadsNews()) refreshJavaThreads();
  if (!reportKept() || !runQueuedCalls()) return;
  // V8's work only when it changed: a pass that only ran a call posts no
  // task, as a rule.
  bool v8Now = false;
  if (takePlatformNews()) {
    if (!runV8Tasks()) return;
    v8Now = refreshV8Work();
  }
  if (CallQueue::empty() && kept_.empty() && !v8Now) {
    uv_idle_stop(&runnable_);
  } else {
    markRunnable();
  }
}

bool JsLoop::runQueuedCalls() {
  // Only the calls queued so far: what they queue runs in a later pass,
  // after the timers that came due meanwhile.
  QueuedCall* calls = CallQueue::takeAll();
  while (calls != nullptr) {
    if (!mayRun()) {
      CallQueue::putBack(calls);
      return false;
    }
    QueuedCall* call = calls;
    calls = CallQueue::next(call);
    bool goOn;
    {
      v8::HandleScope scope(isolate_);
      LoopTryCatch tryCatch(isolate_);
      call->run(isolate_, env_);
      goOn = finish(tryCatch, "callback");
    }
    call->release(env_);
    ++callsRan_;
    if (!goOn) {
      // The rest runs in a later pass, or is dropped with the runtime.
      CallQueue::putBack(calls);
      return false;
    }
  }
  return true;
}

bool JsLoop::runV8Tasks() {
  v8::Platform* platform = innerPlatform(Process::platform());
  while (mayRun()) {
    v8::HandleScope scope(isolate_);
    v8::TryCatch tryCatch(isolate_);
    if (!v8::platform::PumpMessageLoop(platform, isolate_)) break;
    if (!finish(tryCatch, "task")) return false;
  }
  return !stopping();
}

void JsLoop::refreshJavaThreads() {
  const bool alive = watchJavaThreads(env_);
  javaWatched_ = alive;
  if (alive) {
    uv_ref(reinterpret_cast<uv_handle_t*>(&javaAlive_));
  } else {
    uv_unref(reinterpret_cast<uv_handle_t*>(&javaAlive_));
  }
}

bool JsLoop::refreshV8Work() {
  v8::Platform* platform = Process::platform();
  const PlatformWork work = platformWork(platform, isolate_);
  if (work.keepsAlive != v8Referenced_) {
    v8Referenced_ = work.keepsAlive;
    if (work.keepsAlive) {
      uv_ref(reinterpret_cast<uv_handle_t*>(&v8Alive_));
    } else {
      uv_unref(reinterpret_cast<uv_handle_t*>(&v8Alive_));
    }
  }
  if (work.nextDue >= 0) {
    // The platform's clock is in seconds.
    const double in = (work.nextDue - platform->MonotonicallyIncreasingTime()) * 1000;
    uv_timer_start(&v8Timer_, onV8Timer, in > 0 ? static_cast<std::uint64_t>(std::ceil(in)) : 0, 0);
  } else {
    uv_timer_stop(&v8Timer_);
  }
  if (work.now) markRunnable();
  return work.now;
}

bool JsLoop::stillAlive() {
  // libuv found nothing referenced. Asked in this order for the reason
  // drain() gives: a thread seen to have ended has queued its calls.
  refreshJavaThreads();
  if (javaWatched_) return true;
  if (!CallQueue::empty() || !kept_.empty()) {
    markRunnable();
    return true;
  }
  refreshV8Work();
  return v8Referenced_ || uv_is_active(reinterpret_cast<uv_handle_t*>(&runnable_));
}

bool JsLoop::finish(v8::TryCatch& tryCatch, const char* source) {
  if (!tryCatch.HasCaught() && !tryCatch.HasTerminated()) isolate_->PerformMicrotaskCheckpoint();
  if (tryCatch.HasTerminated() || Watchdog::requested() != 0) {
    end(End::kStopped);
    return false;
  }
  if (tryCatch.HasCaught()) {
    v8::HandleScope scope(isolate_);
    v8::Local<v8::Value> exception = tryCatch.Exception();
    if (exception.IsEmpty()) exception = v8::Undefined(isolate_);
    observeUncaught(exception, tryCatch.Message());
    const bool goOn = hooks_ == nullptr || !hooks_->uncaught ||
                      hooks_->uncaught(exception, whereThrown(isolate_, tryCatch.Message()), source);
    tryCatch.Reset();
    if (!goOn) {
      end(End::kFailed);
      return false;
    }
  }
  if (!reportKept()) return false;
  if (hooks_ != nullptr && hooks_->afterTurn && !hooks_->afterTurn()) {
    end(End::kFailed);
    return false;
  }
  return true;
}

void JsLoop::keepReported(v8::Local<v8::Value> exception, const std::string& where,
                          const char* source) {
  kept_.push_back({v8::Global<v8::Value>(isolate_, exception), where, source});
  markRunnable();
}

bool JsLoop::reportKept() {
  while (!kept_.empty() && hooks_ != nullptr) {
    Kept kept = std::move(kept_.front());
    kept_.erase(kept_.begin());
    v8::HandleScope scope(isolate_);
    observeUncaught(kept.exception.Get(isolate_), v8::Local<v8::Message>());
    if (hooks_->uncaught && !hooks_->uncaught(kept.exception.Get(isolate_), kept.where, kept.source)) {
      end(End::kFailed);
      return false;
    }
  }
  return true;
}

bool JsLoop::mayRun() {
  if (stopping()) return false;
  if (Watchdog::requested() == 0) return true;
  end(End::kStopped);
  return false;
}

void JsLoop::end(End end) {
  if (end_ == End::kIdle) end_ = end;
  uv_stop(&loop_);
}

std::string JsLoop::describe() {
  std::string text = timers_->describe(isolate_);
  text += CallQueue::describe();
  if (platformWork(Process::platform(), isolate_).keepsAlive) {
    text += "  V8's own pending work (a compilation, a task)\n";
  }
  text += describeJavaThreads(env_);
  return text;
}

}  // namespace internal
}  // namespace host
}  // namespace titanium

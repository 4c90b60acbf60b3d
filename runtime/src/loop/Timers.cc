#include "loop/Timers.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "base/Text.h"
#include "loop/JsLoop.h"
#include "loop/Observed.h"

namespace titanium {
namespace host {
namespace internal {

namespace {

// Node's bounds: a delay must fit 32 bits, and a timer waits 1 ms at least.
constexpr double kMaxDelay = 2147483647.0;

Timers* timersOf(const v8::FunctionCallbackInfo<v8::Value>& info) {
  return static_cast<Timers*>(info.Data().As<v8::External>()->Value());
}

// How Node names a value that is not a function in its TypeError.
std::string received(v8::Isolate* isolate, v8::Local<v8::Value> value) {
  if (value->IsUndefined()) return "undefined";
  if (value->IsNull()) return "null";
  if (value->IsObject()) {
    v8::String::Utf8Value name(isolate, value.As<v8::Object>()->GetConstructorName());
    return std::string("an instance of ") + (*name != nullptr ? *name : "Object");
  }
  std::string text = toUtf8(isolate, value);
  const char* type = value->IsString()   ? "string"
                     : value->IsNumber() ? "number"
                     : value->IsBoolean() ? "boolean"
                     : value->IsBigInt()  ? "bigint"
                                          : "symbol";
  if (value->IsString()) {
    if (text.size() > 25) text = text.substr(0, 25) + "...";
    text = "'" + text + "'";
  }
  if (value->IsBigInt()) text += "n";
  return std::string("type ") + type + " (" + text + ")";
}

}  // namespace

Timers::~Timers() { clear(); }

bool Timers::install(v8::Local<v8::Context> context) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::HandleScope scope(isolate);
  v8::Local<v8::External> self = v8::External::New(isolate, this);
  const struct {
    const char* name;
    v8::FunctionCallback callback;
  } functions[] = {
      {"setTimeout", &Timers::setTimeout},
      {"setInterval", &Timers::setInterval},
      {"clearTimeout", &Timers::clearTimer},
      {"clearInterval", &Timers::clearTimer},
      {"queueMicrotask", &Timers::queueMicrotask},
  };
  v8::Local<v8::Object> global = context->Global();
  for (const auto& row : functions) {
    v8::Local<v8::Function> function;
    if (!v8::Function::New(context, row.callback, self).ToLocal(&function)) return false;
    v8::Local<v8::String> name = newText(isolate, row.name);
    function->SetName(name);
    if (!global->Set(context, name, function).FromMaybe(false)) return false;
  }
  return true;
}

void Timers::clear() {
  while (!timers_.empty()) remove(timers_.begin()->first);
}

void Timers::setTimeout(const v8::FunctionCallbackInfo<v8::Value>& info) {
  timersOf(info)->set(info, false);
}

void Timers::setInterval(const v8::FunctionCallbackInfo<v8::Value>& info) {
  timersOf(info)->set(info, true);
}

void Timers::clearTimer(const v8::FunctionCallbackInfo<v8::Value>& info) {
  // Anything but a timer's id clears nothing, as in Node.
  if (info.Length() < 1 || !info[0]->IsNumber()) return;
  const double id = info[0].As<v8::Number>()->Value();
  if (id >= 1 && id <= 2147483647.0 && id == std::floor(id)) {
    timersOf(info)->remove(static_cast<int>(id));
  }
}

void Timers::set(const v8::FunctionCallbackInfo<v8::Value>& info, bool repeat) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  if (info.Length() < 1 || !info[0]->IsFunction()) {
    isolate->ThrowException(v8::Exception::TypeError(newText(
        isolate, repeat ? "setInterval: the callback must be a function"
                        : "setTimeout: the callback must be a function")));
    return;
  }
  double delay = 1;
  if (info.Length() > 1 && !info[1]->IsUndefined()) {
    if (!info[1]->NumberValue(context).To(&delay)) return;  // a valueOf threw
  }
  if (!(delay >= 1 && delay <= kMaxDelay)) delay = 1;  // 0, negative, NaN, too long
  if (lastId_ == 2147483647) lastId_ = 0;  // ids wrap around, skipping those in use
  int id = ++lastId_;
  while (timers_.count(id) != 0) id = ++lastId_;

  auto timer = std::make_unique<Timer>();
  timer->timers = this;
  timer->id = id;
  timer->repeat = repeat;
  timer->function.Reset(isolate, info[0].As<v8::Function>());
  for (int i = 2; i < info.Length(); ++i) timer->args.emplace_back(isolate, info[i]);
  uv_timer_init(loop_.uv(), &timer->handle);
  timer->handle.data = timer.get();
  // Truncated, as Node does: no timer promises sub-millisecond accuracy.
  // Counted from now, as in Node, not from the start of this pass (a long
  // script or callback would have the timer come due at once).
  const auto ms = static_cast<std::uint64_t>(std::trunc(delay));
  uv_update_time(loop_.uv());
  uv_timer_start(&timer->handle, onTimer, ms, repeat ? ms : 0);
  observeScheduled("Timeout", timer.get(), repeat);
  timers_.emplace(id, std::move(timer));
  info.GetReturnValue().Set(id);
}

void Timers::remove(int id) {
  auto at = timers_.find(id);
  if (at == timers_.end()) return;
  Timer* timer = at->second.release();
  timers_.erase(at);
  observeCanceled(timer);
  timer->function.Reset();
  timer->args.clear();
  // Freed once libuv has closed the handle (after a timer's own function
  // has returned, when it clears itself).
  uv_close(reinterpret_cast<uv_handle_t*>(&timer->handle),
           [](uv_handle_t* handle) { delete static_cast<Timer*>(handle->data); });
}

void Timers::onTimer(uv_timer_t* handle) {
  auto* timer = static_cast<Timer*>(handle->data);
  Timers& timers = *timer->timers;
  JsLoop& loop = timers.loop_;
  if (!loop.mayRun()) return;
  v8::Isolate* isolate = loop.isolate();
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Function> function = timer->function.Get(isolate);
  std::vector<v8::Local<v8::Value>> args;
  args.reserve(timer->args.size());
  for (const auto& arg : timer->args) args.push_back(arg.Get(isolate));
  // A timeout is done before its function runs: clearTimeout(id) inside
  // it is a no-op. An interval is already set again by libuv.
  observeStarted(timer);
  if (!timer->repeat) timers.remove(timer->id);
  LoopTryCatch tryCatch(isolate);
  static_cast<void>(function->Call(context, v8::Undefined(isolate),
                                   static_cast<int>(args.size()), args.data()));
  observeFinished(timer);
  loop.finish(tryCatch, "timer");
}

void Timers::queueMicrotask(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Value> callback = info.Length() > 0 ? info[0] : v8::Undefined(isolate).As<v8::Value>();
  if (!callback->IsFunction()) {
    const std::string message = "The \"callback\" argument must be of type function. Received " +
                                received(isolate, callback);
    v8::Local<v8::Value> error = v8::Exception::TypeError(
        v8::String::NewFromUtf8(isolate, message.c_str()).ToLocalChecked());
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    static_cast<void>(error.As<v8::Object>()->Set(context, newText(isolate, "code"),
                                                  newText(isolate, "ERR_INVALID_ARG_TYPE")));
    isolate->ThrowException(error);
    return;
  }
  // Run through a function of the loop's, so that what the callback
  // throws is reported as uncaught, as a timer's is.
  v8::Local<v8::Function> runner;
  if (!v8::Function::New(isolate->GetCurrentContext(), runMicrotask, callback, 0,
                         v8::ConstructorBehavior::kThrow)
           .ToLocal(&runner)) {
    return;
  }
  isolate->EnqueueMicrotask(runner);
}

void Timers::runMicrotask(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  LoopTryCatch tryCatch(isolate);
  static_cast<void>(info.Data().As<v8::Function>()->Call(isolate->GetCurrentContext(),
                                                          v8::Undefined(isolate), 0, nullptr));
  if (!tryCatch.HasCaught() || tryCatch.HasTerminated()) return;
  JsLoop* loop = JsLoop::current();
  if (loop == nullptr) return;
  loop->keepReported(tryCatch.Exception(), whereThrown(isolate, tryCatch.Message()), "microtask");
}

std::string Timers::describe(v8::Isolate* isolate) const {
  std::vector<const Timer*> set;
  for (const auto& entry : timers_) set.push_back(entry.second.get());
  // libuv's own order: due time, then the order they were started in.
  std::sort(set.begin(), set.end(), [](const Timer* a, const Timer* b) {
    return std::make_tuple(a->handle.timeout, a->handle.start_id) <
           std::make_tuple(b->handle.timeout, b->handle.start_id);
  });
  std::string text;
  v8::HandleScope scope(isolate);
  for (const Timer* timer : set) {
    v8::String::Utf8Value name(isolate, timer->function.Get(isolate)->GetDebugName());
    std::string shown = *name != nullptr && name.length() > 0 ? *name : "anonymous function";
    const std::uint64_t in = uv_timer_get_due_in(&timer->handle);
    text += "  timer " + std::to_string(timer->id) + ": " +
            (timer->repeat ? "setInterval(" + shown + ", " +
                                 std::to_string(uv_timer_get_repeat(&timer->handle)) + " ms)"
                           : "setTimeout(" + shown + ")") +
            ", next due in " + std::to_string(in) + " ms\n";
  }
  return text;
}

}  // namespace internal
}  // namespace host
}  // namespace titanium

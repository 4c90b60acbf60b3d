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

// The External holds a bare pointer, so the Timers object must stay at its address for as long as
// script can call these functions.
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

Timers::Timers(JsLoop& loop) : loop_(loop) {
  uv_timer_init(loop_.uv(), &due_);
  due_.data = this;
}

Timers::~Timers() { clear(); }

bool Timers::FirstOrder::operator()(const List* a, const List* b) const {
  return std::tie(a->head->due, a->head->seq) < std::tie(b->head->due, b->head->seq);
}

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
  if (!closed_) {
    closed_ = true;
    uv_close(reinterpret_cast<uv_handle_t*>(&due_), nullptr);
  }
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
  // The range is checked before the cast because converting an out-of-range double to int is
  // undefined; NaN fails the comparisons, and 2.5 fails the floor test.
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
  timer->id = id;
  timer->repeat = repeat;
  timer->function.Reset(isolate, info[0].As<v8::Function>());
  if (info.Length() > 2) {
    timer->args = std::make_unique<std::vector<v8::Global<v8::Value>>>();
    for (int i = 2; i < info.Length(); ++i) timer->args->emplace_back(isolate, info[i]);
  }
  // Truncated, as Node does: no timer promises sub-millisecond accuracy.
  // Counted from now, as in Node, not from the start of this pass (a long
  // script or callback would have the timer come due at once).
  const auto ms = static_cast<std::uint64_t>(std::trunc(delay));
  uv_update_time(loop_.uv());
  Timer* added = timer.get();
  timers_.emplace(id, std::move(timer));
  append(added, ms);
  arm();
  observeScheduled("Timeout", added, repeat);
  info.GetReturnValue().Set(id);
}

void Timers::append(Timer* timer, std::uint64_t delay) {
  std::unique_ptr<List>& owned = lists_[delay];
  if (!owned) {
    owned = std::make_unique<List>();
    owned->delay = delay;
  }
  List* list = owned.get();
  // The loop's time only grows, so the list stays in due order.
  timer->due = uv_now(loop_.uv()) + delay;
  timer->seq = ++lastSeq_;
  timer->list = list;
  timer->next = nullptr;
  timer->prev = list->tail;
  if (list->tail != nullptr) {
    list->tail->next = timer;
    list->tail = timer;
    return;
  }
  list->head = list->tail = timer;
  firsts_.insert(list);
}

void Timers::unlink(Timer* timer) {
  List* list = timer->list;
  if (timer == list->head) {
    firsts_.erase(list);
    list->head = timer->next;
    if (list->head != nullptr) {
      list->head->prev = nullptr;
      firsts_.insert(list);
    } else {
      list->tail = nullptr;
      lists_.erase(list->delay);
    }
  } else {
    timer->prev->next = timer->next;
    if (timer->next != nullptr) {
      timer->next->prev = timer->prev;
    } else {
      list->tail = timer->prev;
    }
  }
  timer->list = nullptr;
  timer->prev = timer->next = nullptr;
}

void Timers::arm(std::uint64_t atLeast) {
  if (closed_) return;
  if (firsts_.empty()) {
    uv_timer_stop(&due_);
    return;
  }
  const std::uint64_t due = (*firsts_.begin())->head->due;
  const std::uint64_t now = uv_now(loop_.uv());
  // Already set for that time: no new start (whose order among libuv's
  // other timers would change for nothing).
  const std::uint64_t in = std::max(due > now ? due - now : 0, atLeast);
  if (uv_is_active(reinterpret_cast<uv_handle_t*>(&due_)) && due_.timeout == now + in) return;
  uv_timer_start(&due_, onTimer, in, 0);
}

void Timers::remove(int id) {
  std::unique_ptr<Timer> timer = take(id);
  if (timer) observeCanceled(timer.get());
}

std::unique_ptr<Timers::Timer> Timers::take(int id) {
  auto at = timers_.find(id);
  if (at == timers_.end()) return nullptr;
  std::unique_ptr<Timer> timer = std::move(at->second);
  if (timer->list != nullptr) unlink(timer.get());
  timers_.erase(at);
  arm();
  return timer;
}

// The timers that are due, one after another in the order they are due (a
// timer a function sets is due later); the loop's time is read as libuv
// reads it for its own timers, as it stands after each function.
void Timers::onTimer(uv_timer_t* handle) {
  auto& timers = *static_cast<Timers*>(handle->data);
  while (!timers.firsts_.empty()) {
    Timer* first = (*timers.firsts_.begin())->head;
    if (first->due > uv_now(timers.loop_.uv())) break;
    if (!timers.run(first)) {
      // The run is to stop. The timers that are due wait for a later run,
      // a millisecond on at least: libuv runs every timer of its own that
      // is due before it looks at a stop, and would run this one again and
      // again.
      timers.arm(1);
      return;
    }
  }
  timers.arm();
}

bool Timers::run(Timer* timer) {
  JsLoop& loop = loop_;
  if (!loop.mayRun()) return false;
  v8::Isolate* isolate = loop.isolate();
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Function> function = timer->function.Get(isolate);
  constexpr int kInline = 4;
  v8::Local<v8::Value> inlineArgs[kInline];
  std::vector<v8::Local<v8::Value>> heapArgs;
  v8::Local<v8::Value>* args = inlineArgs;
  const int count = timer->args ? static_cast<int>(timer->args->size()) : 0;
  if (count > kInline) {
    heapArgs.resize(static_cast<size_t>(count));
    args = heapArgs.data();
  }
  for (int i = 0; i < count; ++i) args[i] = (*timer->args)[static_cast<size_t>(i)].Get(isolate);
  // A timeout is done before its function runs: clearTimeout(id) inside
  // it is a no-op. An interval is set again before its function runs, as
  // libuv sets its own again.
  // A timeout's memory is kept until its function has returned, so that a
  // timer set meanwhile cannot take its address, which names the task to a
  // debugger.
  std::unique_ptr<Timer> done;
  if (timer->repeat) {
    const std::uint64_t delay = timer->list->delay;
    unlink(timer);
    append(timer, delay);
  } else {
    done = take(timer->id);
  }
  observeStarted(timer);
  LoopTryCatch tryCatch(isolate);
  static_cast<void>(function->Call(context, v8::Undefined(isolate), count, args));
  observeFinished(timer);
  return loop.finish(tryCatch, "timer");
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
  std::sort(set.begin(), set.end(), [](const Timer* a, const Timer* b) {
    return std::tie(a->due, a->seq) < std::tie(b->due, b->seq);
  });
  std::string text;
  v8::HandleScope scope(isolate);
  const std::uint64_t now = uv_now(const_cast<JsLoop&>(loop_).uv());
  for (const Timer* timer : set) {
    v8::String::Utf8Value name(isolate, timer->function.Get(isolate)->GetDebugName());
    std::string shown = *name != nullptr && name.length() > 0 ? *name : "anonymous function";
    const std::uint64_t in = timer->due > now ? timer->due - now : 0;
    text += "  timer " + std::to_string(timer->id) + ": " +
            (timer->repeat ? "setInterval(" + shown + ", " + std::to_string(timer->list->delay) +
                                 " ms)"
                           : "setTimeout(" + shown + ")") +
            ", next due in " + std::to_string(in) + " ms\n";
  }
  return text;
}

}  // namespace internal
}  // namespace host
}  // namespace titanium

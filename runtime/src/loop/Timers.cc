/*
 * Keeps the app's timers in two tables that must agree: timers_ maps an id to its function,
 * arguments and timing, and queue_ holds a (due, order, id) key for each, sorted by due time. The
 * static callbacks find the Timers object through the External that install binds to them, then go
 * through set or remove, which change both tables. runDue takes the keys that have come due,
 * checks each against timers_ just before its turn, and calls the function. An interval is queued
 * again before its function is called, so that function can clear it.
 */
#include "loop/Timers.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "jni/Exceptions.h"

namespace titanium {
namespace host {
namespace internal {

namespace {

// Longer delays run after 1 ms, as in Node (a delay must fit 32 bits).
constexpr double kMaxDelay = 2147483647.0;

// The External holds a bare pointer, so the Timers object must stay at its address for as long as
// script can call these functions.
Timers* timersOf(const v8::FunctionCallbackInfo<v8::Value>& info) {
  return static_cast<Timers*>(info.Data().As<v8::External>()->Value());
}

}  // namespace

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

// The id and order counters keep their values, so timers set later don't start again from id 1.
void Timers::clear() {
  timers_.clear();
  queue_.clear();
}

double Timers::now() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double Timers::nextDue() const {
  return queue_.empty() ? -1 : std::get<0>(*queue_.begin());
}

void Timers::setTimeout(const v8::FunctionCallbackInfo<v8::Value>& info) {
  timersOf(info)->set(info, false);
}

void Timers::setInterval(const v8::FunctionCallbackInfo<v8::Value>& info) {
  timersOf(info)->set(info, true);
}

void Timers::clearTimer(const v8::FunctionCallbackInfo<v8::Value>& info) {
  // Anything but a timer's id clears nothing, as in a browser.
  if (info.Length() < 1 || !info[0]->IsNumber()) return;
  // The range is checked before the cast because converting an out-of-range double to int is
  // undefined; NaN fails the comparisons, and 2.5 fails the floor test.
  const double id = info[0].As<v8::Number>()->Value();
  if (id >= 1 && id <= 2147483647.0 && id == std::floor(id)) {
    timersOf(info)->remove(static_cast<int>(id));
  }
}

// Everything that can throw comes before an id is taken, so a failed call leaves both tables as
// they were.
void Timers::set(const v8::FunctionCallbackInfo<v8::Value>& info, bool repeat) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  if (info.Length() < 1 || !info[0]->IsFunction()) {
    isolate->ThrowException(v8::Exception::TypeError(newText(
        isolate, repeat ? "setInterval: the callback must be a function"
                        : "setTimeout: the callback must be a function")));
    return;
  }
  double delay = 0;
  if (info.Length() > 1 && !info[1]->IsUndefined()) {
    if (!info[1]->NumberValue(context).To(&delay)) return;  // a valueOf threw
  }
  // Written as a negation because NaN compares false with everything; `delay <= 0` would let it
  // through and break the ordering of queue_.
  if (!(delay > 0)) delay = 0;  // negative, NaN
  if (delay > kMaxDelay) delay = 1;
  // Reset before the increment, since going past 2147483647 would overflow a signed int.
  if (lastId_ == 2147483647) lastId_ = 0;  // ids wrap around, skipping those in use
  int id = ++lastId_;
  while (timers_.count(id) != 0) id = ++lastId_;

  Timer& timer = timers_[id];
  timer.function.Reset(isolate, info[0].As<v8::Function>());
  for (int i = 2; i < info.Length(); ++i) timer.args.emplace_back(isolate, info[i]);
  // Zero is a valid interval, so a repeating timer is recognised by interval >= 0, not by a
  // nonzero value.
  if (repeat) timer.interval = delay;
  schedule(id, timer, now() + delay);
  info.GetReturnValue().Set(id);
}

// A timer already queued must have its old key erased first: due and order are overwritten here,
// and remove needs them to find the key.
void Timers::schedule(int id, Timer& timer, double due) {
  timer.due = due;
  // Breaks ties: of two timers due at the same millisecond value, the one scheduled first runs
  // first.
  timer.order = ++lastOrder_;
  queue_.emplace(timer.due, timer.order, id);
}

void Timers::remove(int id) {
  auto at = timers_.find(id);
  if (at == timers_.end()) return;
  queue_.erase({at->second.due, at->second.order, id});
  timers_.erase(at);
}

bool Timers::runDue(v8::Isolate* isolate, double now, const Failed& failed) {
  // Taken first: a timer that sets another with no delay does not run it in
  // the same call, so a 0 ms interval cannot hold the loop.
  std::vector<std::tuple<double, std::uint64_t, int>> due;
  for (const auto& entry : queue_) {
    if (std::get<0>(entry) > now) break;
    due.push_back(entry);
  }
  for (const auto& entry : due) {
    const int id = std::get<2>(entry);
    auto at = timers_.find(id);
    // Cleared, or set anew, by a timer that ran before it.
    if (at == timers_.end() || at->second.order != std::get<1>(entry)) continue;
    v8::HandleScope scope(isolate);
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    // The function and arguments are copied into local handles because the Timer may be erased
    // below, or by the function itself, while the call still uses them.
    Timer& timer = at->second;
    v8::Local<v8::Function> function = timer.function.Get(isolate);
    std::vector<v8::Local<v8::Value>> args;
    args.reserve(timer.args.size());
    for (const auto& arg : timer.args) args.push_back(arg.Get(isolate));
    queue_.erase(entry);
    if (timer.interval >= 0) {
      // Counts from the `now` passed in, not from the missed due time: a 10 ms interval due at 100
      // and run at 137 is next due at 147, with no catching up.
      schedule(id, timer, now + timer.interval);
    } else {
      timers_.erase(at);  // clearTimeout(id) in its own function is a no-op
    }
    v8::TryCatch tryCatch(isolate);
    static_cast<void>(function->Call(context, v8::Undefined(isolate),
                                     static_cast<int>(args.size()), args.data()));
    if (!tryCatch.HasCaught()) isolate->PerformMicrotaskCheckpoint();
    // On a stop, the due timers not yet reached are still in queue_, because each key is erased
    // only at its own turn.
    if (tryCatch.HasCaught() && !failed(tryCatch)) return false;
  }
  return true;
}

std::string Timers::describe(v8::Isolate* isolate, double now) const {
  std::string text;
  v8::HandleScope scope(isolate);
  for (const auto& entry : queue_) {
    const int id = std::get<2>(entry);
    const Timer& timer = timers_.at(id);
    v8::String::Utf8Value name(isolate, timer.function.Get(isolate)->GetDebugName());
    std::string shown = *name != nullptr && name.length() > 0 ? *name : "anonymous function";
    // An overdue timer shows 0 ms rather than a negative time.
    const long in = std::lround(std::max(0.0, timer.due - now));
    text += "  timer " + std::to_string(id) + ": " +
            (timer.interval >= 0
                 ? "setInterval(" + shown + ", " + std::to_string(std::lround(timer.interval)) +
                       " ms)"
                 : "setTimeout(" + shown + ")") +
            ", next due in " + std::to_string(in) + " ms\n";
  }
  return text;
}

}  // namespace internal
}  // namespace host
}  // namespace titanium

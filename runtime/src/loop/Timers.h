// setTimeout, setInterval, clearTimeout and clearInterval, as app JavaScript
// knows them: ids are numbers, a delay that is negative or not a number is
// 0, a timer's extra arguments go to its function. The loop runs them on the
// JavaScript thread, each in the order it comes due.
#pragma once

#include <v8.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace titanium {
namespace host {
namespace internal {

class Timers {
 public:
  // Told what a timer's function threw; false stops running timers.
  using Failed = std::function<bool(const v8::TryCatch&)>;

  // Puts the four functions on the context's global object.
  bool install(v8::Local<v8::Context> context);
  // Drops every timer (the runtime ends).
  void clear();

  // Milliseconds on the monotonic clock the timers run on.
  static double now();
  bool pending() const { return !timers_.empty(); }
  // When the next timer is due; -1 when none is set.
  double nextDue() const;
  // Runs the timers due at `now`, in due order, each followed by its
  // microtasks; what a timer set meanwhile waits for the next call. False
  // when `failed` said to stop.
  bool runDue(v8::Isolate* isolate, double now, const Failed& failed);
  // A line per timer set: its kind, function and when it is due.
  std::string describe(v8::Isolate* isolate, double now) const;

 private:
  struct Timer {
    v8::Global<v8::Function> function;
    std::vector<v8::Global<v8::Value>> args;
    double interval = -1;  // -1: once
    double due = 0;
    std::uint64_t order = 0;
  };

  static void setTimeout(const v8::FunctionCallbackInfo<v8::Value>& info);
  static void setInterval(const v8::FunctionCallbackInfo<v8::Value>& info);
  static void clearTimer(const v8::FunctionCallbackInfo<v8::Value>& info);
  void set(const v8::FunctionCallbackInfo<v8::Value>& info, bool repeat);
  void schedule(int id, Timer& timer, double due);
  void remove(int id);

  std::map<int, Timer> timers_;
  // (due, order of setting, id): the order they run in.
  std::set<std::tuple<double, std::uint64_t, int>> queue_;
  int lastId_ = 0;
  std::uint64_t lastOrder_ = 0;
};

}  // namespace internal
}  // namespace host
}  // namespace titanium

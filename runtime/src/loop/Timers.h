// setTimeout, setInterval, clearTimeout, clearInterval and queueMicrotask, as
// Node has them: ids are numbers; a delay is made a number and truncated,
// and one below 1 ms (0, negative, NaN) or above 2^31-1 ms is 1 ms; timers
// run in the order they come due, those due together in the order they were
// set; a delay counts from the call; a timer's extra arguments go to its
// function.
//
// The timers of one delay are due in the order they were set, so each delay
// keeps its timers in a list, as Node does, and only the lists' first timers
// are ordered against each other (by due time, then the order they were
// set): one libuv timer, referenced while any timer is set, comes due with
// the first of all. A million pending timers cost a list entry each rather
// than a libuv timer each in libuv's heap (whose every removal sifts a
// million entries).
#pragma once

#include <uv.h>
#include <v8.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace titanium {
namespace host {
namespace internal {

class JsLoop;

class Timers {
 public:
  explicit Timers(JsLoop& loop);
  ~Timers();

  // Puts the functions on the context's global object.
  bool install(v8::Local<v8::Context> context);
  // Drops every timer (the runtime ends); the libuv timer is closed.
  void clear();

  // A line per timer set, in the order they come due: its kind, function
  // and when it is due.
  std::string describe(v8::Isolate* isolate) const;

 private:
  struct List;
  struct Timer {
    int id;
    bool repeat;
    std::uint64_t due;  // in the loop's milliseconds (uv_now)
    std::uint64_t seq;  // the order it was set (or set again, an interval)
    List* list;
    Timer* prev = nullptr;
    Timer* next = nullptr;
    v8::Global<v8::Function> function;
    std::unique_ptr<std::vector<v8::Global<v8::Value>>> args;  // only when given
  };
  // The timers of one delay, oldest first.
  struct List {
    std::uint64_t delay;
    Timer* head = nullptr;
    Timer* tail = nullptr;
  };
  struct FirstOrder {
    bool operator()(const List* a, const List* b) const;
  };

  static void setTimeout(const v8::FunctionCallbackInfo<v8::Value>& info);
  static void setInterval(const v8::FunctionCallbackInfo<v8::Value>& info);
  static void clearTimer(const v8::FunctionCallbackInfo<v8::Value>& info);
  static void queueMicrotask(const v8::FunctionCallbackInfo<v8::Value>& info);
  static void runMicrotask(const v8::FunctionCallbackInfo<v8::Value>& info);
  static void onTimer(uv_timer_t* handle);
  void set(const v8::FunctionCallbackInfo<v8::Value>& info, bool repeat);
  // clearTimeout: the timer is gone, and a debugger is told so.
  void remove(int id);
  // Takes the timer out of every list; its owner is the caller.
  std::unique_ptr<Timer> take(int id);
  // Runs one timer that is due; false when the run is to stop.
  bool run(Timer* timer);
  // Puts `timer` at the end of the list of its delay, due `delay` ms from now.
  void append(Timer* timer, std::uint64_t delay);
  // Takes `timer` out of its list (the list goes when it is empty).
  void unlink(Timer* timer);
  // Sets the libuv timer for the first timer of all (`atLeast` ms from now
  // at the soonest), or stops it.
  void arm(std::uint64_t atLeast = 0);

  JsLoop& loop_;
  uv_timer_t due_;
  bool closed_ = false;
  std::unordered_map<int, std::unique_ptr<Timer>> timers_;
  std::unordered_map<std::uint64_t, std::unique_ptr<List>> lists_;
  std::set<List*, FirstOrder> firsts_;  // the lists, by their first timer
  std::uint64_t lastSeq_ = 0;
  int lastId_ = 0;
};

}  // namespace internal
}  // namespace host
}  // namespace titanium

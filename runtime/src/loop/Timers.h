// setTimeout, setInterval, clearTimeout, clearInterval and queueMicrotask, as
// Node has them: ids are numbers; a delay is made a number and truncated,
// and one below 1 ms (0, negative, NaN) or above 2^31-1 ms is 1 ms; timers
// run in the order they come due, those due together in the order they were
// set; a delay counts from the call; a timer's extra arguments go to its
// function. Each timer is a libuv
// timer of the JavaScript thread's loop, referenced while it is set.
#pragma once

#include <uv.h>
#include <v8.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace titanium {
namespace host {
namespace internal {

class JsLoop;

class Timers {
 public:
  explicit Timers(JsLoop& loop) : loop_(loop) {}
  ~Timers();

  // Puts the functions on the context's global object.
  bool install(v8::Local<v8::Context> context);
  // Drops every timer (the runtime ends).
  void clear();

  // A line per timer set, in the order they come due: its kind, function
  // and when it is due.
  std::string describe(v8::Isolate* isolate) const;

 private:
  struct Timer {
    uv_timer_t handle;
    Timers* timers;
    int id;
    bool repeat;
    v8::Global<v8::Function> function;
    std::vector<v8::Global<v8::Value>> args;
  };

  static void setTimeout(const v8::FunctionCallbackInfo<v8::Value>& info);
  static void setInterval(const v8::FunctionCallbackInfo<v8::Value>& info);
  static void clearTimer(const v8::FunctionCallbackInfo<v8::Value>& info);
  static void queueMicrotask(const v8::FunctionCallbackInfo<v8::Value>& info);
  static void runMicrotask(const v8::FunctionCallbackInfo<v8::Value>& info);
  static void onTimer(uv_timer_t* handle);
  void set(const v8::FunctionCallbackInfo<v8::Value>& info, bool repeat);
  void remove(int id);

  JsLoop& loop_;
  std::unordered_map<int, std::unique_ptr<Timer>> timers_;
  int lastId_ = 0;
};

}  // namespace internal
}  // namespace host
}  // namespace titanium

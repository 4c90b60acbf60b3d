// The bindings one Runtime has bound, and their disposal.
//
// This is the one place that deals with a binding used after it was
// disposed. What a binding hands out (a getBinding function, a module
// object, a constructor and its inherit function) stays usable after
// Runtime::disposeBindings, and using it may build again what the dispose
// released. So a binding disposed while the Runtime runs on is disposed once
// more when the Runtime ends, before the isolate goes, and whatever such a
// use built goes with it. A dispose function therefore releases whatever its
// binding holds at the time, however it came to hold it, and may run again.
#pragma once

#include <v8.h>

#include <string>
#include <vector>

#include "titanium/KrollBindings.h"

namespace titanium {
namespace host {
namespace internal {

class RuntimeBindings {
 public:
  // Remembers that `entry` is bound as `name` on `exports`, before its bind
  // function runs: a binding that binds others is then disposed before them.
  void add(v8::Isolate* isolate, const char* name, bindings::BindEntry* entry,
           v8::Local<v8::Object> exports);
  // The exports bound as `name`, or empty.
  v8::MaybeLocal<v8::Object> find(v8::Isolate* isolate, const char* name) const;

  // Runtime::disposeBindings: every binding bound since the last call, in
  // bind order, and then forgotten.
  void disposeAll(v8::Isolate* isolate);
  // The Runtime's end: disposeAll, then each binding disposed earlier that
  // this did not just dispose.
  void disposeAtEnd(v8::Isolate* isolate);

 private:
  struct Bound {
    std::string name;
    bindings::BindEntry* entry;
    v8::Global<v8::Object> exports;
  };
  std::vector<Bound> bound_;  // in bind order
  std::vector<bindings::BindEntry*> disposed_;  // once each, in first dispose order
};

}  // namespace internal
}  // namespace host
}  // namespace titanium

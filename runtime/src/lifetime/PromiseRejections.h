// Promises rejected while no handler was attached, kept in order until a
// handler comes or the host takes them.
#pragma once

#include <v8.h>

#include <string>
#include <vector>

namespace titanium {
namespace host {
namespace internal {

class PromiseRejections {
 public:
  // Follows the rejections of `isolate`'s promises from now on; the isolate
  // must not outlive this object.
  void watch(v8::Isolate* isolate);

  // Runtime::takeUnhandledRejection.
  bool take(v8::Isolate* isolate, v8::Local<v8::Value>* reason, std::string* where);
  void clear() { rejections_.clear(); }

 private:
  static void onReject(v8::PromiseRejectMessage message);

  struct Rejection {
    v8::Global<v8::Promise> promise;
    v8::Global<v8::Value> reason;
    std::string where;
  };
  std::vector<Rejection> rejections_;
};

}  // namespace internal
}  // namespace host
}  // namespace titanium

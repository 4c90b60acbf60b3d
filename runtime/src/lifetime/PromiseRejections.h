// Promises rejected while no handler was attached, kept in order until a
// handler comes or the host takes them.
#pragma once

#include <v8.h>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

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
  void clear() {
    rejections_.clear();
    byHash_.clear();
  }

 private:
  static void onReject(v8::PromiseRejectMessage message);

  struct Rejection {
    v8::Global<v8::Promise> promise;
    v8::Global<v8::Value> reason;
    std::string where;
    int hash;
  };
  void forget(int hash, std::uint64_t order);

  // In the order they were rejected; and by the promise's identity hash, so
  // that a handler added late (Promise.allSettled over thousands of calls
  // that failed at once) finds its rejection without a scan.
  std::map<std::uint64_t, Rejection> rejections_;
  std::unordered_multimap<int, std::uint64_t> byHash_;
  std::uint64_t next_ = 0;
};

}  // namespace internal
}  // namespace host
}  // namespace titanium

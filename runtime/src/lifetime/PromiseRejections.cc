// Unhandled promise rejections, with where each was rejected.

#include "lifetime/PromiseRejections.h"

#include <cstdint>
#include <utility>

#include "jni/Exceptions.h"
#include "base/RuntimeState.h"
#include "loop/Observed.h"

namespace titanium {
namespace host {
namespace internal {

namespace {

// The isolate's data slot that leads V8's callback to the rejections.
constexpr std::uint32_t kRejectionsSlot = 0;

// "file:line" of `message`, or "" when V8 knows no script position (a throw
// from a built-in function called straight from native code).
std::string position(v8::Isolate* isolate, v8::Local<v8::Message> message) {
  if (message.IsEmpty()) return std::string();
  v8::Local<v8::Value> resource = message->GetScriptResourceName();
  const int line = message->GetLineNumber(isolate->GetCurrentContext()).FromMaybe(0);
  if (!resource->IsString() || resource.As<v8::String>()->Length() == 0 || line <= 0) {
    return std::string();
  }
  return toUtf8(isolate, resource) + ":" + std::to_string(line);
}

}  // namespace

void PromiseRejections::watch(v8::Isolate* isolate) {
  isolate->SetData(kRejectionsSlot, this);
  isolate->SetPromiseRejectCallback(onReject);
}

void PromiseRejections::onReject(v8::PromiseRejectMessage message) {
  v8::Local<v8::Promise> promise = message.GetPromise();
  v8::Isolate* isolate = promise->GetIsolate();
  auto* self = static_cast<PromiseRejections*>(isolate->GetData(kRejectionsSlot));
  if (self == nullptr) return;
  switch (message.GetEvent()) {
    case v8::kPromiseRejectWithNoHandler: {
      v8::HandleScope scope(isolate);
      v8::Local<v8::Value> reason = message.GetValue();
      if (reason.IsEmpty()) reason = v8::Undefined(isolate);
      // Where an Error was made, or else where the promise was rejected.
      std::string where = position(isolate, v8::Exception::CreateMessage(isolate, reason));
      const int hash = promise->GetIdentityHash();
      const std::uint64_t order = self->next_++;
      self->rejections_.emplace(
          order, Rejection{v8::Global<v8::Promise>(isolate, promise),
                           v8::Global<v8::Value>(isolate, reason), std::move(where), hash});
      self->byHash_.emplace(hash, order);
      break;
    }
    case v8::kPromiseHandlerAddedAfterReject: {
      const int hash = promise->GetIdentityHash();
      auto range = self->byHash_.equal_range(hash);
      for (auto at = range.first; at != range.second; ++at) {
        auto rejection = self->rejections_.find(at->second);
        if (rejection != self->rejections_.end() && rejection->second.promise == promise) {
          self->rejections_.erase(rejection);
          self->byHash_.erase(at);
          break;
        }
      }
      break;
    }
    default:  // resolved or rejected again after it settled: nothing new
      break;
  }
}

bool PromiseRejections::take(v8::Isolate* isolate, v8::Local<v8::Value>* reason,
                             std::string* where) {
  if (rejections_.empty()) return false;
  auto oldest = rejections_.begin();
  *reason = oldest->second.reason.Get(isolate);
  *where = oldest->second.where;
  forget(oldest->second.hash, oldest->first);
  return true;
}

void PromiseRejections::forget(int hash, std::uint64_t order) {
  auto range = byHash_.equal_range(hash);
  for (auto at = range.first; at != range.second; ++at) {
    if (at->second == order) {
      byHash_.erase(at);
      break;
    }
  }
  rejections_.erase(order);
}

}  // namespace internal

bool Runtime::takeUnhandledRejection(v8::Local<v8::Value>* reason, std::string* where) {
  if (!state_->rejections->take(state_->isolate, reason, where)) return false;
  internal::observeUncaught(*reason, v8::Local<v8::Message>());
  return true;
}

}  // namespace host
}  // namespace titanium

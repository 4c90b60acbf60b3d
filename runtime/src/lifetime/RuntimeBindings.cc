// Binding by name for one Runtime (kroll.binding), and the disposal of what
// it bound.

#include "lifetime/RuntimeBindings.h"

#include <algorithm>
#include <cstring>

#include "proxies/BindingRegistry.h"
#include "lifetime/Builtins.h"
#include "jni/Exceptions.h"
#include "base/RuntimeState.h"

namespace titanium {
namespace host {

namespace internal {

// The name is copied and the exports held by a strong handle, so neither the caller's string nor
// its handle scope has to last.
void RuntimeBindings::add(v8::Isolate* isolate, const char* name, bindings::BindEntry* entry,
                          v8::Local<v8::Object> exports) {
  bound_.push_back(Bound{name, entry, v8::Global<v8::Object>(isolate, exports)});
}

// Compares names by content; `name` must not be null, which Runtime::binding sees to. A binding
// whose bind function is still running is found too, with its exports as filled so far.
v8::MaybeLocal<v8::Object> RuntimeBindings::find(v8::Isolate* isolate, const char* name) const {
  for (const Bound& bound : bound_) {
    if (bound.name == name) return v8::Local<v8::Object>::New(isolate, bound.exports);
  }
  return v8::MaybeLocal<v8::Object>();
}

void RuntimeBindings::disposeAll(v8::Isolate* isolate) {
  v8::HandleScope scope(isolate);
  std::vector<Bound> bound;
  // Emptied before any dispose function runs: one that binds something appends to bound_ without
  // disturbing this loop, and that binding waits for the next disposal.
  bound.swap(bound_);
  for (Bound& binding : bound) {
    if (binding.entry->dispose != nullptr) binding.entry->dispose(isolate);
    // A binding can be bound and disposed repeatedly, but is listed once.
    if (std::find(disposed_.begin(), disposed_.end(), binding.entry) == disposed_.end()) {
      disposed_.push_back(binding.entry);
    }
  }
}

void RuntimeBindings::disposeAtEnd(v8::Isolate* isolate) {
  v8::HandleScope scope(isolate);
  std::vector<bindings::BindEntry*> earlier;
  // Set aside so that disposed_ afterwards lists just what disposeAll handles now. With A and B
  // disposed earlier, and A bound again along with C, disposeAll takes A and C, and the loop below
  // only B.
  earlier.swap(disposed_);
  disposeAll(isolate);
  for (bindings::BindEntry* entry : earlier) {
    const bool justDisposed =
        std::find(disposed_.begin(), disposed_.end(), entry) != disposed_.end();
    if (!justDisposed && entry->dispose != nullptr) entry->dispose(isolate);
  }
  disposed_.clear();
}

}  // namespace internal

v8::MaybeLocal<v8::Object> Runtime::binding(const char* name) {
  v8::Isolate* isolate = state_->isolate;
  v8::EscapableHandleScope scope(isolate);
  // Null becomes the empty name, which the lookups and the error text can take.
  if (name == nullptr) name = "";
  v8::Local<v8::Object> exports;
  if (state_->bindings->find(isolate, name).ToLocal(&exports)) return scope.Escape(exports);

  // The runtime's built-in bindings come first, so a registered one of the same name is not
  // reached.
  bindings::BindEntry* entry = internal::builtinBinding(name);
  if (entry == nullptr) entry = internal::findBinding(name);
  if (entry == nullptr || entry->bind == nullptr) {
    internal::throwError(isolate, std::string("No such binding: ") + name);
    return v8::MaybeLocal<v8::Object>();
  }
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  exports = v8::Object::New(isolate);
  // Added before bind, so a nested request for this name gets the same object instead of binding
  // again.
  state_->bindings->add(isolate, name, entry, exports);
  // Exceptions from bind are noticed through the TryCatch and rethrown, to stay pending for the
  // caller.
  v8::TryCatch tryCatch(isolate);
  entry->bind(exports, context);
  if (tryCatch.HasCaught()) {
    tryCatch.ReThrow();
    return v8::MaybeLocal<v8::Object>();
  }
  return scope.Escape(exports);
}

// Names are forgotten as well, so the next binding(name) binds anew on a fresh exports object.
void Runtime::disposeBindings() { state_->bindings->disposeAll(state_->isolate); }

}  // namespace host
}  // namespace titanium

// What a Runtime holds, shared by the files that implement its jobs.
#pragma once

#include <jni.h>
#include <v8.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "titanium/JNIUtil.h"
#include "titanium/host/Runtime.h"

namespace titanium {
namespace host {

namespace internal {
class JsLoop;
class PromiseRejections;
class RuntimeBindings;
}  // namespace internal

struct Runtime::State {
  State();
  ~State();

  // Entered for the Runtime's whole life; members so that they close in
  // reverse order when the Runtime goes.
  struct Scopes {
    explicit Scopes(v8::Isolate* isolate)
        : isolateScope(isolate),
          handleScope(isolate),
          context(v8::Context::New(isolate)),
          contextScope(context) {}
    v8::Isolate::Scope isolateScope;
    v8::HandleScope handleScope;
    v8::Local<v8::Context> context;
    v8::Context::Scope contextScope;
  };

  std::unique_ptr<v8::ArrayBuffer::Allocator> allocator;
  v8::Isolate* isolate = nullptr;
  JNIEnv* env = nullptr;
  std::optional<JNIScope> jniScope;
  std::optional<Scopes> scopes;
  v8::Global<v8::Context> context;
  v8::Global<v8::Object> kroll;
  // The CommonJS loader's object (runtime/js/modules.js).
  v8::Global<v8::Object> modules;
  std::unique_ptr<internal::RuntimeBindings> bindings;
  std::unique_ptr<internal::PromiseRejections> rejections;
  // The JavaScript thread's loop with the timers.
  std::unique_ptr<internal::JsLoop> loop;
  // The latest exception V8Util::fatalException reported, for the host.
  v8::Global<v8::Value> lastFatal;
};

namespace internal {
// V8Util::fatalException's report, kept in the live Runtime's state.
void keepFatalException(v8::Isolate* isolate, v8::Local<v8::Value> exception);
}  // namespace internal

}  // namespace host
}  // namespace titanium

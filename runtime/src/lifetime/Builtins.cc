// The `Titanium` binding and the runtime's own JavaScript.

#include "lifetime/Builtins.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "jni/Exceptions.h"
#include "lifetime/CommonJs.h"
#include "lifetime/EmbeddedScripts.h"

namespace titanium {
namespace host {
namespace internal {

namespace {

void bindTitanium(v8::Local<v8::Object> exports, v8::Local<v8::Context> context) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::Local<v8::Object> titanium = v8::Object::New(isolate);
  static_cast<void>(titanium->Set(context, newText(isolate, "name"), newText(isolate, "Titanium")));
  static_cast<void>(exports->Set(context, newText(isolate, "Titanium"), titanium));
}

bindings::BindEntry gTitaniumBinding = {"Titanium", &bindTitanium, nullptr};


void nativeBinding(const v8::FunctionCallbackInfo<v8::Value>& info) {
  // The Runtime is a raw pointer inside the function's data, so it has to outlive every script
  // that can still call this function.
  auto* runtime = static_cast<Runtime*>(info.Data().As<v8::External>()->Value());
  v8::Isolate* isolate = info.GetIsolate();
  v8::String::Utf8Value name(isolate, info[0]);
  // Utf8Value holds null when the argument cannot be turned into a string; the call then ends
  // without looking up a binding.
  if (*name == nullptr) return;
  // "a\0b" must not bind "a".
  if (std::strlen(*name) != static_cast<size_t>(name.length())) {
    throwError(isolate, "No such binding: a binding name has no NUL inside");
    return;
  }
  v8::Local<v8::Object> exports;
  // An empty result sets no return value, so an exception raised during the lookup goes on to the
  // script.
  if (runtime->binding(*name).ToLocal(&exports)) info.GetReturnValue().Set(exports);
}

void writeTo(const v8::FunctionCallbackInfo<v8::Value>& info, FILE* stream) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::String> text;
  // ToString can run script and can throw, for a Symbol for instance; nothing is written then and
  // the exception stays pending for the caller.
  if (!info[0]->ToString(isolate->GetCurrentContext()).ToLocal(&text)) return;
  const std::string line = utf8(isolate, text);
  // Written by length, not as a C string, so a NUL inside the text does not cut the line short.
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fputc('\n', stream);
  // Flushed on each line, so that output is not left in the buffer when stdout is no terminal or
  // the process dies.
  std::fflush(stream);
}

void writeOut(const v8::FunctionCallbackInfo<v8::Value>& info) { writeTo(info, stdout); }

// What the console's formatting cannot tell from JavaScript: a Proxy's
// target (shown without running its traps) and a promise's state.
void peek(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Value> value = info[0];
  v8::Local<v8::Array> result;
  if (value->IsProxy()) {
    v8::Local<v8::Value> items[] = {newText(isolate, "proxy"), value.As<v8::Proxy>()->GetTarget()};
    result = v8::Array::New(isolate, items, 2);
  } else if (value->IsPromise()) {
    v8::Local<v8::Promise> promise = value.As<v8::Promise>();
    const v8::Promise::PromiseState state = promise->State();
    // Result() may only be asked of a settled promise, V8 aborts on a pending one; hence undefined
    // fills the third place while the state is "pending".
    v8::Local<v8::Value> items[] = {
        newText(isolate, "promise"),
        newText(isolate, state == v8::Promise::kPending     ? "pending"
                         : state == v8::Promise::kFulfilled ? "fulfilled"
                                                            : "rejected"),
        state == v8::Promise::kPending ? v8::Undefined(isolate).As<v8::Value>()
                                       : promise->Result()};
    result = v8::Array::New(isolate, items, 3);
  } else {
    v8::Local<v8::Value> items[] = {v8::String::Empty(isolate)};
    result = v8::Array::New(isolate, items, 1);
  }
  static_cast<void>(context);
  info.GetReturnValue().Set(result);
}
void writeErr(const v8::FunctionCallbackInfo<v8::Value>& info) { writeTo(info, stderr); }

// A console method as Node's inspector binding makes it: V8's own method
// first (for a debugger, which records the stack from the caller, this
// native function being no frame of it), then the host's.
void consoleCall(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  // Arguments 0 and 1 are the two functions, the rest belongs to the console call. Without both
  // functions the call does nothing and returns undefined.
  if (info.Length() < 2 || !info[0]->IsFunction() || !info[1]->IsFunction()) return;
  std::vector<v8::Local<v8::Value>> args;
  // With (first, second, "a", 1) both functions get ("a", 1) and count is 2.
  for (int i = 2; i < info.Length(); ++i) args.push_back(info[i]);
  const int count = static_cast<int>(args.size());
  // An empty result means that V8's method threw: the host's is skipped and the exception goes on
  // to the script.
  if (info[0].As<v8::Function>()->Call(context, info.This(), count, args.data()).IsEmpty()) return;
  v8::Local<v8::Value> result;
  if (info[1].As<v8::Function>()->Call(context, info.This(), count, args.data()).ToLocal(&result)) {
    info.GetReturnValue().Set(result);
  }
}

void nowMs(const v8::FunctionCallbackInfo<v8::Value>& info) {
  using namespace std::chrono;
  // A steady clock never jumps when the wall clock is set, but its epoch is arbitrary: only the
  // difference of two readings means anything. The double keeps fractions of a millisecond.
  info.GetReturnValue().Set(
      duration<double, std::milli>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

// Compares by content, so `name` must be a valid C string. The result points at a static record,
// which the caller must not free.
bindings::BindEntry* builtinBinding(const char* name) {
  return std::strcmp(name, gTitaniumBinding.name) == 0 ? &gTitaniumBinding : nullptr;
}

// Opens no HandleScope of its own, so the caller must have one open. Any failing step in here ends
// the process through ToLocalChecked.
v8::Local<v8::Object> runRuntimeScript(v8::Local<v8::Context> context, Runtime* runtime,
                                       v8::Local<v8::Object>* modules) {
  v8::Isolate* isolate = context->GetIsolate();
  // The handles live in the caller's scope: two escape from here.
  // The runtime's scripts under names of their own, apart from the app's.
  auto compile = [&](const char* name) {
    const EmbeddedScript* script = embeddedScript(name);
    v8::ScriptOrigin origin(isolate, newText(isolate, (std::string("ti-host:runtime/") + name).c_str()));
    v8::Local<v8::String> source =
        v8::String::NewFromUtf8(isolate, script->source, v8::NewStringType::kNormal,
                                static_cast<int>(script->size))
            .ToLocalChecked();
    // Each script's completion value must be a function; it is that function, not the script, that
    // takes the arguments.
    return v8::Script::Compile(context, source, &origin)
        .ToLocalChecked()
        ->Run(context)
        .ToLocalChecked()
        .As<v8::Function>();
  };
  auto native = [&](v8::FunctionCallback callback) -> v8::Local<v8::Value> {
    return v8::Function::New(context, callback, v8::External::New(isolate, runtime))
        .ToLocalChecked();
  };
  v8::Local<v8::Value> peekFunction = native(peek);
  v8::Local<v8::Value> util = compile("console.js")
                                  ->Call(context, v8::Undefined(isolate), 1, &peekFunction)
                                  .ToLocalChecked();
  v8::Local<v8::Function> factory = compile("kroll.js");
  // Passed by position: the order must match the parameters of the function in kroll.js, and the
  // count in the call below must match this array.
  v8::Local<v8::Value> args[] = {context->Global(), native(nativeBinding), native(writeOut),
                                 native(writeErr), native(nowMs), util, native(consoleCall)};
  v8::Local<v8::Value> kroll =
      factory->Call(context, v8::Undefined(isolate), 7, args).ToLocalChecked();
  // The runtime's own script, run on a fresh context: it cannot fail but
  // for a fault of its own.
  *modules = makeModuleLoader(context, util).ToLocalChecked();
  return kroll.As<v8::Object>();
}

}  // namespace internal
}  // namespace host
}  // namespace titanium

// The `Titanium` binding and the runtime's own JavaScript.

#include "lifetime/Builtins.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "jni/Exceptions.h"
#include "lifetime/ConsoleScript.h"

namespace titanium {
namespace host {
namespace internal {

namespace {

// Gives a new context its built-in JavaScript surface: one named native binding and the globals
// kroll and console. runRuntimeScript evaluates the console script first, with peek as its helper,
// then passes the resulting formatter and the native callbacks to the kroll script, which installs
// both globals. From then on console calls format their arguments in JavaScript and end in
// writeTo, while kroll.binding ends in nativeBinding. The callbacks carry a raw Runtime pointer,
// which nativeBinding dereferences, so the runtime has to outlive any script that can still call
// it.
void bindTitanium(v8::Local<v8::Object> exports, v8::Local<v8::Context> context) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::Local<v8::Object> titanium = v8::Object::New(isolate);
  static_cast<void>(titanium->Set(context, newText(isolate, "name"), newText(isolate, "Titanium")));
  // The object sits one level down, so a script holding these exports reads exports.Titanium.name;
  // lazyGet relies on the same shape when it returns getBinding(binding)[name].
  static_cast<void>(exports->Set(context, newText(isolate, "Titanium"), titanium));
}

// Static storage, because builtinBinding hands out its address.
bindings::BindEntry gTitaniumBinding = {"Titanium", &bindTitanium, nullptr};

// kroll and console. What it is handed: binding(name), writeOut(text),
// writeErr(text), and the console's formatting (ConsoleScript.h).
constexpr char kRuntimeScript[] = R"JS(
(function (global, nativeBinding, writeOut, writeErr, util) {
  'use strict';
  var nativeModules = {
    bootstrap: {
      lazyGet: function lazyGet(object, binding, name, namespace, getBinding) {
        return getBinding(binding)[name];
      }
    },
    invoker: {}
  };
  var kroll = {
    binding: function binding(name) { return nativeBinding(String(name)); },
    NativeModule: {
      require: function require(id) {
        if (Object.prototype.hasOwnProperty.call(nativeModules, id)) {
          return nativeModules[id];
        }
        throw new Error('No such native module: ' + id);
      }
    }
  };
  global.kroll = kroll;
  // V8's own console reaches a debugger that is attached (and does nothing
  // otherwise): each line goes there too.
  var v8Console = global.console;
  function mirror(name, args) {
    if (v8Console && typeof v8Console[name] === 'function') v8Console[name].apply(v8Console, args);
  }
  global.console = {
    log: function log() { mirror('log', arguments); writeOut(util.format.apply(null, arguments)); },
    info: function info() { mirror('info', arguments); writeOut(util.format.apply(null, arguments)); },
    debug: function debug() { mirror('debug', arguments); writeOut(util.format.apply(null, arguments)); },
    warn: function warn() { mirror('warn', arguments); writeErr(util.format.apply(null, arguments)); },
    error: function error() { mirror('error', arguments); writeErr(util.format.apply(null, arguments)); }
  };
  return kroll;
})
)JS";

void nativeBinding(const v8::FunctionCallbackInfo<v8::Value>& info) {
  auto* runtime = static_cast<Runtime*>(info.Data().As<v8::External>()->Value());
  v8::Isolate* isolate = info.GetIsolate();
  v8::String::Utf8Value name(isolate, info[0]);
  // A null buffer means the value could not be turned into a string. kroll.binding applies
  // String() first, so a throwing toString surfaces there instead.
  if (*name == nullptr) return;
  // "a\0b" must not bind "a".
  if (std::strlen(*name) != static_cast<size_t>(name.length())) {
    throwError(isolate, "No such binding: a binding name has no NUL inside");
    return;
  }
  v8::Local<v8::Object> exports;
  // An empty result leaves the return value unset, so the script sees undefined unless an
  // exception is pending.
  if (runtime->binding(*name).ToLocal(&exports)) info.GetReturnValue().Set(exports);
}

void writeTo(const v8::FunctionCallbackInfo<v8::Value>& info, FILE* stream) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::String> text;
  // On failure the exception from the conversion stays pending for the calling script, and no
  // partial line is written.
  if (!info[0]->ToString(isolate->GetCurrentContext()).ToLocal(&text)) return;
  const std::string line = utf8(isolate, text);
  // Written by length and not as a C string, so a NUL inside the text does not cut the line short.
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fputc('\n', stream);
  // Flushed line by line, so output is not left in the stdio buffer if the process dies soon
  // after.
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
    // Only one layer is removed here; for a proxy around a proxy, formatValue calls peek again on
    // the target.
    v8::Local<v8::Value> items[] = {newText(isolate, "proxy"), value.As<v8::Proxy>()->GetTarget()};
    result = v8::Array::New(isolate, items, 2);
  } else if (value->IsPromise()) {
    v8::Local<v8::Promise> promise = value.As<v8::Promise>();
    const v8::Promise::PromiseState state = promise->State();
    // V8 does not allow Result() on a pending promise, hence the undefined in its place.
    // Promise.resolve(5) gives promise, fulfilled, 5, which the console shows as Promise { 5 }.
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

}  // namespace

// The match is exact and case-sensitive: "titanium" yields null.
bindings::BindEntry* builtinBinding(const char* name) {
  return std::strcmp(name, gTitaniumBinding.name) == 0 ? &gTitaniumBinding : nullptr;
}

v8::Local<v8::Object> runRuntimeScript(v8::Local<v8::Context> context, Runtime* runtime) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::EscapableHandleScope scope(isolate);
  // The runtime's scripts under names of their own, apart from the app's.
  auto compile = [&](const char* source, const char* name) {
    v8::ScriptOrigin origin(isolate, newText(isolate, name));
    // ToLocalChecked ends the process on an empty result, so each script must compile, run without
    // throwing and evaluate to a function.
    return v8::Script::Compile(context, newText(isolate, source), &origin)
        .ToLocalChecked()
        ->Run(context)
        .ToLocalChecked()
        .As<v8::Function>();
  };
  auto native = [&](v8::FunctionCallback callback) -> v8::Local<v8::Value> {
    return v8::Function::New(context, callback, v8::External::New(isolate, runtime))
        .ToLocalChecked();
  };
  // Typed as a Value so that its address can serve directly as the one-element argument array
  // below.
  v8::Local<v8::Value> peekFunction = native(peek);
  v8::Local<v8::Value> util = compile(kConsoleScript, "ti-host:runtime/console.js")
                                  ->Call(context, v8::Undefined(isolate), 1, &peekFunction)
                                  .ToLocalChecked();
  v8::Local<v8::Function> factory = compile(kRuntimeScript, "ti-host:runtime/kroll.js");
  // The order must match the parameters of the kroll script: global, nativeBinding, writeOut,
  // writeErr, util.
  v8::Local<v8::Value> args[] = {context->Global(), native(nativeBinding), native(writeOut),
                                 native(writeErr), util};
  // This call is what replaces global.console; the script saves V8's own console just before, for
  // mirroring.
  v8::Local<v8::Value> kroll =
      factory->Call(context, v8::Undefined(isolate), 5, args).ToLocalChecked();
  return scope.Escape(kroll.As<v8::Object>());
}

}  // namespace internal
}  // namespace host
}  // namespace titanium

// Loading code into a Runtime: a module the way the runtime requires one
// (its binding's bootstrap script, then the script's bootstrap function),
// and plain scripts.

#include <string>

#include "jni/Exceptions.h"
#include "base/RuntimeState.h"

namespace titanium {
namespace host {

using internal::newText;
using internal::throwError;

v8::MaybeLocal<v8::Value> Runtime::requireModule(const char* moduleId) {
  v8::Isolate* isolate = state_->isolate;
  v8::EscapableHandleScope scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Object> exports;
  if (!binding(moduleId).ToLocal(&exports)) return v8::MaybeLocal<v8::Value>();

  v8::Local<v8::Value> source;
  if (!exports->Get(context, newText(isolate, "bootstrap")).ToLocal(&source)) {
    return v8::MaybeLocal<v8::Value>();
  }
  if (!source->IsString()) {
    throwError(isolate, std::string("The binding ") + moduleId + " has no bootstrap script");
    return v8::MaybeLocal<v8::Value>();
  }
  v8::ScriptOrigin origin(isolate,
                          newText(isolate, (std::string(moduleId) + "/bootstrap.js").c_str()));
  v8::ScriptCompiler::Source compilerSource(source.As<v8::String>(), origin);
  v8::Local<v8::String> parameters[] = {newText(isolate, "kroll"), newText(isolate, "exports")};
  v8::Local<v8::Function> body;
  if (!v8::ScriptCompiler::CompileFunctionInContext(context, &compilerSource, 2, parameters,
                                                    0, nullptr)
           .ToLocal(&body)) {
    return v8::MaybeLocal<v8::Value>();
  }
  v8::Local<v8::Object> moduleExports = v8::Object::New(isolate);
  v8::Local<v8::Value> bodyArgs[] = {v8::Local<v8::Object>::New(isolate, state_->kroll),
                                     moduleExports};
  v8::Local<v8::Value> ignored;
  if (!body->Call(context, v8::Undefined(isolate), 2, bodyArgs).ToLocal(&ignored)) {
    return v8::MaybeLocal<v8::Value>();
  }
  v8::Local<v8::Value> bootstrap;
  if (!moduleExports->Get(context, newText(isolate, "bootstrap")).ToLocal(&bootstrap)) {
    return v8::MaybeLocal<v8::Value>();
  }
  if (!bootstrap->IsFunction()) {
    throwError(isolate, std::string("The bootstrap script of ") + moduleId +
                            " exports no bootstrap function");
    return v8::MaybeLocal<v8::Value>();
  }
  v8::Local<v8::Value> bootstrapArgs[] = {exports};
  v8::Local<v8::Value> module;
  if (!bootstrap.As<v8::Function>()
           ->Call(context, v8::Undefined(isolate), 1, bootstrapArgs)
           .ToLocal(&module)) {
    return v8::MaybeLocal<v8::Value>();
  }
  return scope.Escape(module);
}

v8::MaybeLocal<v8::Value> Runtime::run(const std::string& source, const std::string& name) {
  v8::Isolate* isolate = state_->isolate;
  v8::EscapableHandleScope scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::String> code;
  if (!v8::String::NewFromUtf8(isolate, source.data(), v8::NewStringType::kNormal,
                               static_cast<int>(source.size()))
           .ToLocal(&code)) {
    throwError(isolate, "Script too long");
    return v8::MaybeLocal<v8::Value>();
  }
  v8::ScriptOrigin origin(isolate, newText(isolate, name.c_str()));
  v8::Local<v8::Script> script;
  v8::Local<v8::Value> result;
  if (!v8::Script::Compile(context, code, &origin).ToLocal(&script) ||
      !script->Run(context).ToLocal(&result)) {
    return v8::MaybeLocal<v8::Value>();
  }
  return scope.Escape(result);
}

}  // namespace host
}  // namespace titanium

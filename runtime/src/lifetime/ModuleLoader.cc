// Loading code into a Runtime: a module the way the runtime requires one
// (its binding's bootstrap script, then the script's bootstrap function),
// and plain scripts.

#include <cstring>
#include <string>

#include "jni/Exceptions.h"
#include "base/RuntimeState.h"
#include "lifetime/EmbeddedScripts.h"

namespace titanium {
namespace host {

using internal::newText;
using internal::throwError;

namespace {

// The modules served from the runtime's own JavaScript (runtime/js), by the
// ids a script requires them with. Each script is a function of (exports,
// require, module) whose `require` reaches these ids, the internal ones
// among them; a script's require() reaches only the public ones.
struct BuiltinModule {
  // An id is matched whole and case for case, prefix included, so "node:test" is served while a
  // plain "test" is unknown here.
  const char* id;
  const char* script;
  // True hides the row from lookups made without internalToo: a public request for
  // "internal/test/inspect" then ends as unknown, exactly like a misspelt id.
  bool internal;
};
// Ids must stay unique, since the lookup runs through the whole table and a later duplicate would
// win. Scripts may repeat: "assert" and "node:assert" share test/assert.js.
constexpr BuiltinModule kBuiltinModules[] = {
    {"node:test", "test/test.js", false},
    {"node:assert", "test/assert.js", false},
    {"assert", "test/assert.js", false},
    {"node:assert/strict", "test/assert_strict.js", false},
    {"assert/strict", "test/assert_strict.js", false},
    {"internal/test/inspect", "test/inspect.js", true},
    {"internal/test/reporters", "test/reporters.js", true},
};

// Declared ahead because requireInternal calls it, while its definition makes a function out of
// requireInternal.
v8::MaybeLocal<v8::Value> loadBuiltin(v8::Local<v8::Context> context, const std::string& id,
                                      bool internalToo, bool* known);

// The `require` handed to each built-in script. It looks ids up with the internal rows included,
// and on failure returns to JavaScript with an exception pending rather than a value.
void requireInternal(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::String::Utf8Value id(isolate, info[0]);
  bool known = false;
  v8::Local<v8::Value> exports;
  // *id is null when the argument cannot be turned into a string; no lookup is made then, `known`
  // stays false and the error names an empty id.
  if (*id != nullptr && loadBuiltin(context, *id, true, &known).ToLocal(&exports)) {
    info.GetReturnValue().Set(exports);
  } else if (!known) {
    // Only an unknown id is reported here. When a known module's script throws, that exception is
    // already pending and has to reach the requiring script unchanged.
    throwError(isolate, std::string("Cannot find module '") + (*id ? *id : "") + "'");
  }
}

// Each script's module.exports, kept by script name on the context's
// global under a private key, so that every id of a script yields one
// object.
v8::MaybeLocal<v8::Value> loadBuiltin(v8::Local<v8::Context> context, const std::string& id,
                                      bool internalToo, bool* known) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::EscapableHandleScope scope(isolate);
  *known = false;
  // Stays null both for an id missing from the table and for an internal row the caller may not
  // see.
  const BuiltinModule* module = nullptr;
  for (const BuiltinModule& candidate : kBuiltinModules) {
    if (id == candidate.id && (internalToo || !candidate.internal)) module = &candidate;
  }
  // Empty without an exception: the caller tells this case from a failed load by *known being
  // false, and decides itself whether to throw.
  if (module == nullptr) return v8::MaybeLocal<v8::Value>();
  *known = true;
  const internal::EmbeddedScript* script = internal::embeddedScript(module->script);
  if (script == nullptr) {
    throwError(isolate, std::string("The built-in module ") + id + " is missing from this build");
    return v8::MaybeLocal<v8::Value>();
  }
  // ForApi gives the same key for the same name throughout the isolate, so the cache is found
  // again on every call without a handle kept in native code. Living on the global, the cache
  // belongs to one context.
  v8::Local<v8::Private> cacheKey =
      v8::Private::ForApi(isolate, newText(isolate, "ti-host:builtin-modules"));
  v8::Local<v8::Object> global = context->Global();
  v8::Local<v8::Value> cacheValue;
  if (!global->GetPrivate(context, cacheKey).ToLocal(&cacheValue)) return v8::MaybeLocal<v8::Value>();
  // On the first load in a context the private property reads as undefined, so the cache object is
  // made and attached then.
  if (!cacheValue->IsObject()) {
    cacheValue = v8::Object::New(isolate);
    if (!global->SetPrivate(context, cacheKey, cacheValue).FromMaybe(false)) {
      return v8::MaybeLocal<v8::Value>();
    }
  }
  v8::Local<v8::Object> cache = cacheValue.As<v8::Object>();
  v8::Local<v8::String> name = newText(isolate, module->script);
  v8::Local<v8::Value> cached;
  if (!cache->Get(context, name).ToLocal(&cached)) return v8::MaybeLocal<v8::Value>();
  // The cache holds the module object, not its exports, and "exports" is read anew each time. A
  // script that replaced module.exports is thus seen with its final value, and one still running
  // with what it has so far.
  if (cached->IsObject()) {
    v8::Local<v8::Value> exports;
    if (!cached.As<v8::Object>()->Get(context, newText(isolate, "exports")).ToLocal(&exports)) {
      return v8::MaybeLocal<v8::Value>();
    }
    return scope.Escape(exports);
  }
  v8::Local<v8::String> source;
  if (!v8::String::NewFromUtf8(isolate, script->source, v8::NewStringType::kNormal,
                               static_cast<int>(script->size))
           .ToLocal(&source)) {
    return v8::MaybeLocal<v8::Value>();
  }
  // The name shown in stack traces, for example "ti-host:runtime/test/assert.js".
  v8::ScriptOrigin origin(isolate,
                          newText(isolate, (std::string("ti-host:runtime/") + module->script).c_str()));
  v8::Local<v8::Script> compiled;
  v8::Local<v8::Value> factory;
  // Running the script only evaluates it to its function, the completion value; the module's own
  // code runs at the call below.
  if (!v8::Script::Compile(context, source, &origin).ToLocal(&compiled) ||
      !compiled->Run(context).ToLocal(&factory)) {
    return v8::MaybeLocal<v8::Value>();
  }
  if (!factory->IsFunction()) {
    throwError(isolate, std::string("The built-in module ") + id + " is not a function");
    return v8::MaybeLocal<v8::Value>();
  }
  v8::Local<v8::Object> moduleObject = v8::Object::New(isolate);
  v8::Local<v8::Object> exports = v8::Object::New(isolate);
  v8::Local<v8::Function> require;
  // The operands run in order, so the module object enters the cache only once it has its exports
  // and `require` exists; a failure before that leaves no entry behind.
  if (!moduleObject->Set(context, newText(isolate, "exports"), exports).FromMaybe(false) ||
      !v8::Function::New(context, requireInternal).ToLocal(&require) ||
      // Kept before the script runs: two scripts that require each other
      // see each other's exports as far as they are made.
      !cache->Set(context, name, moduleObject).FromMaybe(false)) {
    return v8::MaybeLocal<v8::Value>();
  }
  // The order is the contract with the scripts: exports, require, module.
  v8::Local<v8::Value> args[] = {exports, require, moduleObject};
  v8::Local<v8::Value> ignored;
  if (!factory.As<v8::Function>()->Call(context, v8::Undefined(isolate), 3, args).ToLocal(&ignored)) {
    // Drops the entry of a script that threw, so the next require runs it again instead of
    // returning half-filled exports.
    static_cast<void>(cache->Delete(context, name));
    return v8::MaybeLocal<v8::Value>();
  }
  v8::Local<v8::Value> result;
  // Read back from the module object, as the script may have assigned a new module.exports in
  // place of the object passed in.
  if (!moduleObject->Get(context, newText(isolate, "exports")).ToLocal(&result)) {
    return v8::MaybeLocal<v8::Value>();
  }
  return scope.Escape(result);
}

}  // namespace

// An empty result with *known false means no built-in has this id and nothing was thrown, so the
// caller can look elsewhere; with *known true the load itself failed.
v8::MaybeLocal<v8::Value> Runtime::requireBuiltin(v8::Local<v8::Context> context,
                                                  const std::string& id, bool* known,
                                                  bool allowInternal) {
  return loadBuiltin(context, id, allowInternal, known);
}

// Works in two stages: the binding's "bootstrap" string is compiled and run to obtain a bootstrap
// function, which then receives the binding's exports and returns the module. The result is not
// cached here, so each call runs both stages again.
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
  // Compiled as a function body, the source sees `kroll` and `exports` as parameters and its
  // top-level declarations stay off the global.
  v8::ScriptCompiler::Source compilerSource(source.As<v8::String>(), origin);
  v8::Local<v8::String> parameters[] = {newText(isolate, "kroll"), newText(isolate, "exports")};
  v8::Local<v8::Function> body;
  if (!v8::ScriptCompiler::CompileFunctionInContext(context, &compilerSource, 2, parameters,
                                                    0, nullptr)
           .ToLocal(&body)) {
    return v8::MaybeLocal<v8::Value>();
  }
  // Kept apart from the binding's exports because both use the name "bootstrap": there it is the
  // source text, here the function. In one shared object the function would overwrite the text,
  // and the next call would fail the string check.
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
  // Here the binding's own exports go in, not the object the script filled.
  v8::Local<v8::Value> bootstrapArgs[] = {exports};
  v8::Local<v8::Value> module;
  if (!bootstrap.As<v8::Function>()
           ->Call(context, v8::Undefined(isolate), 1, bootstrapArgs)
           .ToLocal(&module)) {
    return v8::MaybeLocal<v8::Value>();
  }
  return scope.Escape(module);
}

// Runs the source as a classic script, so its top-level `var` and function declarations remain on
// the global for later scripts. The value returned is that of the last expression statement.
v8::MaybeLocal<v8::Value> Runtime::run(const std::string& source, const std::string& name) {
  v8::Isolate* isolate = state_->isolate;
  v8::EscapableHandleScope scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::String> code;
  // The length is passed, so NUL characters inside the source survive. The conversion yields
  // nothing for text beyond V8's string limit.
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

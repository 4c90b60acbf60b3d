// The app's CommonJS modules: the loader is runtime/js/modules.js; here is
// what it needs of the file system and of V8's compiler, and the host's
// entry points (titanium/host/CommonJs.h).

#include "titanium/host/CommonJs.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/RuntimeState.h"
#include "base/Text.h"
#include "jni/Exceptions.h"
#include "lifetime/CommonJs.h"
#include "lifetime/EmbeddedScripts.h"

namespace titanium {
namespace host {

namespace internal {

namespace {

// The path a script gave, or false when it holds a NUL (which would name
// another file to the C library).
bool pathOf(const v8::FunctionCallbackInfo<v8::Value>& info, std::string* path) {
  v8::Isolate* isolate = info.GetIsolate();
  // Checked before the cast below, which is valid for strings only. No conversion is tried, so no
  // script runs here.
  if (!info[0]->IsString()) return false;
  *path = utf8(isolate, info[0].As<v8::String>());
  // strlen stops at the first NUL while size() counts past it: "a\0b" gives 1 against 3 and is
  // refused.
  return std::strlen(path->c_str()) == path->size();
}

// 0: nothing there, 1: a file, 2: a folder.
void statPath(const v8::FunctionCallbackInfo<v8::Value>& info) {
  std::string path;
  struct stat status;
  int kind = 0;
  // A value that is no string, a name with a NUL and a failing stat all leave 0, so a lookup can
  // try the next candidate without catching anything. stat follows links, so a link to a file
  // counts as a file.
  if (pathOf(info, &path) && ::stat(path.c_str(), &status) == 0) {
    // Something that exists but is neither a regular file nor a folder, such as a socket, counts
    // as nothing there.
    kind = S_ISREG(status.st_mode) ? 1 : S_ISDIR(status.st_mode) ? 2 : 0;
  }
  info.GetReturnValue().Set(kind);
}

void readFile(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  std::string path;
  if (!pathOf(info, &path)) {
    throwError(isolate, "cannot read a file whose name is no string or holds a NUL");
    return;
  }
  // On Linux a folder can be opened this way as well; it fails at the first read and is reported
  // by the ferror branch below.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    throwError(isolate, "cannot read '" + path + "': " + std::strerror(errno));
    return;
  }
  std::string text;
  char buffer[65536];
  std::size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, count);
  // fread returns 0 both at the end and on an error; only ferror tells them apart. A file of
  // 150000 bytes comes as 65536, 65536 and 18928, then 0 with no error.
  const bool failed = std::ferror(file) != 0;
  // Saved before fclose, which may set errno itself and would then put the wrong reason in the
  // message.
  const int readErrno = errno;
  std::fclose(file);
  if (failed) {
    throwError(isolate, "cannot read '" + path + "': " + std::strerror(readErrno));
    return;
  }
  v8::Local<v8::String> source;
  // The size is checked first, because the cast to int below is only sound for a length within
  // kMaxLength. Bytes that are not valid UTF-8 do not fail here: V8 puts replacement characters in
  // their place.
  if (text.size() > static_cast<std::size_t>(v8::String::kMaxLength) ||
      !v8::String::NewFromUtf8(isolate, text.data(), v8::NewStringType::kNormal,
                               static_cast<int>(text.size()))
           .ToLocal(&source)) {
    throwError(isolate, "cannot read '" + path + "': it is longer than a string may be");
    return;
  }
  info.GetReturnValue().Set(source);
}

// The path with its links resolved, so that one file is one module
// whatever way it was reached; the path as given when it cannot be.
void realPath(const v8::FunctionCallbackInfo<v8::Value>& info) {
  std::string path;
  if (!pathOf(info, &path)) {
    // The argument goes back untouched, whatever its type, so resolving a path never throws for a
    // bad one.
    info.GetReturnValue().Set(info[0]);
    return;
  }
  // With a null buffer realpath allocates the result itself, and it must be released with free. It
  // fails when any part of the path does not exist.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) {
    info.GetReturnValue().Set(info[0]);
    return;
  }
  const std::string text = resolved;
  std::free(resolved);
  v8::Local<v8::String> result;
  if (v8::String::NewFromUtf8(info.GetIsolate(), text.data(), v8::NewStringType::kNormal,
                              static_cast<int>(text.size()))
          .ToLocal(&result)) {
    info.GetReturnValue().Set(result);
  }
}

// compile(source, filename, parameters)
void compile(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  // All three are checked before the casts below, which do not convert. The names inside the array
  // are checked later, by compileModuleBody.
  if (!info[0]->IsString() || !info[1]->IsString() || !info[2]->IsArray()) {
    throwError(isolate, "compile(source, filename, parameters) takes two strings and an array");
    return;
  }
  v8::Local<v8::Function> body;
  // When this is empty an exception is already pending, and returning hands it to the script that
  // called.
  if (compileModuleBody(context, info[0].As<v8::String>(), info[1].As<v8::String>(),
                        info[2].As<v8::Array>())
          .ToLocal(&body)) {
    info.GetReturnValue().Set(body);
  }
}

void embedded(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  std::string name;
  // pathOf serves here for its checks alone: the name is looked up among the embedded scripts, not
  // on disk. A bad or unknown name gives undefined instead of an exception.
  if (!pathOf(info, &name)) return;
  const EmbeddedScript* script = embeddedScript(name.c_str());
  if (script == nullptr) return;
  v8::Local<v8::String> source;
  if (v8::String::NewFromUtf8(isolate, script->source, v8::NewStringType::kNormal,
                              static_cast<int>(script->size))
          .ToLocal(&source)) {
    info.GetReturnValue().Set(source);
  }
}

// False when either the function cannot be made or the property cannot be set; a throwing Set
// counts as false too. The function carries no data, so a callback installed this way has only its
// arguments and the isolate to work from.
bool setFunction(v8::Local<v8::Context> context, v8::Local<v8::Object> target, const char* name,
                 v8::FunctionCallback callback) {
  v8::Local<v8::Function> function;
  return v8::Function::New(context, callback).ToLocal(&function) &&
         target->Set(context, newText(context->GetIsolate(), name), function).FromMaybe(false);
}

// The loader's object from the live runtime's state, and one of its
// functions.
bool loaderFunction(Runtime::State& state, const char* name, v8::Local<v8::Object>* loader,
                    v8::Local<v8::Function>* function) {
  // Each host entry point of CommonJs starts here. The caller needs an open HandleScope and an
  // entered context, since the lookup uses the current one. On false an exception is pending,
  // thrown here or by the property read, so callers just return.
  v8::Isolate* isolate = state.isolate;
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  if (state.modules.IsEmpty()) {
    throwError(isolate, "The runtime has no CommonJS loader");
    return false;
  }
  *loader = v8::Local<v8::Object>::New(isolate, state.modules);
  v8::Local<v8::Value> value;
  if (!(*loader)->Get(context, newText(isolate, name)).ToLocal(&value)) return false;
  // A property that does not exist reads as undefined without throwing, so a missing function is
  // caught here and not by the read above.
  if (!value->IsFunction()) {
    throwError(isolate, std::string("The CommonJS loader has no function ") + name);
    return false;
  }
  *function = value.As<v8::Function>();
  return true;
}

}  // namespace

// Compiles the source as the body of a function with the given parameter names, for the loader's
// `compile` as well as for runMain. No wrapper text is put around the source, so lines and columns
// in errors are those of the file. An empty result means an exception is pending.
v8::MaybeLocal<v8::Function> compileModuleBody(v8::Local<v8::Context> context,
                                               v8::Local<v8::String> source,
                                               v8::Local<v8::String> filename,
                                               v8::Local<v8::Array> parameters) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::EscapableHandleScope scope(isolate);
  std::vector<v8::Local<v8::String>> names;
  for (uint32_t i = 0; i < parameters->Length(); ++i) {
    v8::Local<v8::Value> name;
    // Reading an element can run script and throw, in which case V8 keeps the later of the two
    // exceptions.
    if (!parameters->Get(context, i).ToLocal(&name) || !name->IsString()) {
      throwError(isolate, "A module's parameters are strings");
      return v8::MaybeLocal<v8::Function>();
    }
    names.push_back(name.As<v8::String>());
  }
  // The filename becomes the script's name in stack traces and to a debugger.
  v8::ScriptOrigin origin(isolate, filename);
  v8::ScriptCompiler::Source compilerSource(source, origin);
  v8::Local<v8::Function> body;
  if (!v8::ScriptCompiler::CompileFunctionInContext(context, &compilerSource,
                                                    names.size(), names.data(), 0, nullptr)
           .ToLocal(&body)) {
    return v8::MaybeLocal<v8::Function>();  // a SyntaxError is thrown
  }
  // The other handles made here die with the scope; the function alone is moved to the caller's,
  // so the caller must have one open.
  return scope.Escape(body);
}

// Runs modules.js, whose value must be a function, and calls it with two objects: the native
// functions below and the internals, which hold `util`. What it returns is the loader that
// loaderFunction later reads from the runtime's state. Any failing step gives an empty result.
v8::MaybeLocal<v8::Object> makeModuleLoader(v8::Local<v8::Context> context,
                                            v8::Local<v8::Value> util) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::EscapableHandleScope scope(isolate);
  const EmbeddedScript* script = embeddedScript("modules.js");
  v8::Local<v8::String> source;
  if (script == nullptr || !v8::String::NewFromUtf8(isolate, script->source,
                                                    v8::NewStringType::kNormal,
                                                    static_cast<int>(script->size))
                                .ToLocal(&source)) {
    return v8::MaybeLocal<v8::Object>();
  }
  // The same "ti-host:runtime/" prefix that runRuntimeScript gives its scripts, which keeps this
  // one apart from the app's files in stack traces.
  v8::ScriptOrigin origin(isolate, newText(isolate, "ti-host:runtime/modules.js"));
  v8::Local<v8::Script> compiled;
  v8::Local<v8::Value> factory;
  // The order of the tests matters: each step uses the handle that the one before it filled.
  if (!v8::Script::Compile(context, source, &origin).ToLocal(&compiled) ||
      !compiled->Run(context).ToLocal(&factory) || !factory->IsFunction()) {
    return v8::MaybeLocal<v8::Object>();
  }
  v8::Local<v8::Object> natives = v8::Object::New(isolate);
  v8::Local<v8::Object> internals = v8::Object::New(isolate);
  // These property names are the contract with modules.js: renaming one here means changing it
  // there. The chain stops at the first failure, so the factory is never called with half the
  // functions.
  if (!setFunction(context, natives, "stat", statPath) ||
      !setFunction(context, natives, "readFile", readFile) ||
      !setFunction(context, natives, "realpath", realPath) ||
      !setFunction(context, natives, "compile", compile) ||
      !setFunction(context, natives, "embedded", embedded) ||
      !internals->Set(context, newText(isolate, "util"), util).FromMaybe(false)) {
    return v8::MaybeLocal<v8::Object>();
  }
  v8::Local<v8::Value> args[] = {natives, internals};
  v8::Local<v8::Value> loader;
  // The loader is used as an object from here on, so a factory that returns a primitive counts as
  // a failure.
  if (!factory.As<v8::Function>()->Call(context, v8::Undefined(isolate), 2, args).ToLocal(&loader) ||
      !loader->IsObject()) {
    return v8::MaybeLocal<v8::Object>();
  }
  return scope.Escape(loader.As<v8::Object>());
}

}  // namespace internal

// Passes the folder to the loader's own `setAppRoot`. Nothing is returned: a failure shows only as
// a pending exception, which a caller sees through its own TryCatch. The same holds for provide.
void CommonJs::setAppRoot(Runtime& runtime, const std::string& folder) {
  v8::Isolate* isolate = runtime.isolate();
  v8::HandleScope scope(isolate);
  v8::Local<v8::Object> loader;
  v8::Local<v8::Function> function;
  if (!internal::loaderFunction(*runtime.state_, "setAppRoot", &loader, &function)) return;
  v8::Local<v8::Value> args[] = {internal::newText(isolate, folder)};
  static_cast<void>(function->Call(runtime.context(), loader, 1, args));
}

// Hands the loader a ready-made value under `id`. `exports` must be a live handle of the caller's;
// the scope opened here frees just the handles made in this call.
void CommonJs::provide(Runtime& runtime, const std::string& id, v8::Local<v8::Value> exports) {
  v8::Isolate* isolate = runtime.isolate();
  v8::HandleScope scope(isolate);
  v8::Local<v8::Object> loader;
  v8::Local<v8::Function> function;
  if (!internal::loaderFunction(*runtime.state_, "provide", &loader, &function)) return;
  v8::Local<v8::Value> args[] = {internal::newText(isolate, id), exports};
  static_cast<void>(function->Call(runtime.context(), loader, 2, args));
}

// Returns what the loader's `requireBuiltin` answers for `id`, or an empty result with the
// exception pending. The value is escaped because the scope here ends with the call.
v8::MaybeLocal<v8::Value> CommonJs::requireBuiltin(Runtime& runtime, const std::string& id) {
  v8::Isolate* isolate = runtime.isolate();
  v8::EscapableHandleScope scope(isolate);
  v8::Local<v8::Object> loader;
  v8::Local<v8::Function> function;
  if (!internal::loaderFunction(*runtime.state_, "requireBuiltin", &loader, &function)) {
    return v8::MaybeLocal<v8::Value>();
  }
  v8::Local<v8::Value> args[] = {internal::newText(isolate, id)};
  v8::Local<v8::Value> exports;
  if (!function->Call(runtime.context(), loader, 1, args).ToLocal(&exports)) {
    return v8::MaybeLocal<v8::Value>();
  }
  return scope.Escape(exports);
}

// Runs the app's main script as a module. The loader prepares the module first, then beforeBody
// runs, and only then is the source compiled and called. Each stage can end the run with an empty
// result, and the later ones are then skipped.
v8::MaybeLocal<v8::Value> CommonJs::runMain(Runtime& runtime, const std::string& source,
                                            const std::string& filename,
                                            const std::string& folder,
                                            const std::function<bool()>& beforeBody) {
  v8::Isolate* isolate = runtime.isolate();
  v8::EscapableHandleScope scope(isolate);
  v8::Local<v8::Context> context = runtime.context();
  v8::Local<v8::Object> loader;
  v8::Local<v8::Function> prepare;
  if (!internal::loaderFunction(*runtime.state_, "prepareMain", &loader, &prepare)) {
    return v8::MaybeLocal<v8::Value>();
  }
  v8::Local<v8::String> name = internal::newText(isolate, filename);
  v8::Local<v8::Value> prepareArgs[] = {name, internal::newText(isolate, folder)};
  v8::Local<v8::Value> prepared;
  v8::Local<v8::Value> parameters;
  // `parameters` is the loader's list of names and `prepared` the values for them. Both must be in
  // the same order, since they meet by position when the body is called.
  if (!prepare->Call(context, loader, 2, prepareArgs).ToLocal(&prepared) || !prepared->IsArray() ||
      !loader->Get(context, internal::newText(isolate, "parameters")).ToLocal(&parameters) ||
      !parameters->IsArray()) {
    return v8::MaybeLocal<v8::Value>();
  }
  // [exports, require, module, __filename, __dirname]
  v8::Local<v8::Array> list = prepared.As<v8::Array>();
  constexpr int kCount = 5;
  v8::Local<v8::Value> args[kCount];
  for (int i = 0; i < kCount; ++i) {
    // An array shorter than five does not fail here: the places beyond its end read as undefined.
    if (!list->Get(context, static_cast<uint32_t>(i)).ToLocal(&args[i])) {
      return v8::MaybeLocal<v8::Value>();
    }
  }
  // An empty function is skipped. When beforeBody returns false nothing is thrown here, so an
  // empty result does not by itself mean that an exception is pending.
  if (beforeBody && !beforeBody()) return v8::MaybeLocal<v8::Value>();
  v8::Local<v8::String> code;
  // As in readFile, the size test guards the cast to int.
  if (source.size() > static_cast<std::size_t>(v8::String::kMaxLength) ||
      !v8::String::NewFromUtf8(isolate, source.data(), v8::NewStringType::kNormal,
                               static_cast<int>(source.size()))
           .ToLocal(&code)) {
    internal::throwError(isolate, "Script too long");
    return v8::MaybeLocal<v8::Value>();
  }
  // A "#!" line stays a line, so that lines and columns hold.
  if (source.compare(0, 2, "#!") == 0) {
    // Two characters replace two: "#!/bin/x" becomes "///bin/x", still 8 long, and its line break
    // stays. The comment is needed since "#!" is only allowed at the very start of a script, not
    // in a function body.
    code = v8::String::Concat(isolate, internal::newText(isolate, "//"),
                              internal::newText(isolate, source.substr(2)));
  }
  v8::Local<v8::Function> body;
  v8::Local<v8::Value> result;
  // args[0] is passed twice, as the receiver and as the first argument, so that `this` at the top
  // of the module is `exports`, as in Node.
  if (!internal::compileModuleBody(context, code, name, parameters.As<v8::Array>()).ToLocal(&body) ||
      !body->Call(context, args[0], kCount, args).ToLocal(&result)) {
    return v8::MaybeLocal<v8::Value>();
  }
  // Reached only when the body returned normally: after a throw, `loaded` is not set here. Index 2
  // is `module` in the order given above.
  if (args[2]->IsObject()) {
    static_cast<void>(args[2].As<v8::Object>()->Set(context, internal::newText(isolate, "loaded"),
                                                    v8::True(isolate)));
  }
  // This is what the body itself returned, undefined unless it has a `return` of its own; it is
  // not module.exports.
  return scope.Escape(result);
}

}  // namespace host
}  // namespace titanium

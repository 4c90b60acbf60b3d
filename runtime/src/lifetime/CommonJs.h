// The CommonJS loader's making: runtime/js/modules.js with what it needs
// of the file system and the compiler.
#pragma once

#include <v8.h>

namespace titanium {
namespace host {
namespace internal {

// Runs modules.js in `context`; `util` is the console's formatting, for
// the built-in modules. Yields the loader's object (CommonJs.cc).
v8::MaybeLocal<v8::Object> makeModuleLoader(v8::Local<v8::Context> context,
                                            v8::Local<v8::Value> util);

// Compiles `source` as the body of a function of `parameters`, named
// `filename` in stacks and for a debugger; lines and columns as in the file.
v8::MaybeLocal<v8::Function> compileModuleBody(v8::Local<v8::Context> context,
                                               v8::Local<v8::String> source,
                                               v8::Local<v8::String> filename,
                                               v8::Local<v8::Array> parameters);

}  // namespace internal
}  // namespace host
}  // namespace titanium

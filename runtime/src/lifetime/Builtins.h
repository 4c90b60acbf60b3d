// What the runtime itself gives JavaScript: the `Titanium` binding, and its
// own script, which defines `kroll` (binding, NativeModule.require with
// `bootstrap.lazyGet` and `invoker`) and `console`.
#pragma once

#include <v8.h>

#include "titanium/KrollBindings.h"
#include "titanium/host/Runtime.h"

namespace titanium {
namespace host {
namespace internal {

// The runtime's own record for `name`, found before anything registered;
// null when `name` is none of them.
bindings::BindEntry* builtinBinding(const char* name);

// Runs the runtime's script in `context` and yields `kroll`;
// kroll.binding(name) answers with runtime->binding(name). `modules` gets
// the CommonJS loader's object (CommonJs.h).
v8::Local<v8::Object> runRuntimeScript(v8::Local<v8::Context> context, Runtime* runtime,
                                       v8::Local<v8::Object>* modules);

}  // namespace internal
}  // namespace host
}  // namespace titanium

// What an app script finds on its global object besides the language and the
// runtime's own `console`: require() for the module, and ti.argv with its
// arguments.
#pragma once

#include <v8.h>

#include <string>
#include <vector>

namespace tihost {

constexpr char kModuleId[] = "com.velmora.ti.datacapture.core";

// Installs `require` and `ti` on the context's global object.
// `module` is what require(kModuleId) yields. False with an exception
// pending when V8 refuses.
bool installAppGlobals(v8::Local<v8::Context> context,
                       v8::Local<v8::Value> module,
                       const std::vector<std::string>& scriptArgs);

// A value as a person reads it in a message: strings as they are, plain
// objects and arrays as JSON, everything else through String(value).
std::string displayText(v8::Isolate* isolate, v8::Local<v8::Context> context,
                        v8::Local<v8::Value> value);

}  // namespace tihost

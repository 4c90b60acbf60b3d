// What an app script finds on its global object besides the language and the
// runtime's own `console` and timers: ti.argv with its arguments. (Its
// `require` is its module's, titanium/host/CommonJs.h.)
#pragma once

#include <v8.h>

#include <string>
#include <vector>

namespace tihost {

constexpr char kModuleId[] = "com.velmora.ti.datacapture.core";

// Installs `ti` on the context's global object. False with an exception
// pending when V8 refuses.
bool installAppGlobals(v8::Local<v8::Context> context,
                       const std::vector<std::string>& scriptArgs);

// A string of any UTF-8 text; the empty string when it is longer than V8
// allows.
v8::Local<v8::String> newString(v8::Isolate* isolate, const std::string& text);

// A value as a person reads it in a message: strings as they are, plain
// objects and arrays as JSON, everything else through String(value).
std::string displayText(v8::Isolate* isolate, v8::Local<v8::Context> context,
                        v8::Local<v8::Value> value);

}  // namespace tihost

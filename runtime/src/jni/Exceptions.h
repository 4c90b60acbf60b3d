// Java exceptions into JavaScript, the host's own errors, and JavaScript
// values as text for messages.
#pragma once

#include <jni.h>
#include <v8.h>

#include <string>

namespace titanium {
namespace host {
namespace internal {

// A Java exception pending in `env` becomes a JavaScript exception; true when
// there was one.
bool translatePendingJavaException(v8::Isolate* isolate, JNIEnv* env);

// Throws an Error with `message`: how the host's own failures (an unknown
// binding, a module without a bootstrap script) reach JavaScript.
void throwError(v8::Isolate* isolate, const std::string& message);
// A RangeError with `message`: a value the conversions cannot carry across.
void throwRangeError(v8::Isolate* isolate, const char* message);

// A string of a fixed UTF-8 text, taken as made.
v8::Local<v8::String> newText(v8::Isolate* isolate, const char* text);

// UTF-8 of a value for messages, a Symbol as "Symbol(description)";
// "<unprintable>" when String(value) throws.
std::string toUtf8(v8::Isolate* isolate, v8::Local<v8::Value> value);
// UTF-8 of a string, a lone surrogate written as U+FFFD.
std::string utf8(v8::Isolate* isolate, v8::Local<v8::String> text);
// "Symbol(description)", as String(symbol) gives it.
v8::Local<v8::String> symbolText(v8::Isolate* isolate, v8::Local<v8::Symbol> symbol);

}  // namespace internal
}  // namespace host
}  // namespace titanium

// JavaScript text for messages and for the host's own strings, on V8 alone.
#pragma once

#include <v8.h>

#include <string>

namespace titanium {
namespace host {
namespace internal {

// A string of a fixed UTF-8 text, taken as made.
v8::Local<v8::String> newText(v8::Isolate* isolate, const char* text);
// A string of any UTF-8 text (a path, a file's contents); the empty string
// when it is longer than V8 allows.
v8::Local<v8::String> newText(v8::Isolate* isolate, const std::string& text);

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

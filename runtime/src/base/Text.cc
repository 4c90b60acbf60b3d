/*
 * Turns C++ text into V8 strings and V8 values into UTF-8 bytes. toUtf8 first gets a string for
 * the value, from symbolText if it is a Symbol, then leaves the encoding to utf8.
 */
#include "base/Text.h"

namespace titanium {
namespace host {
namespace internal {

// A failure here ends the process, hence only for fixed texts.
v8::Local<v8::String> newText(v8::Isolate* isolate, const char* text) {
  return v8::String::NewFromUtf8(isolate, text).ToLocalChecked();
}

v8::Local<v8::String> newText(v8::Isolate* isolate, const std::string& text) {
  v8::Local<v8::String> result;
  // The explicit length keeps a NUL inside the text.
  if (!v8::String::NewFromUtf8(isolate, text.data(), v8::NewStringType::kNormal,
                               static_cast<int>(text.size()))
           .ToLocal(&result)) {
    return v8::String::Empty(isolate);
  }
  return result;
}

std::string toUtf8(v8::Isolate* isolate, v8::Local<v8::Value> value) {
  // String conversion can run a script's toString; what that throws stops here and does not reach
  // the caller.
  v8::TryCatch tryCatch(isolate);
  v8::HandleScope scope(isolate);
  v8::Local<v8::String> text;
  // ToString throws a TypeError for a Symbol, so it takes its own path.
  if (value->IsSymbol()) {
    text = symbolText(isolate, value.As<v8::Symbol>());
  } else if (!value->ToString(isolate->GetCurrentContext()).ToLocal(&text)) {
    return "<unprintable>";
  }
  return utf8(isolate, text);
}

std::string utf8(v8::Isolate* isolate, v8::Local<v8::String> text) {
  // A lone surrogate has no UTF-8: it is written as U+FFFD, which takes as
  // many bytes as V8 counts for it.
  const int length = text->Utf8Length(isolate);
  std::string out(static_cast<size_t>(length), '\0');
  text->WriteUtf8(isolate, &out[0], length, nullptr,
                  v8::String::REPLACE_INVALID_UTF8 | v8::String::NO_NULL_TERMINATION);
  return out;
}

v8::Local<v8::String> symbolText(v8::Isolate* isolate, v8::Local<v8::Symbol> symbol) {
  v8::Local<v8::Value> description = symbol->Description(isolate);
  // A Symbol without a description has undefined here and becomes "Symbol()".
  v8::Local<v8::String> inside =
      description->IsString() ? description.As<v8::String>() : v8::String::Empty(isolate);
  return v8::String::Concat(
      isolate, v8::String::Concat(isolate, newText(isolate, "Symbol("), inside),
      newText(isolate, ")"));
}

}  // namespace internal
}  // namespace host
}  // namespace titanium

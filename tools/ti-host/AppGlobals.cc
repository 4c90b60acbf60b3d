#include "AppGlobals.h"

#include "titanium/host/Runtime.h"

namespace tihost {

v8::Local<v8::String> newString(v8::Isolate* isolate, const std::string& text) {
  v8::Local<v8::String> string;
  if (!v8::String::NewFromUtf8(isolate, text.data(), v8::NewStringType::kNormal,
                               static_cast<int>(text.size()))
           .ToLocal(&string)) {
    return v8::String::Empty(isolate);  // longer than V8 allows
  }
  return string;
}

namespace {

// A lone surrogate, which has no UTF-8, is written as U+FFFD.
std::string utf8(v8::Isolate* isolate, v8::Local<v8::String> string) {
  // The length is in bytes, not UTF-16 units: "é" is one unit but two bytes. It counts no
  // terminator, which is why the write below must not add one.
  const int length = string->Utf8Length(isolate);
  std::string text(static_cast<size_t>(length), '\0');
  string->WriteUtf8(isolate, &text[0], length, nullptr,
                    v8::String::REPLACE_INVALID_UTF8 | v8::String::NO_NULL_TERMINATION);
  return text;
}

}  // namespace

std::string displayText(v8::Isolate* isolate, v8::Local<v8::Context> context,
                        v8::Local<v8::Value> value) {
  if (value->IsString()) return utf8(isolate, value.As<v8::String>());
  if (value->IsSymbol()) {  // String(symbol) works, ToString does not
    v8::Local<v8::Value> description = value.As<v8::Symbol>()->Description(isolate);
    return "Symbol(" +
           (description->IsString() ? utf8(isolate, description.As<v8::String>())
                                    : std::string()) +
           ")";
  }
  // A getter or toString of the script's own may throw; that is not the
  // caller's exception, so it is caught here and the value shown another way.
  v8::TryCatch tryCatch(isolate);
  // Functions and native errors skip JSON because it would lose them: a function has no JSON form,
  // and an Error's message is not enumerable, so it would show as "{}".
  if (value->IsObject() && !value->IsFunction() && !value->IsNativeError()) {
    v8::Local<v8::String> json;
    if (v8::JSON::Stringify(context, value).ToLocal(&json)) {
      return utf8(isolate, json);
    }
    // A cyclic object, for example, makes Stringify throw; once that is cleared, ToString gives
    // "[object Object]".
    tryCatch.Reset();
  }
  v8::Local<v8::String> text;
  if (value->ToString(context).ToLocal(&text)) return utf8(isolate, text);
  return "<unprintable value>";
}

bool installAppGlobals(v8::Local<v8::Context> context,
                       const std::vector<std::string>& scriptArgs) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::HandleScope scope(isolate);
  v8::Local<v8::Object> global = context->Global();

  v8::Local<v8::Array> argv =
      v8::Array::New(isolate, static_cast<int>(scriptArgs.size()));
  for (std::size_t i = 0; i < scriptArgs.size(); ++i) {
    if (!argv->Set(context, static_cast<uint32_t>(i),
                   newString(isolate, scriptArgs[i]))
             .FromMaybe(false)) {
      return false;
    }
  }
  v8::Local<v8::Object> ti = v8::Object::New(isolate);
  return ti->Set(context, newString(isolate, "argv"), argv).FromMaybe(false) &&
         global->Set(context, newString(isolate, "ti"), ti).FromMaybe(false);
}

}  // namespace tihost

// V8Util: a caught exception reported to the log, and the NaN test.

#include "titanium/V8Util.h"

#include <cmath>
#include <string>

#include "AndroidLog.h"
#include "jni/Exceptions.h"
#include "base/RuntimeState.h"

namespace titanium {

namespace {

constexpr char kTag[] = "TiRuntime";

}  // namespace

void V8Util::fatalException(v8::Isolate* isolate, v8::TryCatch& tryCatch) {
  v8::HandleScope scope(isolate);
  if (!tryCatch.HasCaught()) {
    __android_log_print(ANDROID_LOG_ERROR, kTag,
                        "Exception reported without an exception caught");
    return;
  }
  host::internal::keepFatalException(isolate, tryCatch.Exception());
  std::string text = host::internal::toUtf8(isolate, tryCatch.Exception());
  v8::Local<v8::Message> message = tryCatch.Message();
  if (message.IsEmpty()) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "Uncaught %s",
                        text.c_str());
    return;
  }
  // A throw from a built-in function called straight from native code (a
  // callback that is JSON.parse, say) has no script position to name.
  v8::Local<v8::Value> resource = message->GetScriptResourceName();
  const int line =
      message->GetLineNumber(isolate->GetCurrentContext()).FromMaybe(0);
  if (!resource->IsString() || resource.As<v8::String>()->Length() == 0 || line <= 0) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "Uncaught %s", text.c_str());
    return;
  }
  __android_log_print(ANDROID_LOG_ERROR, kTag, "Uncaught %s at %s:%d",
                      text.c_str(), host::internal::toUtf8(isolate, resource).c_str(), line);
}

bool V8Util::isNaN(v8::Isolate* isolate, v8::Local<v8::Value> value) {
  v8::HandleScope scope(isolate);
  // A throwing valueOf answers false and leaves nothing behind.
  v8::TryCatch tryCatch(isolate);
  v8::Local<v8::Number> number;
  if (!value->ToNumber(isolate->GetCurrentContext()).ToLocal(&number)) return false;
  return std::isnan(number->Value());
}

}  // namespace titanium

// Turning failures into JavaScript exceptions.
#pragma once

#include <jni.h>
#include <v8.h>

#include "titanium/Export.h"

namespace titanium {

class TITANIUM_RUNTIME_API JSException {
 public:
  // Throws `message` as a JavaScript string (not an Error object).
  static v8::Local<v8::Value> Error(v8::Isolate* isolate, const char* message) {
    return isolate->ThrowException(
        v8::String::NewFromUtf8(isolate, message).ToLocalChecked());
  }

  // Throws the JavaScript form of `throwable`, or of the pending Java
  // exception when `throwable` is null. The Java exception is cleared.
  static v8::Local<v8::Value> fromJavaException(v8::Isolate* isolate,
                                                jthrowable throwable);
};

}  // namespace titanium

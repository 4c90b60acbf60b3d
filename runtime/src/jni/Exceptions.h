// Java exceptions into JavaScript and the host's own errors (with the text
// helpers of base/Text.h).
#pragma once

#include <jni.h>
#include <v8.h>

#include <string>

#include "base/Text.h"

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

}  // namespace internal
}  // namespace host
}  // namespace titanium

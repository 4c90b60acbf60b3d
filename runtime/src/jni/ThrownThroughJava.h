// JavaScript exceptions on their way through Java: a KrollException that
// carries one is thrown again in JavaScript as that very value, with its own
// stack.
#pragma once

#include <jni.h>
#include <v8.h>

#include <cstdint>

namespace titanium {
namespace host {
namespace internal {

// Keeps `exception` for the KrollException that carries it; its id.
std::int64_t keepThrownThroughJava(v8::Isolate* isolate, v8::Local<v8::Value> exception);
// When `throwable` is a KrollException that carries a JavaScript exception
// still kept, that very value, taken from the keeping.
bool takeThrownThroughJava(v8::Isolate* isolate, JNIEnv* env, jthrowable throwable,
                           v8::Local<v8::Value>* original);
// The runtime ends: nothing kept is of use any more.
void forgetThrownThroughJava();

}  // namespace internal
}  // namespace host
}  // namespace titanium

// JavaScript functions handed to Java as KrollFunctions.
#pragma once

#include <jni.h>
#include <v8.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace titanium {
namespace host {
namespace internal {

// V8Function's native methods; false with the reason when they cannot be
// registered.
bool registerFunctionNatives(JNIEnv* env, std::string* error);
// Functions made from now on belong to the runtime `generation`.
void beginRuntimeFunctions(std::uint64_t generation);
// A new local reference to a KrollFunction that calls `function`, or null
// with a JavaScript exception thrown.
jobject newKrollFunction(v8::Isolate* isolate, JNIEnv* env,
                         v8::Local<v8::Function> function);
// The function behind a V8Function object; empty with an exception thrown
// when it belongs to a runtime that has ended.
v8::MaybeLocal<v8::Function> krollFunctionToJs(v8::Isolate* isolate,
                                               JNIEnv* env, jobject object);
// Hands back the slots of functions Java has let go of (the JavaScript
// thread only).
void releaseCollectedFunctions(JNIEnv* env);
// Drops queued calls and the JavaScript functions of the ending runtime.
void endRuntimeFunctions(JNIEnv* env);

}  // namespace internal
}  // namespace host
}  // namespace titanium

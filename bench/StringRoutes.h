// The routes a string can take between V8 and the JVM, written out by hand so
// that the runtime's TypeConverter can be timed against each of them, and the
// fastest exact one of each direction.
//
// JavaScript -> Java
//   writeNewString     String::Write to a stack buffer, NewString (exact)
//   valueNewString     String::Value, NewString (exact; Value mallocs)
//   oneByteNewStringUtf WriteOneByte, NewStringUTF (exact only for ASCII
//                       without NUL)
//   fastestToJava      oneByteNewStringUtf when the string is one-byte ASCII
//                       without NUL, else writeNewString (exact)
// Java -> JavaScript
//   regionTwoByte      GetStringRegion to a stack buffer, NewFromTwoByte (exact)
//   regionOneByte      as regionTwoByte, narrowed to NewFromOneByte when every
//                       unit is below 0x100 (exact)
#pragma once

#include <jni.h>
#include <v8.h>

namespace bench {
namespace routes {

jstring writeNewString(v8::Isolate* isolate, JNIEnv* env, v8::Local<v8::String> s);
jstring valueNewString(v8::Isolate* isolate, JNIEnv* env, v8::Local<v8::String> s);
jstring oneByteNewStringUtf(v8::Isolate* isolate, JNIEnv* env,
                            v8::Local<v8::String> s);
jstring fastestToJava(v8::Isolate* isolate, JNIEnv* env, v8::Local<v8::String> s);

v8::Local<v8::String> regionTwoByte(v8::Isolate* isolate, JNIEnv* env, jstring s);
v8::Local<v8::String> regionOneByte(v8::Isolate* isolate, JNIEnv* env, jstring s);

}  // namespace routes
}  // namespace bench

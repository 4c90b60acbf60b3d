// Conversions between JavaScript and Java values.
//
// A conversion that returns a Java reference hands the caller a new local
// reference. When a conversion fails it returns null and leaves a JavaScript
// exception thrown in the isolate and no Java exception pending.
#pragma once

#include <jni.h>
#include <v8.h>

#include "titanium/Export.h"

namespace titanium {

class TITANIUM_RUNTIME_API TypeConverter {
 public:
  // String(value), exact for every UTF-16 sequence.
  static jstring jsValueToJavaString(v8::Isolate* isolate, JNIEnv* env,
                                     v8::Local<v8::Value> value);

  // null/undefined -> null; boolean -> Boolean; number -> Double;
  // string -> String; function -> org.appcelerator.kroll.KrollFunction;
  // array -> Object[]; other objects -> HashMap of their own enumerable
  // properties. `isNew` is set when the result must be deleted by the caller.
  static jobject jsValueToJavaObject(v8::Isolate* isolate, JNIEnv* env,
                                     v8::Local<v8::Value> value, bool* isNew);

  // Leaves `string` to the caller. A null string gives null.
  static v8::Local<v8::Value> javaStringToJsString(v8::Isolate* isolate,
                                                   JNIEnv* env, jstring string);

  // Boolean, Number, String, null, arrays, maps and KrollFunctions back to
  // JavaScript. Leaves `object` to the caller.
  static v8::Local<v8::Value> javaObjectToJsValue(v8::Isolate* isolate,
                                                  JNIEnv* env, jobject object);

  static jdouble jsNumberToJavaDouble(v8::Local<v8::Number> number) {
    return number->Value();
  }
  static v8::Local<v8::Number> javaDoubleToJsNumber(v8::Isolate* isolate,
                                                    jdouble value) {
    return v8::Number::New(isolate, value);
  }
};

}  // namespace titanium

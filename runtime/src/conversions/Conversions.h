// TypeConverter's object conversions as the runtime's own callers use them:
// with the depth limit and a memo that spans one conversion.
#pragma once

#include <jni.h>
#include <v8.h>

#include <unordered_map>

namespace titanium {
namespace host {
namespace internal {

constexpr int kMaxConversionDepth = 64;

// What one conversion has converted so far. An object that a value reaches
// twice (shared, not cyclic) is converted once and stays one object on the
// other side; without this, sharing made the work grow exponentially with
// the depth. Only finished objects are remembered, so a cycle still runs
// into the depth limit.
class ToJavaMemo {
 public:
  explicit ToJavaMemo(JNIEnv* env) : env_(env) {}
  ~ToJavaMemo();
  ToJavaMemo(const ToJavaMemo&) = delete;
  ToJavaMemo& operator=(const ToJavaMemo&) = delete;

  // A new local reference to what `object` became, or null; `*height` is
  // how deeply the object nests.
  jobject find(v8::Isolate* isolate, v8::Local<v8::Object> object, int* height);
  void remember(v8::Isolate* isolate, v8::Local<v8::Object> object, jobject converted,
                int height);

 private:
  struct Entry {
    v8::Global<v8::Object> object;
    jobject converted;  // global
    int height;
  };
  JNIEnv* env_;
  std::unordered_multimap<int, Entry> entries_;  // by identity hash
};

class ToJsMemo {
 public:
  explicit ToJsMemo(JNIEnv* env) : env_(env) {}
  ~ToJsMemo();
  ToJsMemo(const ToJsMemo&) = delete;
  ToJsMemo& operator=(const ToJsMemo&) = delete;

  // What `object` became, or empty; `*height` is how deeply it nests.
  v8::MaybeLocal<v8::Value> find(v8::Isolate* isolate, jobject object, jint hash,
                                 int* height);
  void remember(v8::Isolate* isolate, jobject object, jint hash, v8::Local<v8::Value> converted,
                int height);

 private:
  struct Entry {
    jobject object;  // global
    v8::Global<v8::Value> converted;
    int height;
  };
  JNIEnv* env_;
  std::unordered_multimap<jint, Entry> entries_;  // by System.identityHashCode
};

// Strings, exact for every UTF-16 sequence. jsStringToJava yields a new local
// reference, or null with a JavaScript exception thrown and no Java
// exception pending; javaStringToJs yields empty with a JavaScript exception
// thrown. `string` stays the caller's.
jstring jsStringToJava(v8::Isolate* isolate, JNIEnv* env, v8::Local<v8::String> string);
v8::Local<v8::Value> javaStringToJs(v8::Isolate* isolate, JNIEnv* env, jstring string);

// With `memo` spanning one conversion (the arguments of one call share one).
// jsToJava answers false when a JavaScript exception has been thrown; `*out`
// is then null.
bool jsToJava(v8::Isolate* isolate, v8::Local<v8::Context> context, JNIEnv* env,
              v8::Local<v8::Value> value, ToJavaMemo& memo, jobject* out);
v8::MaybeLocal<v8::Value> javaToJs(v8::Isolate* isolate,
                                   v8::Local<v8::Context> context, JNIEnv* env,
                                   jobject object, ToJsMemo& memo);

}  // namespace internal
}  // namespace host
}  // namespace titanium

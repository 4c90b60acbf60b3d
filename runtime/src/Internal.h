// What the parts of the host runtime share and nothing outside it sees.
#pragma once

#include <jni.h>
#include <v8.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "titanium/KrollBindings.h"

namespace titanium {
namespace host {
namespace internal {

constexpr char kTag[] = "TiRuntime";

// --- global references ---------------------------------------------------
// Every global reference the runtime layer makes goes through these, so that
// Stats::globalReferences() tells leak tests the truth.
jobject newGlobalRef(JNIEnv* env, jobject object);
void deleteGlobalRef(JNIEnv* env, jobject object);
extern std::atomic<long> liveProxies;
extern std::atomic<long> liveFunctions;
long globalReferenceCount();

// --- Java classes and members the runtime calls -------------------------
struct JavaTypes {
  jclass object, string, boolean, number, doubleClass, objectArray, map,
      hashMap, throwable, illegalState, krollProxy, krollException,
      v8Function, helpers, system;
  jmethodID objectToString, classGetName;
  jmethodID booleanValueOf, booleanValue;
  jmethodID doubleValueOf, numberDoubleValue;
  jmethodID hashMapInit, mapPut;
  jmethodID getIndexedProperty, setIndexedProperty, onPropertyChanged;
  jmethodID v8FunctionInit, krollExceptionInit;
  jfieldID v8FunctionPointer;
  jmethodID helpersStackTrace, helpersMapEntries;
  jmethodID identityHashCode;
};

// Looks every class and member up once per JVM. False with the reason when
// the runtime jar is not on the class path.
bool initJavaTypes(JNIEnv* env, std::string* error);
void releaseJavaTypes(JNIEnv* env);
// The same once the JVM is gone, and its references with it.
void forgetJavaTypes();
const JavaTypes& javaTypes();

// --- the runtime that is alive ------------------------------------------
// At most one Runtime lives at a time: the proxy classes keep their
// templates in process-wide statics, which belong to one isolate.
struct LiveRuntime {
  v8::Isolate* isolate = nullptr;
  std::uint64_t generation = 0;  // 0: none
};
LiveRuntime liveRuntime();
// True when the calling thread runs the live runtime's JavaScript.
bool onJsThread();
void setLiveRuntime(v8::Isolate* isolate, std::uint64_t generation);

// --- the JavaScript thread ------------------------------------------------
// The stack limit for V8 on the calling thread; 0 when JsThread::run did not
// make it.
std::uintptr_t jsStackLimit();

// --- bindings ---------------------------------------------------------------
// The record for `name`: registered records first, then each lookup in
// registration order; null when nobody knows the name.
bindings::BindEntry* findBinding(const char* name);

// --- JavaObjects --------------------------------------------------------
// Deletes every attached JavaObject that V8 has not collected.
void deleteAttachedJavaObjects();
// The runtime's base templates.
void releaseProxyTemplates();

// --- KrollFunction --------------------------------------------------------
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
// Runs the calls queued before this call; returns how many ran.
int runQueuedCalls(v8::Isolate* isolate, JNIEnv* env);
// Frees the slots of functions Java has collected.
void releaseCollectedFunctions();
// Drops queued calls and the JavaScript functions of the ending runtime.
void endRuntimeFunctions(JNIEnv* env);

// --- conversions inside the runtime ----------------------------------------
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

// TypeConverter's object conversions, with the depth limit and with `memo`
// spanning one conversion (the arguments of one call share one). jsToJava
// answers false when a JavaScript exception has been thrown; `*out` is then
// null.
bool jsToJava(v8::Isolate* isolate, v8::Local<v8::Context> context, JNIEnv* env,
              v8::Local<v8::Value> value, ToJavaMemo& memo, jobject* out);
v8::MaybeLocal<v8::Value> javaToJs(v8::Isolate* isolate,
                                   v8::Local<v8::Context> context, JNIEnv* env,
                                   jobject object, ToJsMemo& memo);
constexpr int kMaxConversionDepth = 64;

// A Java exception pending in `env` becomes a JavaScript exception; true when
// there was one.
bool translatePendingJavaException(v8::Isolate* isolate, JNIEnv* env);

// UTF-8 of a value for messages; "<unprintable>" when String(value) throws.
std::string toUtf8(v8::Isolate* isolate, v8::Local<v8::Value> value);

}  // namespace internal
}  // namespace host
}  // namespace titanium

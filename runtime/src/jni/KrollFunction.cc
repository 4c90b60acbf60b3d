// JavaScript functions handed to Java as org.appcelerator.kroll.KrollFunction
// (Java class org.appcelerator.kroll.runtime.v8.V8Function).
//
// Each V8Function holds a pointer to a slot of a process-wide pool; the slot
// holds the v8::Global of the function and the generation of the Runtime it
// belongs to. Slots come from a free list, so converting a function costs no
// malloc once the pool has grown. Java's Cleaner only pushes a collected
// function's slot onto a list; the JavaScript thread resets the handle (V8
// may only be touched there) when it next hands Java a function or runs its
// pending tasks, so memory stays flat within a long turn too. Calls queued
// with callAsync wait in a list for Runtime::runPendingTasks. Everything
// shared between threads is guarded by the pool's mutex.

#include <jni.h>
#include <v8.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "conversions/Conversions.h"
#include "lifetime/Counters.h"
#include "jni/Exceptions.h"
#include "jni/JavaTypes.h"
#include "jni/KrollFunctions.h"
#include "lifetime/LiveRuntime.h"
#include "titanium/JSException.h"
#include "titanium/TypeConverter.h"
#include "titanium/V8Util.h"

namespace titanium {
namespace host {
namespace internal {

namespace {

struct FunctionSlot {
  v8::Global<v8::Function> function;
  std::uint64_t generation = 0;
  FunctionSlot* next = nullptr;  // on the free list or the released list
};

constexpr int kSlotsPerChunk = 64;

struct SlotChunk {
  FunctionSlot slots[kSlotsPerChunk];
  SlotChunk* next = nullptr;
};

struct QueuedCall {
  FunctionSlot* slot;
  jobject function;  // global: keeps the V8Function, and so the slot, alive
  jobject args;      // global or null
  QueuedCall* next = nullptr;
};

struct Pool {
  std::mutex mutex;
  std::uint64_t liveGeneration = 0;
  SlotChunk* chunks = nullptr;
  FunctionSlot* freeList = nullptr;
  FunctionSlot* released = nullptr;
  QueuedCall* callsHead = nullptr;
  QueuedCall* callsTail = nullptr;
};

Pool& pool() {
  static Pool* instance = new Pool;  // Java's Cleaner may still run at exit
  return *instance;
}

constexpr char kNotOnJsThread[] =
    "KrollFunction.call must run on the JavaScript thread of a live runtime; "
    "use callAsync from other threads";
constexpr char kRuntimeEnded[] =
    "KrollFunction belongs to a JavaScript runtime that has ended";

// Throws from a native method of V8Function. The class is looked up here,
// not taken from the runtime's cache: Java threads may call while the
// process shuts down, when no cache may be relied on.
void throwJava(JNIEnv* env, const char* className, const char* message) {
  if (env->ExceptionCheck()) return;
  jclass type = env->FindClass(className);
  if (type == nullptr) return;  // its NoClassDefFoundError is thrown instead
  env->ThrowNew(type, message);
  env->DeleteLocalRef(type);
}

constexpr char kIllegalState[] = "java/lang/IllegalStateException";
constexpr char kKrollException[] = "org/appcelerator/kroll/KrollException";

// Throws String(exception) to Java as a KrollException. The text goes over as
// UTF-16: ThrowNew would read it as modified UTF-8, which cuts it at a NUL and
// garbles every character outside the BMP.
void throwKrollException(v8::Isolate* isolate, v8::Local<v8::Context> context, JNIEnv* env,
                         const v8::TryCatch& caught) {
  if (env->ExceptionCheck()) return;
  const JavaTypes& types = javaTypes();
  jstring text = nullptr;
  {
    // A toString of the script's that throws, or a text Java has no room for.
    v8::TryCatch inner(isolate);
    v8::Local<v8::String> string;
    if (caught.Exception()->ToString(context).ToLocal(&string)) {
      text = TypeConverter::jsValueToJavaString(isolate, env, string);
    } else if (caught.Exception()->IsNativeError() && !caught.Message().IsEmpty()) {
      // At the stack limit even Error.prototype.toString is refused; V8's
      // own message says the same without running JavaScript.
      v8::String::Value message(isolate, caught.Message()->Get());
      static constexpr char16_t kPrefix[] = u"Uncaught ";
      constexpr int kPrefixLength = sizeof kPrefix / sizeof kPrefix[0] - 1;
      if (*message != nullptr) {
        const jchar* units = reinterpret_cast<const jchar*>(*message);
        int length = message.length();
        if (length >= kPrefixLength &&
            std::equal(kPrefix, kPrefix + kPrefixLength, units)) {
          units += kPrefixLength;
          length -= kPrefixLength;
        }
        text = env->NewString(units, length);
        if (text == nullptr) return;  // Java's OutOfMemoryError is the outcome
      }
    }
  }
  if (text == nullptr && !env->ExceptionCheck()) text = env->NewStringUTF("<unprintable>");
  if (text == nullptr) return;  // Java's OutOfMemoryError is the outcome
  jobject error = env->NewObject(types.krollException, types.krollExceptionInit, text);
  env->DeleteLocalRef(text);
  if (error == nullptr) return;  // as above
  env->Throw(static_cast<jthrowable>(error));
  env->DeleteLocalRef(error);
}

// The JavaScript arguments of one call from Java: inline for the usual few,
// on the heap only for long lists.
class Arguments {
 public:
  int count() const { return count_; }
  v8::Local<v8::Value>* data() { return heap_.empty() ? inline_ : heap_.data(); }

  // Converts a Java argument array; false with a JavaScript exception thrown.
  bool convert(v8::Isolate* isolate, v8::Local<v8::Context> context, JNIEnv* env,
               jobjectArray args) {
    if (args == nullptr) return true;
    const jsize count = env->GetArrayLength(args);
    if (count > kInline) heap_.resize(static_cast<size_t>(count));
    v8::Local<v8::Value>* out = data();
    ToJsMemo memo(env);  // what the arguments share stays shared
    for (jsize i = 0; i < count; ++i) {
      jobject element = env->GetObjectArrayElement(args, i);
      v8::MaybeLocal<v8::Value> value = javaToJs(isolate, context, env, element, memo);
      if (element != nullptr) env->DeleteLocalRef(element);
      if (!value.ToLocal(&out[i])) return false;
    }
    count_ = count;
    return true;
  }

 private:
  static constexpr int kInline = 8;
  v8::Local<v8::Value> inline_[kInline];
  std::vector<v8::Local<v8::Value>> heap_;
  int count_ = 0;
};

jobject JNICALL nativeCall(JNIEnv* env, jclass, jlong pointer, jobjectArray args) {
  auto* slot = reinterpret_cast<FunctionSlot*>(pointer);
  if (!onJsThread()) {
    throwJava(env, kIllegalState, kNotOnJsThread);
    return nullptr;
  }
  const LiveRuntime runtime = liveRuntime();
  if (slot->generation != runtime.generation || slot->function.IsEmpty()) {
    throwJava(env, kIllegalState, kRuntimeEnded);
    return nullptr;
  }
  v8::Isolate* isolate = runtime.isolate;
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Function> function = v8::Local<v8::Function>::New(isolate, slot->function);

  v8::TryCatch tryCatch(isolate);
  Arguments argv;
  v8::Local<v8::Value> result;
  ToJavaMemo resultMemo(env);
  jobject javaResult = nullptr;
  if (argv.convert(isolate, context, env, args) &&
      function->Call(context, v8::Undefined(isolate), argv.count(), argv.data())
          .ToLocal(&result) &&
      jsToJava(isolate, context, env, result, resultMemo, &javaResult)) {
    return javaResult;
  }
  if (tryCatch.HasCaught()) {
    throwKrollException(isolate, context, env, tryCatch);
  } else {
    throwJava(env, kKrollException, "JavaScript call failed");
  }
  return nullptr;
}

void deleteCall(JNIEnv* env, QueuedCall* call);

void JNICALL nativeCallAsync(JNIEnv* env, jclass, jlong pointer, jobject function,
                             jobjectArray args) {
  auto* slot = reinterpret_cast<FunctionSlot*>(pointer);
  auto* call = new (std::nothrow) QueuedCall{slot, nullptr, nullptr};
  if (call == nullptr) {
    throwJava(env, "java/lang/OutOfMemoryError", "no memory to queue a JavaScript call");
    return;
  }
  call->function = newGlobalRef(env, function);
  call->args = newGlobalRef(env, args);
  Pool& p = pool();
  bool queued = false;
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    if (p.liveGeneration != 0 && slot->generation == p.liveGeneration) {
      if (p.callsTail != nullptr) {
        p.callsTail->next = call;
      } else {
        p.callsHead = call;
      }
      p.callsTail = call;
      queued = true;
    }
  }
  // Refused outside the lock: throwing may run Java code.
  if (!queued) {
    deleteCall(env, call);
    throwJava(env, kIllegalState, kRuntimeEnded);
  }
}

void JNICALL nativeRelease(JNIEnv*, jclass, jlong pointer) {
  auto* slot = reinterpret_cast<FunctionSlot*>(pointer);
  Pool& p = pool();
  std::lock_guard<std::mutex> lock(p.mutex);
  if (slot->generation != 0 && slot->generation == p.liveGeneration) {
    slot->next = p.released;  // the JavaScript thread resets the handle
    p.released = slot;
  } else {
    // Its runtime has ended and already reset the handle.
    slot->generation = 0;
    slot->next = p.freeList;
    p.freeList = slot;
  }
}

// Resets the handles of the functions Java has collected and frees their
// slots; the JavaScript thread only, with the pool's mutex held.
void releaseLocked(Pool& p) {
  while (p.released != nullptr) {
    FunctionSlot* slot = p.released;
    p.released = slot->next;
    if (!slot->function.IsEmpty()) {
      slot->function.Reset();
      --liveFunctions;
    }
    slot->generation = 0;
    slot->next = p.freeList;
    p.freeList = slot;
  }
}

void deleteCall(JNIEnv* env, QueuedCall* call) {
  deleteGlobalRef(env, call->function);
  deleteGlobalRef(env, call->args);
  delete call;
}

}  // namespace

bool registerFunctionNatives(JNIEnv* env, std::string* error) {
  static const JNINativeMethod methods[] = {
      {const_cast<char*>("nativeCall"),
       const_cast<char*>("(J[Ljava/lang/Object;)Ljava/lang/Object;"),
       reinterpret_cast<void*>(&nativeCall)},
      {const_cast<char*>("nativeCallAsync"),
       const_cast<char*>(
           "(JLorg/appcelerator/kroll/runtime/v8/V8Function;[Ljava/lang/Object;)V"),
       reinterpret_cast<void*>(&nativeCallAsync)},
      {const_cast<char*>("nativeRelease"), const_cast<char*>("(J)V"),
       reinterpret_cast<void*>(&nativeRelease)},
  };
  if (env->RegisterNatives(javaTypes().v8Function, methods,
                           sizeof methods / sizeof methods[0]) != JNI_OK) {
    env->ExceptionClear();
    *error = "V8Function's native methods could not be registered";
    return false;
  }
  return true;
}

void beginRuntimeFunctions(std::uint64_t generation) {
  Pool& p = pool();
  std::lock_guard<std::mutex> lock(p.mutex);
  p.liveGeneration = generation;
}

jobject newKrollFunction(v8::Isolate* isolate, JNIEnv* env,
                         v8::Local<v8::Function> function) {
  Pool& p = pool();
  FunctionSlot* slot = nullptr;
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    // A script may hand Java functions for as long as it likes within one
    // turn (a loop of calls with a callback): what Java has collected since
    // is released here, on the JavaScript thread, not only between turns.
    releaseLocked(p);
    if (p.freeList == nullptr) {
      auto* chunk = new (std::nothrow) SlotChunk;
      if (chunk != nullptr) {
        chunk->next = p.chunks;
        p.chunks = chunk;
        for (FunctionSlot& fresh : chunk->slots) {
          fresh.next = p.freeList;
          p.freeList = &fresh;
        }
      }
    }
    if (p.liveGeneration != 0 && p.freeList != nullptr) {
      slot = p.freeList;
      p.freeList = slot->next;
      slot->next = nullptr;
      slot->generation = p.liveGeneration;
    }
  }
  if (slot == nullptr) {
    JSException::Error(isolate, "No memory to hand a function to Java");
    return nullptr;
  }
  slot->function.Reset(isolate, function);
  ++liveFunctions;

  const JavaTypes& types = javaTypes();
  jobject object = env->NewObject(types.v8Function, types.v8FunctionInit,
                                  static_cast<jlong>(reinterpret_cast<std::uintptr_t>(slot)));
  if (object == nullptr || env->ExceptionCheck()) {
    if (object != nullptr) env->DeleteLocalRef(object);
    slot->function.Reset();
    --liveFunctions;
    {
      std::lock_guard<std::mutex> lock(p.mutex);
      slot->generation = 0;
      slot->next = p.freeList;
      p.freeList = slot;
    }
    translatePendingJavaException(isolate, env);
    return nullptr;
  }
  return object;
}

v8::MaybeLocal<v8::Function> krollFunctionToJs(v8::Isolate* isolate, JNIEnv* env,
                                               jobject object) {
  auto* slot = reinterpret_cast<FunctionSlot*>(
      static_cast<std::uintptr_t>(env->GetLongField(object, javaTypes().v8FunctionPointer)));
  if (slot == nullptr || !onJsThread() || slot->generation != liveRuntime().generation ||
      slot->function.IsEmpty()) {
    isolate->ThrowException(v8::Exception::Error(
        v8::String::NewFromUtf8(isolate, kRuntimeEnded).ToLocalChecked()));
    return v8::MaybeLocal<v8::Function>();
  }
  return v8::Local<v8::Function>::New(isolate, slot->function);
}

int runQueuedCalls(v8::Isolate* isolate, JNIEnv* env) {
  Pool& p = pool();
  QueuedCall* calls;
  {
    // Only the calls queued so far: a callback that queues another call
    // does not keep this loop running.
    std::lock_guard<std::mutex> lock(p.mutex);
    calls = p.callsHead;
    p.callsHead = p.callsTail = nullptr;
  }
  int ran = 0;
  while (calls != nullptr) {
    QueuedCall* call = calls;
    calls = call->next;
    {
      v8::HandleScope scope(isolate);
      v8::Local<v8::Context> context = isolate->GetCurrentContext();
      v8::TryCatch tryCatch(isolate);
      Arguments argv;
      if (!call->slot->function.IsEmpty() &&
          argv.convert(isolate, context, env, static_cast<jobjectArray>(call->args))) {
        v8::Local<v8::Function> function =
            v8::Local<v8::Function>::New(isolate, call->slot->function);
        static_cast<void>(
            function->Call(context, v8::Undefined(isolate), argv.count(), argv.data()));
      }
      // Nobody waits for an asynchronous call: its exception is reported.
      if (tryCatch.HasCaught()) V8Util::fatalException(isolate, tryCatch);
      ++ran;
    }
    deleteCall(env, call);
  }
  return ran;
}

void releaseCollectedFunctions() {
  Pool& p = pool();
  std::lock_guard<std::mutex> lock(p.mutex);
  releaseLocked(p);
}

void endRuntimeFunctions(JNIEnv* env) {
  releaseCollectedFunctions();
  Pool& p = pool();
  QueuedCall* calls;
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    p.liveGeneration = 0;
    calls = p.callsHead;
    p.callsHead = p.callsTail = nullptr;
    // Functions Java still holds stay allocated until Java lets them go, but
    // their handles die with the isolate.
    for (SlotChunk* chunk = p.chunks; chunk != nullptr; chunk = chunk->next) {
      for (FunctionSlot& slot : chunk->slots) {
        if (!slot.function.IsEmpty()) {
          slot.function.Reset();
          --liveFunctions;
        }
      }
    }
  }
  while (calls != nullptr) {
    QueuedCall* call = calls;
    calls = call->next;
    deleteCall(env, call);
  }
}

}  // namespace internal
}  // namespace host
}  // namespace titanium

// JavaScript functions handed to Java as org.appcelerator.kroll.KrollFunction
// (Java class org.appcelerator.kroll.runtime.v8.V8Function).
//
// Each JavaScript function Java holds has a slot of a process-wide pool; the
// slot holds the v8::Global of the function, the generation of the Runtime it
// belongs to, and a weak reference to the V8Function Java was last handed.
// While Java holds that object, converting the same function again hands Java
// the same object (the function remembers its slot in a private property), so
// a script that passes one callback millions of times makes one Java object,
// not millions. When Java lets go of an object, V8Function queues it, and the
// JavaScript thread hands the slot back when it next makes an object or
// turns its loop; a slot is freed once every object made for it is gone.
// Slots come from a free list, so converting a function costs no malloc once
// the pool has grown. Calls queued with callAsync wait in the loop's
// CallQueue, each counted in its slot. What Java threads share with the
// JavaScript thread is guarded by the pool's mutex, but for a slot's
// generation and count of queued calls, which are atomic.

#include <jni.h>
#include <v8.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <cstdint>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "base/Counters.h"
#include "base/JavaTypes.h"
#include "base/LiveRuntime.h"
#include "conversions/Conversions.h"
#include "conversions/KrollFunctions.h"
#include "jni/Exceptions.h"
#include "jni/ThrownThroughJava.h"
#include "loop/CallQueue.h"
#include "loop/JavaThreads.h"
#include "loop/Observed.h"
#include "titanium/JSException.h"
#include "titanium/TypeConverter.h"
#include "titanium/V8Util.h"

namespace titanium {
namespace host {
namespace internal {

namespace {

struct FunctionSlot {
  // What the Java threads that queue calls touch. The generation: written
  // under the pool's lock, read without it by those threads (atomic, so
  // that a 32-bit machine reads it whole).
  std::atomic<std::uint64_t> generation{0};
  // Calls queued for this slot: counted up by the Java thread that queues
  // one while it holds a V8Function of the slot (so before that object can
  // be let go of), and down again by a thread whose call was refused.
  std::atomic<std::uint64_t> queuedCalls{0};

  // What the JavaScript thread alone uses, on a cache line of its own, so
  // that a flood's sender and the JavaScript thread do not take the line
  // from each other at every call: the function, the V8Function objects
  // made for this slot that Java has not let go of yet, and the queued
  // calls that ran or were dropped. The slot is freed once no object is
  // left and every queued call is done.
  alignas(64) v8::Global<v8::Function> function;
  long javaObjects = 0;
  std::uint64_t doneCalls = 0;
  jweak latest = nullptr;  // the object made last, while Java holds it
  FunctionSlot* next = nullptr;  // on the free list
};

constexpr int kSlotsPerChunk = 64;

struct SlotChunk {
  FunctionSlot slots[kSlotsPerChunk];
  SlotChunk* next = nullptr;
};

struct Pool {
  std::mutex mutex;
  std::uint64_t liveGeneration = 0;
  SlotChunk* chunks = nullptr;
  FunctionSlot* freeList = nullptr;
  // The private property under which a function keeps its slot.
  v8::Global<v8::Private> slotKey;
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
    if (caught.Exception()->IsSymbol()) {  // String(symbol) works, ToString does not
      text = TypeConverter::jsValueToJavaString(
          isolate, env, symbolText(isolate, caught.Exception().As<v8::Symbol>()));
    } else if (caught.Exception()->ToString(context).ToLocal(&string)) {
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
  env->SetLongField(error, types.krollExceptionJsException,
                    keepThrownThroughJava(isolate, caught.Exception()));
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

// Frees a slot no V8Function and no queued call holds any more (the
// JavaScript thread only).
void freeSlot(FunctionSlot* slot);

// The memory of queued calls, recycled: a flood of callAsync from one thread
// is freed on another (the JavaScript thread), which malloc serves slowly,
// from the sending thread's arena under its lock, call after call. The
// JavaScript thread hands freed blocks back a batch at a time and a sender
// takes them all at once, so each pays a lock per batch; what is kept is
// bounded, the rest goes back to malloc.
class CallMemory {
 public:
  static void* take(std::size_t size);
  static void give(void* block);

 private:
  struct Block {
    Block* next;
  };
  struct Shared {
    std::mutex mutex;
    Block* blocks = nullptr;
    long count = 0;
  };
  // A thread's blocks: a sender's to take, or the JavaScript thread's batch
  // being returned. A thread that ends hands them on.
  struct Own {
    Block* blocks = nullptr;
    long count = 0;
    ~Own() { handOn(blocks, count); }
  };
  static constexpr long kBatch = 64;
  static constexpr long kKept = 16384;

  static Shared& shared() {
    static Shared* instance = new Shared;  // Java threads may queue at exit
    return *instance;
  }
  static Own& own() {
    thread_local Own instance;
    return instance;
  }
  // To the senders, or back to malloc past the bound.
  static void handOn(Block* blocks, long count);
};

void* CallMemory::take(std::size_t size) {
  Own& mine = own();
  if (mine.blocks == nullptr) {
    Shared& all = shared();
    std::lock_guard<std::mutex> lock(all.mutex);
    mine.blocks = all.blocks;
    mine.count = all.count;
    all.blocks = nullptr;
    all.count = 0;
  }
  if (mine.blocks == nullptr) return ::operator new(size, std::nothrow);
  Block* block = mine.blocks;
  mine.blocks = block->next;
  --mine.count;
  return block;
}

void CallMemory::give(void* memory) {
  Own& mine = own();
  auto* block = static_cast<Block*>(memory);
  block->next = mine.blocks;
  mine.blocks = block;
  if (++mine.count < kBatch) return;
  Block* batch = mine.blocks;
  const long count = mine.count;
  mine.blocks = nullptr;
  mine.count = 0;
  handOn(batch, count);
}

void CallMemory::handOn(Block* blocks, long count) {
  if (blocks == nullptr) return;
  {
    Shared& all = shared();
    std::lock_guard<std::mutex> lock(all.mutex);
    if (all.count < kKept) {
      Block* last = blocks;
      while (last->next != nullptr) last = last->next;
      last->next = all.blocks;
      all.blocks = blocks;
      all.count += count;
      return;
    }
  }
  while (blocks != nullptr) {
    Block* next = blocks->next;
    ::operator delete(blocks);
    blocks = next;
  }
}

// One call Java queued: its arguments as a global reference; the slot stays
// while the call is counted in it.
class KrollCall final : public QueuedCall {
 public:
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return CallMemory::take(size);
  }
  static void operator delete(void* memory) { CallMemory::give(memory); }

  KrollCall(const std::string* sender, FunctionSlot* slot) : QueuedCall(sender), slot_(slot) {
    ++slot_->queuedCalls;
  }

  bool hold(JNIEnv* env, jobjectArray args) {
    if (args == nullptr || takeValues(env, args)) return true;
    args_ = newGlobalRef(env, args);
    return args_ != nullptr;
  }

  void run(v8::Isolate* isolate, JNIEnv* env) override {
    if (slot_->function.IsEmpty()) return;
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    if (valueCount_ > 0) {
      v8::Local<v8::Value> argv[kValues];
      for (int i = 0; i < valueCount_; ++i) argv[i] = values_[i].toJs(isolate);
      v8::Local<v8::Function> function = v8::Local<v8::Function>::New(isolate, slot_->function);
      observeStarted(slot_);
      static_cast<void>(function->Call(context, v8::Undefined(isolate), valueCount_, argv));
      observeFinished(slot_);
      return;
    }
    Arguments argv;
    if (!argv.convert(isolate, context, env, static_cast<jobjectArray>(args_))) return;
    v8::Local<v8::Function> function = v8::Local<v8::Function>::New(isolate, slot_->function);
    observeStarted(slot_);
    static_cast<void>(
        function->Call(context, v8::Undefined(isolate), argv.count(), argv.data()));
    observeFinished(slot_);
  }

  // On the JavaScript thread when the call ran or was dropped with its
  // runtime; on the queueing thread when it was refused, while that thread
  // still holds a V8Function of the slot (which keeps it).
  void release(JNIEnv* env) override {
    if (args_ != nullptr) deleteGlobalRef(env, args_);
    if (!onJsThread()) {
      --slot_->queuedCalls;
    } else {
      ++slot_->doneCalls;
      // The senders' count is read only once Java holds no object of the
      // slot: while a flood's sender does, this thread leaves its line alone.
      if (slot_->javaObjects == 0 && slot_->doneCalls == slot_->queuedCalls.load()) freeSlot(slot_);
    }
    delete this;
  }

 private:
  // A few arguments that are null, Boolean, Double or Integer (the usual
  // answer of a worker: a count, a flag, a time) are taken as values when
  // the call is queued, as the JavaScript thread would convert them (these
  // classes are final and immutable): no global reference then, and no call
  // into Java when the call runs. Anything else is converted when it runs.
  struct Value {
    enum Kind : unsigned char { kNull, kBoolean, kDouble, kInteger } kind;
    union {
      bool boolean;
      double number;
      jint integer;
    };
    v8::Local<v8::Value> toJs(v8::Isolate* isolate) const {
      switch (kind) {
        case kBoolean:
          return v8::Boolean::New(isolate, boolean);
        case kDouble:
          return v8::Number::New(isolate, number);
        case kInteger:
          return v8::Integer::New(isolate, integer);
        case kNull:
          break;
      }
      return v8::Null(isolate);
    }
  };
  static constexpr int kValues = 4;

  // False (nothing taken) when an argument is of another kind, there are
  // more than a few, or the classes are not known (the runtime is gone).
  bool takeValues(JNIEnv* env, jobjectArray args) {
    const JavaTypes& types = javaTypes();
    const jclass booleanClass = types.boolean;
    const jclass doubleClass = types.doubleClass;
    const jclass integerClass = types.integerClass;
    if (booleanClass == nullptr || doubleClass == nullptr || integerClass == nullptr) return false;
    const jsize count = env->GetArrayLength(args);
    if (count > kValues) return false;
    for (jsize i = 0; i < count; ++i) {
      jobject element = env->GetObjectArrayElement(args, i);
      Value& value = values_[i];
      bool taken = true;
      if (element == nullptr) {
        value.kind = Value::kNull;
      } else if (env->IsInstanceOf(element, doubleClass)) {
        value.kind = Value::kDouble;
        value.number = env->GetDoubleField(element, types.doubleValueField);
      } else if (env->IsInstanceOf(element, integerClass)) {
        value.kind = Value::kInteger;
        value.integer = env->GetIntField(element, types.integerValueField);
      } else if (env->IsInstanceOf(element, booleanClass)) {
        value.kind = Value::kBoolean;
        value.boolean = env->GetBooleanField(element, types.booleanValueField) == JNI_TRUE;
      } else {
        taken = false;
      }
      if (element != nullptr) env->DeleteLocalRef(element);
      if (!taken) return false;
    }
    valueCount_ = count;
    return true;
  }

  FunctionSlot* slot_;
  jobject args_ = nullptr;
  int valueCount_ = 0;  // > 0: the arguments are values_
  Value values_[kValues];
};

// The calling thread's Java name, looked up once per thread.
const std::string* senderName(JNIEnv* env) {
  thread_local const std::string* name = nullptr;
  if (name == nullptr) {
    std::string text = currentJavaThreadName(env);
    if (text.empty()) text = "(unnamed)";
    name = CallQueue::senderName(text);
  }
  return name;
}

// `held` is the V8Function itself, unused but passed so that it stays
// reachable (and its slot with it) until the call is counted in the slot.
void JNICALL nativeCallAsync(JNIEnv* env, jclass, jlong pointer, jobject /* held */,
                             jobjectArray args) {
  auto* slot = reinterpret_cast<FunctionSlot*>(pointer);
  const std::string* sender = senderName(env);
  auto* call = new (std::nothrow) KrollCall(sender, slot);
  if (call == nullptr) {
    throwJava(env, "java/lang/OutOfMemoryError", "no memory to queue a JavaScript call");
    return;
  }
  if (!call->hold(env, args)) {
    call->release(env);
    throwJava(env, "java/lang/OutOfMemoryError", "no memory to queue a JavaScript call");
    return;
  }
  // The V8Function the caller holds keeps the slot, and so its generation.
  if (!CallQueue::push(call, slot->generation.load())) {
    // Refused outside the queue's lock: throwing may run Java code.
    call->release(env);
    throwJava(env, kIllegalState, kRuntimeEnded);
  }
}

void freeSlotLocked(Pool& p, FunctionSlot* slot) {
  slot->generation = 0;
  slot->next = p.freeList;
  p.freeList = slot;
}

// One V8Function object of `slot` fewer; the slot is freed with the last.
void dropJavaObject(JNIEnv* env, FunctionSlot* slot) {
  if (--slot->javaObjects > 0) return;
  if (slot->latest != nullptr) {
    env->DeleteWeakGlobalRef(slot->latest);
    slot->latest = nullptr;
  }
  // A call still queued keeps the function; it frees the slot when it goes.
  if (slot->queuedCalls.load() != slot->doneCalls) return;
  freeSlot(slot);
}

void freeSlot(FunctionSlot* slot) {
  observeCanceled(slot);
  Pool& p = pool();
  std::lock_guard<std::mutex> lock(p.mutex);
  // Once its runtime has ended the handle is reset already.
  if (!slot->function.IsEmpty()) {
    slot->function.Reset();
    --liveFunctions;
  }
  freeSlotLocked(p, slot);
}

// V8Function.drainReleased hands back the slot of an object Java let go of;
// on the JavaScript thread, the only one that makes and drains them.
void JNICALL nativeRelease(JNIEnv* env, jclass, jlong pointer) {
  dropJavaObject(env, reinterpret_cast<FunctionSlot*>(pointer));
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
  {
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.liveGeneration = generation;
  }
  CallQueue::open(generation);
}

namespace {

// The slot `function` remembers, if it still is that function's in this
// runtime; null otherwise.
FunctionSlot* rememberedSlot(v8::Local<v8::Context> context,
                             v8::Local<v8::Private> key, v8::Local<v8::Function> function,
                             std::uint64_t generation) {
  v8::Local<v8::Value> remembered;
  if (!function->GetPrivate(context, key).ToLocal(&remembered) || !remembered->IsExternal()) {
    return nullptr;
  }
  auto* slot = static_cast<FunctionSlot*>(remembered.As<v8::External>()->Value());
  // A slot freed and taken by another function, or one of an ended runtime.
  if (slot->generation != generation || slot->function != function) return nullptr;
  return slot;
}

// A free slot for the live runtime, or null when there is no memory or no
// live runtime.
FunctionSlot* takeSlot(Pool& p) {
  std::lock_guard<std::mutex> lock(p.mutex);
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
  if (p.liveGeneration == 0 || p.freeList == nullptr) return nullptr;
  FunctionSlot* slot = p.freeList;
  p.freeList = slot->next;
  slot->next = nullptr;
  slot->generation = p.liveGeneration;
  return slot;
}

}  // namespace

jobject newKrollFunction(v8::Isolate* isolate, JNIEnv* env,
                         v8::Local<v8::Function> function) {
  Pool& p = pool();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  const std::uint64_t generation = liveRuntime().generation;
  if (p.slotKey.IsEmpty()) {
    p.slotKey.Reset(isolate, v8::Private::New(isolate, newText(isolate, "KrollFunction slot")));
  }
  v8::Local<v8::Private> key = p.slotKey.Get(isolate);

  FunctionSlot* slot = rememberedSlot(context, key, function, generation);
  if (slot != nullptr && slot->latest != nullptr) {
    // The object Java was handed last, while Java still holds it.
    jobject held = env->NewLocalRef(slot->latest);
    if (held != nullptr) {
      observeScheduled("Java callback", slot, true);
      return held;
    }
  }
  const bool fresh = slot == nullptr;
  if (fresh) {
    slot = takeSlot(p);
    if (slot == nullptr) {
      JSException::Error(isolate, "No memory to hand a function to Java");
      return nullptr;
    }
    slot->function.Reset(isolate, function);
    ++liveFunctions;
  }

  // Counted before create(), which first hands back what Java let go of
  // since (nativeRelease): an earlier object of this very slot among them
  // must not free it. That keeps memory flat within a long turn too.
  ++slot->javaObjects;
  const JavaTypes& types = javaTypes();
  jobject object = env->CallStaticObjectMethod(
      types.v8Function, types.v8FunctionCreate,
      static_cast<jlong>(reinterpret_cast<std::uintptr_t>(slot)));
  if (object == nullptr || env->ExceptionCheck()) {
    if (object != nullptr) env->DeleteLocalRef(object);
    // Translated first: no JNI call may run with the exception pending.
    if (!translatePendingJavaException(isolate, env)) {
      JSException::Error(isolate, "A function could not be handed to Java");
    }
    dropJavaObject(env, slot);
    return nullptr;
  }
  if (slot->latest != nullptr) env->DeleteWeakGlobalRef(slot->latest);
  slot->latest = env->NewWeakGlobalRef(object);  // null only without memory: no reuse then
  if (fresh) {
    // Remembering is only a saving: a function that refuses it gets a new
    // object next time.
    v8::TryCatch ignored(isolate);
    static_cast<void>(function->SetPrivate(context, key, v8::External::New(isolate, slot)));
  }
  observeScheduled("Java callback", slot, true);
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

void releaseCollectedFunctions(JNIEnv* env) {
  const JavaTypes& types = javaTypes();
  if (types.v8Function == nullptr || env->ExceptionCheck()) return;
  env->CallStaticVoidMethod(types.v8Function, types.v8FunctionDrain);
  env->ExceptionClear();  // only an OutOfMemoryError: the next drain tries again
}

void endRuntimeFunctions(JNIEnv* env) {
  releaseCollectedFunctions(env);
  for (QueuedCall* call : CallQueue::close()) call->release(env);
  Pool& p = pool();
  std::lock_guard<std::mutex> lock(p.mutex);
  p.liveGeneration = 0;
  p.slotKey.Reset();
  forgetThrownThroughJava();
  // Functions Java still holds stay allocated until Java lets them go, but
  // their handles die with the isolate.
  for (SlotChunk* chunk = p.chunks; chunk != nullptr; chunk = chunk->next) {
    for (FunctionSlot& slot : chunk->slots) {
      if (!slot.function.IsEmpty()) {
        slot.function.Reset();
        --liveFunctions;
      }
      if (slot.latest != nullptr) {
        env->DeleteWeakGlobalRef(slot.latest);
        slot.latest = nullptr;
      }
    }
  }
}

}  // namespace internal
}  // namespace host
}  // namespace titanium

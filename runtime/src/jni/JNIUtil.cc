// The JNI side of the runtime: the current environment, the class cache and
// the classes and members the runtime itself calls.

#include "titanium/JNIUtil.h"

#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/Counters.h"
#include "base/JavaTypes.h"
#include "titanium/host/Runtime.h"

namespace titanium {

// Finds the calling thread's JNIEnv and keeps the table of class, method and field handles that
// the exception and function code reads through javaTypes(). initJavaTypes must succeed before
// that table is used: it resolves the classes through findClass, then looks up members on them.
// findClass keeps one global reference per class in a mutex-guarded cache, and the table's class
// entries are those same references, so releaseJavaTypes and forgetJavaTypes empty both together.
// JNIScope::current starts null, and JSException then falls back to getJNIEnv.
JNIEnv* JNIScope::current = nullptr;

namespace host {
namespace internal {

namespace {

// Detaches a thread that getJNIEnv() attached when the thread ends.
struct AttachedThread {
  // Stays null unless getJNIEnv itself attached the thread, so a thread that Java started is not
  // detached here.
  JavaVM* vm = nullptr;
  ~AttachedThread() {
    if (vm != nullptr) vm->DetachCurrentThread();
  }
};
thread_local AttachedThread tAttached;

// One global reference per class name for the life of the JVM. A linear
// list: the runtime and a module look up a handful of classes, each once.
struct ClassCache {
  std::mutex mutex;
  std::vector<std::pair<std::string, jclass>> classes;
};
// The first use may come from two threads at once: C++ initialises a function-local static only
// once.
ClassCache& classCache() {
  static ClassCache* cache = new ClassCache;  // outlives every user at exit
  return *cache;
}

// Takes the mutex itself, so a caller must not already hold it: std::mutex is not recursive. Null
// means only that the class is not cached yet.
jclass cachedClass(const char* name) {
  ClassCache& cache = classCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  for (const auto& entry : cache.classes) {
    if (entry.first == name) return entry.second;
  }
  return nullptr;
}

// Not guarded by the cache's mutex when read, so filling or resetting it must not overlap with use
// on another thread.
JavaTypes gTypes;

}  // namespace

// Hands out the live table, not a copy: a reference kept across a release sees the entries reset.
const JavaTypes& javaTypes() { return gTypes; }

// Enter with no Java exception pending, or the first uncached class is reported as missing. On
// false, `error` names the first failure and the entries filled before it stay set.
bool initJavaTypes(JNIEnv* env, std::string* error) {
  struct ClassRow {
    jclass* slot;
    const char* name;
  };
  // JNI names use slashes, and arrays their descriptor: "[I" is int[], "[J" is long[]. The indices
  // of primitiveArrays are fixed here as int, long, double, float, short, byte, boolean, char;
  // code that indexes it must keep this order.
  const ClassRow classes[] = {
      {&gTypes.object, "java/lang/Object"},
      {&gTypes.string, "java/lang/String"},
      {&gTypes.boolean, "java/lang/Boolean"},
      {&gTypes.number, "java/lang/Number"},
      {&gTypes.doubleClass, "java/lang/Double"},
      {&gTypes.integerClass, "java/lang/Integer"},
      {&gTypes.objectArray, "[Ljava/lang/Object;"},
      {&gTypes.map, "java/util/Map"},
      {&gTypes.hashMap, "java/util/HashMap"},
      {&gTypes.throwable, "java/lang/Throwable"},
      {&gTypes.illegalState, "java/lang/IllegalStateException"},
      {&gTypes.krollProxy, "org/appcelerator/kroll/KrollProxy"},
      {&gTypes.krollException, "org/appcelerator/kroll/KrollException"},
      {&gTypes.v8Function, "org/appcelerator/kroll/runtime/v8/V8Function"},
      {&gTypes.helpers, "org/appcelerator/kroll/runtime/v8/JNIHelpers"},
      {&gTypes.system, "java/lang/System"},
      {&gTypes.hostThreads, "org/appcelerator/kroll/runtime/v8/HostThreads"},
      {&gTypes.tiViewProxy, "org/appcelerator/titanium/proxy/TiViewProxy"},
      {&gTypes.primitiveArrays[0], "[I"},
      {&gTypes.primitiveArrays[1], "[J"},
      {&gTypes.primitiveArrays[2], "[D"},
      {&gTypes.primitiveArrays[3], "[F"},
      {&gTypes.primitiveArrays[4], "[S"},
      {&gTypes.primitiveArrays[5], "[B"},
      {&gTypes.primitiveArrays[6], "[Z"},
      {&gTypes.primitiveArrays[7], "[C"},
  };
  for (const ClassRow& row : classes) {
    *row.slot = JNIUtil::findClass(row.name);
    if (*row.slot == nullptr) {
      *error = std::string("the Java class ") + row.name +
               " is not on the class path (is the runtime jar on it?)";
      return false;
    }
  }

  struct MethodRow {
    jmethodID* slot;
    // A copy of the handle, not a pointer to its slot as above.
    jclass owner;
    const char* name;
    const char* signature;
    bool isStatic;
  };
  // Must be built after the class loop, because each row copies its owner's value at this point.
  // As an example of a signature, "([BI)V" with the name "<init>" is the String constructor taking
  // a byte[] and an int.
  const MethodRow methods[] = {
      {&gTypes.objectToString, gTypes.object, "toString", "()Ljava/lang/String;", false},
      {&gTypes.throwableGetCause, gTypes.throwable, "getCause", "()Ljava/lang/Throwable;", false},
      {&gTypes.stringFromLatin1, gTypes.string, "<init>", "([BI)V", false},
      {&gTypes.booleanValueOf, gTypes.boolean, "valueOf", "(Z)Ljava/lang/Boolean;", true},
      {&gTypes.booleanValue, gTypes.boolean, "booleanValue", "()Z", false},
      {&gTypes.doubleValueOf, gTypes.doubleClass, "valueOf", "(D)Ljava/lang/Double;", true},
      {&gTypes.numberDoubleValue, gTypes.number, "doubleValue", "()D", false},
      {&gTypes.hashMapInit, gTypes.hashMap, "<init>", "(I)V", false},
      {&gTypes.mapPut, gTypes.map, "put",
       "(Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;", false},
      {&gTypes.getIndexedProperty, gTypes.krollProxy, "getIndexedProperty",
       "(I)Ljava/lang/Object;", false},
      {&gTypes.setIndexedProperty, gTypes.krollProxy, "setIndexedProperty",
       "(ILjava/lang/Object;)V", false},
      {&gTypes.onPropertyChanged, gTypes.krollProxy, "onPropertyChanged",
       "(Ljava/lang/String;Ljava/lang/Object;)V", false},
      {&gTypes.handleCreationProperties, gTypes.krollProxy, "handleCreationProperties",
       "(Ljava/util/Map;)V", false},
      {&gTypes.v8FunctionCreate, gTypes.v8Function, "create",
       "(J)Lorg/appcelerator/kroll/runtime/v8/V8Function;", true},
      {&gTypes.v8FunctionDrain, gTypes.v8Function, "drainReleased", "()V", true},
      {&gTypes.krollExceptionInit, gTypes.krollException, "<init>", "(Ljava/lang/String;)V",
       false},
      {&gTypes.helpersStackTrace, gTypes.helpers, "stackTrace",
       "(Ljava/lang/Throwable;)Ljava/lang/String;", true},
      {&gTypes.helpersMapEntries, gTypes.helpers, "mapEntries",
       "(Ljava/util/Map;)[Ljava/lang/Object;", true},
      {&gTypes.identityHashCode, gTypes.system, "identityHashCode", "(Ljava/lang/Object;)I",
       true},
      {&gTypes.hostThreadsInstall, gTypes.hostThreads, "install", "()V", true},
      {&gTypes.hostThreadsAdd, gTypes.hostThreads, "addHostThread", "()V", true},
      {&gTypes.hostThreadsRemove, gTypes.hostThreads, "removeHostThread", "()V", true},
      {&gTypes.hostThreadsWatch, gTypes.hostThreads, "watchLiveThreads", "()Z", true},
      {&gTypes.hostThreadsDescribe, gTypes.hostThreads, "describeLiveThreads",
       "()Ljava/lang/String;", true},
      {&gTypes.hostThreadsInterrupt, gTypes.hostThreads, "interruptLiveThreads", "()I", true},
      {&gTypes.hostThreadsAwait, gTypes.hostThreads, "awaitNoLiveThreads", "(J)Z", true},
      {&gTypes.hostThreadsTakeUncaught, gTypes.hostThreads, "takeUncaught",
       "()[Ljava/lang/String;", true},
      {&gTypes.hostThreadsCurrentName, gTypes.hostThreads, "currentThreadName",
       "()Ljava/lang/String;", true},
  };
  // Method IDs hold only while their class stays loaded, which the cache's global references
  // ensure.
  for (const MethodRow& row : methods) {
    *row.slot = row.isStatic
                    ? env->GetStaticMethodID(row.owner, row.name, row.signature)
                    : env->GetMethodID(row.owner, row.name, row.signature);
    if (*row.slot == nullptr) {
      // A failed lookup leaves NoSuchMethodError pending. It is cleared so that the caller can go
      // on using JNI, and the text carries the name and signature instead, as in
      // "drainReleased()V".
      env->ExceptionClear();
      *error = std::string("the Java method ") + row.name + row.signature +
               " is missing";
      return false;
    }
  }

  // Class has no slot in the table, but findClass caches it, so it is released with the rest.
  jclass classClass = JNIUtil::findClass("java/lang/Class");
  if (classClass != nullptr) {
    gTypes.classGetName =
        env->GetMethodID(classClass, "getName", "()Ljava/lang/String;");
  }
  // "J" is a Java long: krollFunctionToJs reads this field and casts it back to a FunctionSlot
  // pointer.
  gTypes.v8FunctionPointer = env->GetFieldID(gTypes.v8Function, "pointer", "J");
  gTypes.krollExceptionJsException = env->GetFieldID(gTypes.krollException, "jsException", "J");
  gTypes.booleanValueField = env->GetFieldID(gTypes.boolean, "value", "Z");
  gTypes.doubleValueField = env->GetFieldID(gTypes.doubleClass, "value", "D");
  gTypes.integerValueField = env->GetFieldID(gTypes.integerClass, "value", "I");
  if (gTypes.classGetName == nullptr || gTypes.v8FunctionPointer == nullptr ||
      gTypes.krollExceptionJsException == nullptr || gTypes.booleanValueField == nullptr ||
      gTypes.doubleValueField == nullptr || gTypes.integerValueField == nullptr) {
    env->ExceptionClear();
    *error = "Class.getName, V8Function.pointer, KrollException.jsException or a box's value "
             "field is missing";
    return false;
  }
  return true;
}

// Every jclass that findClass returned earlier is invalid after this. A later findClass looks its
// class up afresh.
void releaseJavaTypes(JNIEnv* env) {
  ClassCache& cache = classCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  for (auto& entry : cache.classes) deleteGlobalRef(env, entry.second);
  cache.classes.clear();
  gTypes = JavaTypes();
}

// Takes no JNIEnv and deletes no reference itself, unlike releaseJavaTypes; it only drops the
// handles.
void forgetJavaTypes() {
  ClassCache& cache = classCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  // The size has to be read before the clear. With just the classes of initJavaTypes cached it is
  // 27: the 26 rows and java/lang/Class.
  forgetGlobalReferences(static_cast<long>(cache.classes.size()));
  cache.classes.clear();
  gTypes = JavaTypes();
}

}  // namespace internal
}  // namespace host

// The result is a global reference owned by the cache: usable on any thread until the cache is
// emptied, and not for the caller to delete.
jclass JNIUtil::findClass(const char* name) {
  if (name == nullptr) return nullptr;
  // Comes before the environment checks, so a cached class is found even with an exception
  // pending.
  if (jclass cached = host::internal::cachedClass(name)) return cached;

  JNIEnv* env = getJNIEnv();
  // With an exception pending no JNI lookup may run; the caller must deal
  // with the exception first.
  if (env == nullptr || env->ExceptionCheck()) return nullptr;
  // Runs without the mutex, since a class loader may execute Java code that comes back here. On a
  // natively attached thread FindClass uses the system loader, which may not see the application's
  // classes; a class cached earlier avoids that.
  jclass local = env->FindClass(name);
  if (local == nullptr || env->ExceptionCheck()) {
    env->ExceptionClear();  // NoClassDefFoundError: answered by the null
    if (local != nullptr) env->DeleteLocalRef(local);
    return nullptr;
  }

  host::internal::ClassCache& cache = host::internal::classCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  // Another thread may have cached the class meanwhile.
  for (const auto& entry : cache.classes) {
    // The first reference stored wins, which keeps one per name.
    if (entry.first == name) {
      env->DeleteLocalRef(local);
      return entry.second;
    }
  }
  // The local reference is deleted only once the global one exists. On an attached thread with no
  // Java frame it would otherwise last until the detach.
  auto global = static_cast<jclass>(host::internal::newGlobalRef(env, local));
  env->DeleteLocalRef(local);
  // A failed global reference is not cached, so the next call tries again.
  if (global != nullptr) cache.classes.emplace_back(name, global);
  return global;
}

// The result belongs to the calling thread alone and must not be passed to another.
JNIEnv* JNIUtil::getJNIEnv() {
  JavaVM* vm = host::Process::vm();
  if (vm == nullptr) return nullptr;
  void* env = nullptr;
  jint status = vm->GetEnv(&env, JNI_VERSION_1_6);
  if (status == JNI_OK) return static_cast<JNIEnv*>(env);
  if (status != JNI_EDETACHED) return nullptr;
  // A thread the runtime attaches by itself is a daemon: the JVM, and a
  // host's loop, do not wait for it.
  if (vm->AttachCurrentThreadAsDaemon(&env, nullptr) != JNI_OK) return nullptr;
  // Reached only after attaching here; the thread's next call normally ends at JNI_OK above. The
  // record makes the thread detach itself when it ends.
  host::internal::tAttached.vm = vm;
  return static_cast<JNIEnv*>(env);
}

}  // namespace titanium

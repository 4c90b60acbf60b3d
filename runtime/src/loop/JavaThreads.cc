/*
 * Connects the loop with the static methods of the Java class HostThreads, in both directions.
 * Java threads call the two native methods, which only raise a flag and wake the loop; the loop
 * takes the flag on its own thread and then calls back into Java for the details. The calls into
 * Java use the class and method ids in javaTypes(), and most give up with an empty or false result
 * when the class is missing or an exception is already pending. What HostThreads itself throws is
 * cleared, so that it does not reach the caller's next JNI call.
 */
#include "loop/JavaThreads.h"

#include <atomic>

#include "base/JavaTypes.h"
#include "loop/Wakeup.h"

namespace titanium {
namespace host {
namespace internal {

namespace {

// Raised on Java threads and taken by the loop. Several events before a take leave one flag, which
// is why takeJavaUncaught() returns a list.
std::atomic<bool> gThreadsNews{false};
std::atomic<bool> gUncaughtNews{false};

// The watcher found no thread that keeps the run alive any more.
void JNICALL nativeThreadsEnded(JNIEnv*, jclass) {
  // Stored before the wake-up, so that the woken loop finds it.
  gThreadsNews.store(true);
  wakeLoop();
}

// A thread left an exception uncaught; it is kept for the loop to report.
void JNICALL nativeUncaught(JNIEnv*, jclass) {
  gUncaughtNews.store(true);
  wakeLoop();
}

// Calls a static HostThreads method for its effect; what it throws is the
// host's fault, not the script's, and is dropped.
void callVoid(JNIEnv* env, jmethodID method) {
  const JavaTypes& types = javaTypes();
  // With an exception pending JNI allows few calls, and the clear below would also swallow an
  // exception that belongs to the caller.
  if (types.hostThreads == nullptr || env->ExceptionCheck()) return;
  env->CallStaticVoidMethod(types.hostThreads, method);
  env->ExceptionClear();
}

std::string callString(JNIEnv* env, jmethodID method) {
  const JavaTypes& types = javaTypes();
  if (types.hostThreads == nullptr || env->ExceptionCheck()) return std::string();
  auto text = static_cast<jstring>(env->CallStaticObjectMethod(types.hostThreads, method));
  // Cleared before the conversion, whose string calls must not run with an exception pending.
  env->ExceptionClear();
  std::string result = javaStringUtf8(env, text);
  if (text != nullptr) env->DeleteLocalRef(text);
  return result;
}

// Appends one code point in one to four bytes: U+20AC takes three, E2 82 AC. It does not check for
// surrogates, so the caller must have paired or replaced them.
void appendUtf8(std::string* out, unsigned code) {
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code >> 6)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (code >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (code >> 18)));
    out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

}  // namespace

bool registerThreadNatives(JNIEnv* env, std::string* error) {
  static const JNINativeMethod methods[] = {
      {const_cast<char*>("nativeThreadsEnded"), const_cast<char*>("()V"),
       reinterpret_cast<void*>(&nativeThreadsEnded)},
      {const_cast<char*>("nativeUncaught"), const_cast<char*>("()V"),
       reinterpret_cast<void*>(&nativeUncaught)},
  };
  // Needs the class to be resolved in javaTypes() already; the 2 must match the number of entries
  // above.
  if (env->RegisterNatives(javaTypes().hostThreads, methods, 2) != JNI_OK) {
    // A failed registration leaves a Java exception pending; the reason goes back in *error
    // instead.
    env->ExceptionClear();
    *error = "HostThreads' native methods could not be registered";
    return false;
  }
  return true;
}

void installHostThreads(JNIEnv* env) { callVoid(env, javaTypes().hostThreadsInstall); }
void addHostThread(JNIEnv* env) { callVoid(env, javaTypes().hostThreadsAdd); }
void removeHostThread(JNIEnv* env) { callVoid(env, javaTypes().hostThreadsRemove); }

// The loop takes the flag before it calls watchJavaThreads(), so threads that end during that call
// raise it again for the next pass.
bool takeJavaThreadsNews() { return gThreadsNews.exchange(false); }
bool takeJavaUncaughtNews() { return gUncaughtNews.exchange(false); }

bool watchJavaThreads(JNIEnv* env) {
  const JavaTypes& types = javaTypes();
  if (types.hostThreads == nullptr || env->ExceptionCheck()) return false;
  const jboolean live = env->CallStaticBooleanMethod(types.hostThreads, types.hostThreadsWatch);
  env->ExceptionClear();
  return live == JNI_TRUE;
}

std::string describeJavaThreads(JNIEnv* env) {
  return callString(env, javaTypes().hostThreadsDescribe);
}

// Interrupts first, then waits. The number the first call returns is ignored, because only the
// wait tells whether the threads have ended.
bool interruptJavaThreads(JNIEnv* env, long millis) {
  const JavaTypes& types = javaTypes();
  if (types.hostThreads == nullptr || env->ExceptionCheck()) return false;
  env->CallStaticIntMethod(types.hostThreads, types.hostThreadsInterrupt);
  // An exception left from the interrupt would forbid the next call.
  env->ExceptionClear();
  const jboolean ended = env->CallStaticBooleanMethod(types.hostThreads, types.hostThreadsAwait,
                                                      static_cast<jlong>(millis));
  env->ExceptionClear();
  return ended == JNI_TRUE;
}

std::vector<std::string> takeJavaUncaught(JNIEnv* env) {
  std::vector<std::string> reports;
  const JavaTypes& types = javaTypes();
  if (types.hostThreads == nullptr || env->ExceptionCheck()) return reports;
  auto array = static_cast<jobjectArray>(
      env->CallStaticObjectMethod(types.hostThreads, types.hostThreadsTakeUncaught));
  if (env->ExceptionCheck() || array == nullptr) {
    env->ExceptionClear();
    return reports;
  }
  const jsize count = env->GetArrayLength(array);
  for (jsize i = 0; i < count; ++i) {
    auto text = static_cast<jstring>(env->GetObjectArrayElement(array, i));
    reports.push_back(javaStringUtf8(env, text));
    // Released on each turn, since local references otherwise pile up with the number of reports
    // until control returns to Java.
    if (text != nullptr) env->DeleteLocalRef(text);
  }
  env->DeleteLocalRef(array);
  return reports;
}

std::string currentJavaThreadName(JNIEnv* env) {
  return callString(env, javaTypes().hostThreadsCurrentName);
}

// Converts from UTF-16 by hand because JNI's own UTF functions give modified UTF-8, which writes a
// character above U+FFFF as two three-byte surrogates and NUL as two bytes.
std::string javaStringUtf8(JNIEnv* env, jstring text) {
  std::string out;
  if (text == nullptr) return out;
  const jsize length = env->GetStringLength(text);
  const jchar* units = env->GetStringChars(text, nullptr);
  if (units == nullptr) {
    env->ExceptionClear();
    return out;
  }
  // A lower bound: no unit yields less than one byte, and a surrogate pair yields four.
  out.reserve(static_cast<size_t>(length));
  for (jsize i = 0; i < length; ++i) {
    unsigned code = units[i];
    // Joins a high and a low surrogate: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    // The length is tested before the next unit is read, so a high surrogate at the end counts as
    // a lone one.
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      // Skips the low surrogate, which has just been used.
      ++i;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = 0xFFFD;  // a lone surrogate has no UTF-8
    }
    appendUtf8(&out, code);
  }
  env->ReleaseStringChars(text, units);
  return out;
}

}  // namespace internal
}  // namespace host
}  // namespace titanium

// Small JNI helpers for the runtime tests: owned local references and calls
// of the tests' Java helper classes (tests/java).
#pragma once

#include <gtest/gtest.h>
#include <jni.h>

#include <memory>
#include <string>
#include <type_traits>

#include "titanium/JNIUtil.h"

namespace titanium {
namespace testing {

struct LocalRefDeleter {
  JNIEnv* env;
  void operator()(jobject ref) const {
    if (ref != nullptr) env->DeleteLocalRef(ref);
  }
};
using LocalRef = std::unique_ptr<std::remove_pointer_t<jobject>, LocalRefDeleter>;

inline LocalRef Own(JNIEnv* env, jobject ref) { return LocalRef(ref, LocalRefDeleter{env}); }

// Calls a static method returning an object; a Java exception is a test
// failure (described and cleared) and yields null.
template <typename... Args>
LocalRef CallStatic(JNIEnv* env, const char* className, const char* name,
                    const char* signature, Args... args) {
  jclass type = JNIUtil::findClass(className);
  if (type == nullptr) {
    ADD_FAILURE() << className << " not found";
    return Own(env, nullptr);
  }
  jmethodID method = env->GetStaticMethodID(type, name, signature);
  if (method == nullptr) {
    env->ExceptionClear();
    ADD_FAILURE() << className << "." << name << signature << " not found";
    return Own(env, nullptr);
  }
  jobject result = env->CallStaticObjectMethod(type, method, args...);
  if (env->ExceptionCheck()) {
    env->ExceptionDescribe();
    ADD_FAILURE() << className << "." << name << " threw";
    if (result != nullptr) env->DeleteLocalRef(result);
    return Own(env, nullptr);
  }
  return Own(env, result);
}

// Calls an instance method returning an object; a Java exception is a test
// failure (described and cleared) and yields null.
template <typename... Args>
LocalRef CallObject(JNIEnv* env, jobject object, jmethodID method, Args... args) {
  jobject result = env->CallObjectMethod(object, method, args...);
  if (env->ExceptionCheck()) {
    env->ExceptionDescribe();
    ADD_FAILURE() << "the Java method threw";
    if (result != nullptr) env->DeleteLocalRef(result);
    return Own(env, nullptr);
  }
  return Own(env, result);
}

// Calls a static void method; a Java exception is a test failure (described
// and cleared).
template <typename... Args>
void CallStaticVoid(JNIEnv* env, const char* className, const char* name,
                    const char* signature, Args... args) {
  jclass type = JNIUtil::findClass(className);
  jmethodID method = type != nullptr ? env->GetStaticMethodID(type, name, signature) : nullptr;
  if (method == nullptr) {
    env->ExceptionClear();
    ADD_FAILURE() << className << "." << name << signature << " not found";
    return;
  }
  env->CallStaticVoidMethod(type, method, args...);
  if (env->ExceptionCheck()) {
    env->ExceptionDescribe();
    ADD_FAILURE() << className << "." << name << " threw";
  }
}

// Probes.fail(message): the Java exception it throws is left pending, for
// the runtime to translate.
inline void ThrowInJava(JNIEnv* env, const char* message) {
  jclass probes = JNIUtil::findClass("com/velmora/ti/test/Probes");
  jstring text = env->NewStringUTF(message);
  env->CallStaticVoidMethod(probes, env->GetStaticMethodID(probes, "fail", "(Ljava/lang/String;)V"),
                            text);
  env->DeleteLocalRef(text);
}

// Text of a Java string that the test itself decodes (UTF-16 -> UTF-8, lone
// surrogates as U+FFFD), so that no runtime conversion is involved.
inline std::string Utf8(JNIEnv* env, jobject object) {
  if (object == nullptr) return "<null>";
  auto string = static_cast<jstring>(object);
  const jsize length = env->GetStringLength(string);
  std::u16string units(static_cast<size_t>(length), u'\0');
  env->GetStringRegion(string, 0, length, reinterpret_cast<jchar*>(&units[0]));
  std::string out;
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Describe.describe(value): what Java received, as text.
inline std::string Describe(JNIEnv* env, jobject value) {
  LocalRef text = CallStatic(env, "com/velmora/ti/test/Describe", "describe",
                             "(Ljava/lang/Object;)Ljava/lang/String;", value);
  return Utf8(env, text.get());
}

}  // namespace testing
}  // namespace titanium

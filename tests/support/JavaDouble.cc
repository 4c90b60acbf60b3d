#include "JavaDouble.h"

#include <gtest/gtest.h>

#include "titanium/JNIUtil.h"

namespace titanium {
namespace testing {

jclass JavaDouble::moduleClass() {
  jclass found = JNIUtil::findClass(kModuleJavaClass);
  EXPECT_NE(found, nullptr) << "the module double is not on the class path";
  return found;
}

void JavaDouble::callStaticVoid(const char* name, const char* signature) {
  jclass cls = moduleClass();
  jmethodID method = env_->GetStaticMethodID(cls, name, signature);
  // ASSERT_* returns from this function only, so the calling test continues. It needs a void
  // function, which is why the methods with a result use EXPECT_* and an early return instead.
  ASSERT_NE(method, nullptr) << name;
  env_->CallStaticVoidMethod(cls, method);
  ASSERT_FALSE(env_->ExceptionCheck()) << name;
}

int JavaDouble::callStaticInt(const char* className, const char* name) {
  jclass cls = JNIUtil::findClass(className);
  EXPECT_NE(cls, nullptr) << className;
  if (cls == nullptr) return -1;
  jmethodID method = env_->GetStaticMethodID(cls, name, "()I");
  EXPECT_NE(method, nullptr) << name;
  if (method == nullptr) return -1;
  const int value = env_->CallStaticIntMethod(cls, method);
  if (env_->ExceptionCheck()) {
    // Describing also clears the exception, so later JNI calls are allowed and
    // RuntimeTest::TearDown does not report it a second time.
    env_->ExceptionDescribe();
    ADD_FAILURE() << name << " threw";
    return -1;
  }
  return value;
}

void JavaDouble::setMode(const char* mode) {
  jclass cls = moduleClass();
  jmethodID method = env_->GetStaticMethodID(cls, "setMode", "(Ljava/lang/String;)V");
  ASSERT_NE(method, nullptr);
  jstring text = env_->NewStringUTF(mode);
  env_->CallStaticVoidMethod(cls, method, text);
  // DeleteLocalRef is among the few JNI calls allowed while an exception is pending, so the string
  // is freed before the check, whichever way the call ended.
  env_->DeleteLocalRef(text);
  ASSERT_FALSE(env_->ExceptionCheck());
}

std::string JavaDouble::takeCalls() {
  jclass cls = moduleClass();
  jmethodID method = env_->GetStaticMethodID(cls, "takeCalls", "()Ljava/lang/String;");
  EXPECT_NE(method, nullptr);
  if (method == nullptr) return "<no takeCalls>";
  auto calls = static_cast<jstring>(env_->CallStaticObjectMethod(cls, method));
  if (env_->ExceptionCheck()) {
    env_->ExceptionDescribe();
    ADD_FAILURE() << "takeCalls threw";
    return "<threw>";
  }
  return toUtf8(calls);
}

std::string JavaDouble::callLastCallback(const char* value) {
  jclass cls = moduleClass();
  jmethodID method = env_->GetStaticMethodID(cls, "callLastCallback",
                                             "(Ljava/lang/String;)Ljava/lang/Object;");
  EXPECT_NE(method, nullptr);
  if (method == nullptr) return "<no callLastCallback>";
  jstring text = env_->NewStringUTF(value);
  jobject result = env_->CallStaticObjectMethod(cls, method, text);
  env_->DeleteLocalRef(text);
  if (env_->ExceptionCheck()) {
    env_->ExceptionDescribe();
    ADD_FAILURE() << "callLastCallback threw";
    return "<threw>";
  }
  jclass objectClass = env_->FindClass("java/lang/Object");
  // Looked up on Object but dispatched virtually: a Double of 1.5 gives "1.5", a String gives
  // itself.
  jmethodID toString = env_->GetMethodID(objectClass, "toString", "()Ljava/lang/String;");
  std::string out = "null";
  if (result != nullptr) {
    auto text = static_cast<jstring>(env_->CallObjectMethod(result, toString));
    // The comma expression clears the exception first, then yields the marker; a throwing toString
    // is thus a result to compare, not a test failure.
    out = env_->ExceptionCheck() ? (env_->ExceptionClear(), "<toString threw>") : toUtf8(text);
  }
  env_->DeleteLocalRef(objectClass);
  if (result != nullptr) env_->DeleteLocalRef(result);
  return out;
}

// The doubles print non-ASCII units as \uXXXX, so UTF-8 here is exact.
std::string JavaDouble::toUtf8(jstring string) {
  if (string == nullptr) return "null";
  const char* chars = env_->GetStringUTFChars(string, nullptr);
  std::string out = chars != nullptr ? chars : "";
  env_->ReleaseStringUTFChars(string, chars);
  // Consumes the caller's reference, so `string` must not be used after this call.
  env_->DeleteLocalRef(string);
  return out;
}

}  // namespace testing
}  // namespace titanium

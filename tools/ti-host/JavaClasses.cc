#include "JavaClasses.h"

namespace tihost {

namespace {

constexpr const char* kModuleClasses[] = {
    "com/velmora/ti/datacapture/core/TiModuleBootstrap",
    "com/velmora/ti/datacapture/core/VelmoraTitaniumDataCaptureCoreModule",
    "com/velmora/ti/datacapture/core/ui/TitaniumDataCaptureViewProxy",
};

// Every local reference made here lives in one local frame, popped on return.
class LocalFrame {
 public:
  explicit LocalFrame(JNIEnv* env) : env_(env), pushed_(env->PushLocalFrame(16) == 0) {}
  ~LocalFrame() {
    if (pushed_) env_->PopLocalFrame(nullptr);
  }
  bool pushed() const { return pushed_; }
  LocalFrame(const LocalFrame&) = delete;
  LocalFrame& operator=(const LocalFrame&) = delete;

 private:
  JNIEnv* env_;
  bool pushed_;
};

// Throwable.toString() of `throwable`, or "" when even that fails.
std::string throwableText(JNIEnv* env, jthrowable throwable) {
  jclass throwableClass = env->FindClass("java/lang/Throwable");
  if (throwableClass == nullptr) return "";
  jmethodID toString =
      env->GetMethodID(throwableClass, "toString", "()Ljava/lang/String;");
  if (toString == nullptr) return "";
  auto text = static_cast<jstring>(env->CallObjectMethod(throwable, toString));
  if (env->ExceptionCheck() || text == nullptr) return "";
  const char* chars = env->GetStringUTFChars(text, nullptr);
  if (chars == nullptr) return "";
  std::string result(chars);
  env->ReleaseStringUTFChars(text, chars);
  return result;
}

// What made loading fail: the exception and, for an initialiser that threw,
// its cause. Clears every exception it meets.
std::string pendingExceptionText(JNIEnv* env) {
  jthrowable thrown = env->ExceptionOccurred();
  env->ExceptionClear();
  if (thrown == nullptr) return "no Java exception";
  std::string text = throwableText(env, thrown);
  env->ExceptionClear();
  jclass throwableClass = env->FindClass("java/lang/Throwable");
  jmethodID getCause =
      throwableClass == nullptr
          ? nullptr
          : env->GetMethodID(throwableClass, "getCause",
                             "()Ljava/lang/Throwable;");
  if (getCause != nullptr) {
    auto cause = static_cast<jthrowable>(env->CallObjectMethod(thrown, getCause));
    if (!env->ExceptionCheck() && cause != nullptr) {
      const std::string causeText = throwableText(env, cause);
      if (!causeText.empty()) text += ", caused by " + causeText;
    }
  }
  env->ExceptionClear();
  return text.empty() ? "an exception that cannot be printed" : text;
}

std::string dotted(std::string name) {
  for (char& c : name) {
    if (c == '/') c = '.';
  }
  return name;
}

}  // namespace

bool checkModuleClasses(JNIEnv* env, std::string* error) {
  for (const char* name : kModuleClasses) {
    LocalFrame frame(env);
    if (!frame.pushed()) {
      env->ExceptionClear();
      *error = "the JVM has no room for local references.";
      return false;
    }
    if (env->FindClass(name) == nullptr) {
      *error = "the Java class " + dotted(name) +
               " cannot be loaded from the class path (" +
               pendingExceptionText(env) + ").";
      return false;
    }
  }
  return true;
}

}  // namespace tihost

#include "JavaClasses.h"

#include <vector>

#include "Utf8.h"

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
  explicit LocalFrame(JNIEnv* env, jint capacity = 16)
      : env_(env), pushed_(env->PushLocalFrame(capacity) == 0) {}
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

// Standard UTF-8 of a Java string, read as UTF-16: GetStringUTFChars would
// give modified UTF-8, with NUL and every character beyond the BMP encoded in
// a way a terminal does not show. A lone surrogate becomes U+FFFD.
std::string utf8(JNIEnv* env, jstring string) {
  const jsize length = env->GetStringLength(string);
  std::vector<jchar> units(static_cast<std::size_t>(length));
  env->GetStringRegion(string, 0, length, units.data());
  return utf16ToUtf8(units.data(), units.size());
}

// Throwable.toString() of `throwable`, or "" when even that fails.
std::string throwableText(JNIEnv* env, jthrowable throwable) {
  jclass throwableClass = env->FindClass("java/lang/Throwable");
  if (throwableClass == nullptr) return "";
  jmethodID toString =
      env->GetMethodID(throwableClass, "toString", "()Ljava/lang/String;");
  if (toString == nullptr) return "";
  auto text = static_cast<jstring>(env->CallObjectMethod(throwable, toString));
  if (env->ExceptionCheck() || text == nullptr) return "";
  return utf8(env, text);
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

// Calls a method that returns an object; null when it throws (cleared).
jobject callObject(JNIEnv* env, jobject target, const char* className, const char* name,
                   const char* signature) {
  jclass type = env->FindClass(className);
  if (type == nullptr) return nullptr;
  jmethodID method = env->GetMethodID(type, name, signature);
  if (method == nullptr) return nullptr;
  jobject result = env->CallObjectMethod(target, method);
  if (env->ExceptionCheck()) return nullptr;
  return result;
}

}  // namespace

const char kModuleClassName[] =
    "com.velmora.ti.datacapture.core.VelmoraTitaniumDataCaptureCoreModule";
const char kViewProxyClassName[] =
    "com.velmora.ti.datacapture.core.ui.TitaniumDataCaptureViewProxy";

std::string javaText(JNIEnv* env, jstring text) {
  if (text == nullptr) return std::string();
  std::string result = utf8(env, text);
  env->DeleteLocalRef(text);
  return result;
}

namespace {

// The file (jar or class folder) the class was loaded from, as a path.
std::string classOrigin(JNIEnv* env, const char* slashedName) {
  LocalFrame frame(env, 32);
  std::string origin;
  if (frame.pushed()) {
    // module.getProtectionDomain().getCodeSource().getLocation().toURI(),
    // then Path.of(uri).toString(): the path, decoded from the URL.
    jobject object = env->FindClass(slashedName);
    if (object != nullptr) {
      object = callObject(env, object, "java/lang/Class", "getProtectionDomain",
                          "()Ljava/security/ProtectionDomain;");
    }
    if (object != nullptr) {
      object = callObject(env, object, "java/security/ProtectionDomain", "getCodeSource",
                          "()Ljava/security/CodeSource;");
    }
    if (object != nullptr) {
      object = callObject(env, object, "java/security/CodeSource", "getLocation",
                          "()Ljava/net/URL;");
    }
    if (object != nullptr) {
      object = callObject(env, object, "java/net/URL", "toURI", "()Ljava/net/URI;");
    }
    jclass paths = object != nullptr ? env->FindClass("java/nio/file/Path") : nullptr;
    jmethodID of = paths != nullptr ? env->GetStaticMethodID(paths, "of",
                                                             "(Ljava/net/URI;)Ljava/nio/file/Path;")
                                    : nullptr;
    if (of != nullptr) {
      object = env->CallStaticObjectMethod(paths, of, object);
      if (env->ExceptionCheck()) object = nullptr;
    }
    if (object != nullptr && of != nullptr) {
      object = callObject(env, object, "java/lang/Object", "toString", "()Ljava/lang/String;");
      if (object != nullptr) origin = utf8(env, static_cast<jstring>(object));
    }
  }
  env->ExceptionClear();  // whatever did not answer: no origin
  return origin;
}

}  // namespace

std::string moduleClassOrigin(JNIEnv* env) { return classOrigin(env, kModuleClasses[1]); }
std::string viewProxyClassOrigin(JNIEnv* env) { return classOrigin(env, kModuleClasses[2]); }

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

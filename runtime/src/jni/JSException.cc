// Java exceptions as JavaScript Errors, and the host's own errors.

#include "titanium/JSException.h"

#include <string>

#include "jni/Exceptions.h"
#include "base/JavaTypes.h"
#include "jni/ThrownThroughJava.h"
#include "titanium/JNIUtil.h"
#include "titanium/TypeConverter.h"

namespace titanium {

namespace internal = host::internal;

namespace {

// Calls a String-returning method; an exception it throws is cleared and
// answered with an empty handle.
v8::MaybeLocal<v8::Value> javaText(v8::Isolate* isolate, JNIEnv* env,
                                   jstring text) {
  if (env->ExceptionCheck()) {
    env->ExceptionClear();
    if (text != nullptr) env->DeleteLocalRef(text);
    return v8::MaybeLocal<v8::Value>();
  }
  if (text == nullptr) return v8::MaybeLocal<v8::Value>();
  v8::Local<v8::Value> result = TypeConverter::javaStringToJsString(isolate, env, text);
  env->DeleteLocalRef(text);
  return result.IsEmpty() || !result->IsString() ? v8::MaybeLocal<v8::Value>()
                                                 : result;
}

// Room for what one translation holds at a time.
constexpr jint kFrameCapacity = 8;

v8::Local<v8::String> ascii(v8::Isolate* isolate, const char* text) {
  return v8::String::NewFromUtf8(isolate, text, v8::NewStringType::kNormal)
      .ToLocalChecked();
}

}  // namespace

v8::Local<v8::Value> JSException::fromJavaException(v8::Isolate* isolate,
                                                    jthrowable throwable) {
  v8::EscapableHandleScope scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  JNIEnv* env = JNIScope::current != nullptr ? JNIScope::current : JNIUtil::getJNIEnv();
  if (env == nullptr) {
    return scope.Escape(
        isolate->ThrowException(v8::Exception::Error(ascii(isolate, "Java exception (no JNI environment)"))));
  }

  // The Java side is read first, in a local frame of its own, and every
  // reference is gone before the script's JavaScript can run: setting the
  // properties may call a setter planted on Object.prototype, which may call
  // a Java method that throws again, and so translate again, to any depth.
  // (PushLocalFrame is allowed with an exception pending.)
  const bool framed = env->PushLocalFrame(kFrameCapacity) == 0;
  bool ownsThrowable = false;
  if (throwable == nullptr) {
    throwable = env->ExceptionOccurred();
    ownsThrowable = throwable != nullptr;
  }
  // No JNI call may run with an exception pending.
  env->ExceptionClear();
  if (throwable == nullptr) {
    if (framed) env->PopLocalFrame(nullptr);
    return scope.Escape(isolate->ThrowException(
        v8::Exception::Error(ascii(isolate, "Unknown Java exception"))));
  }

  const internal::JavaTypes& types = internal::javaTypes();
  // A JavaScript exception that crossed Java (a callback that threw inside
  // KrollFunction.call) comes back as itself, with its own stack.
  v8::Local<v8::Value> original;
  if (internal::takeThrownThroughJava(isolate, env, throwable, &original)) {
    if (ownsThrowable) env->DeleteLocalRef(throwable);
    if (framed) env->PopLocalFrame(nullptr);
    return scope.Escape(isolate->ThrowException(original));
  }
  jclass throwableClass = env->GetObjectClass(throwable);
  v8::Local<v8::Value> className;
  const bool haveClassName =
      javaText(isolate, env,
               static_cast<jstring>(env->CallObjectMethod(throwableClass, types.classGetName)))
          .ToLocal(&className);
  env->DeleteLocalRef(throwableClass);
  v8::Local<v8::Value> message;
  if (!javaText(isolate, env,
                static_cast<jstring>(env->CallObjectMethod(throwable, types.objectToString)))
           .ToLocal(&message)) {
    // Its toString threw, or Java had no memory left to make the text (an
    // OutOfMemoryError): the class still says what happened.
    message = haveClassName ? className : v8::Local<v8::Value>(ascii(isolate, "Java exception"));
  }
  v8::Local<v8::Value> stack;
  const bool haveStack = javaText(isolate, env,
                                  static_cast<jstring>(env->CallStaticObjectMethod(
                                      types.helpers, types.helpersStackTrace, throwable)))
                             .ToLocal(&stack);
  if (ownsThrowable) env->DeleteLocalRef(throwable);
  if (framed) env->PopLocalFrame(nullptr);

  v8::Local<v8::Object> error =
      v8::Exception::Error(message.As<v8::String>()).As<v8::Object>();
  if (haveClassName) static_cast<void>(error->Set(context, ascii(isolate, "javaClass"), className));
  if (haveStack) {
    static_cast<void>(error->Set(context, ascii(isolate, "nativeStack"), stack));
    // The Java stack trace with its causes for scripts that catch the Error,
    // not enumerable, as an Error's own stack is not.
    static_cast<void>(error->DefineOwnProperty(context, ascii(isolate, "javaStack"), stack,
                                               static_cast<v8::PropertyAttribute>(v8::DontEnum)));
  }
  // Setting the properties may itself have thrown (a setter on
  // Error.prototype); the Java exception is what the caller reports.
  return scope.Escape(isolate->ThrowException(error));
}

namespace host {
namespace internal {

bool translatePendingJavaException(v8::Isolate* isolate, JNIEnv* env) {
  if (!env->ExceptionCheck()) return false;
  JSException::fromJavaException(isolate, nullptr);
  return true;
}

void throwError(v8::Isolate* isolate, const std::string& message) {
  isolate->ThrowException(v8::Exception::Error(newText(isolate, message.c_str())));
}

void throwRangeError(v8::Isolate* isolate, const char* message) {
  isolate->ThrowException(v8::Exception::RangeError(newText(isolate, message)));
}

}  // namespace internal
}  // namespace host
}  // namespace titanium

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

// The causes an Error carries at most; a longer chain ends there.
constexpr int kMaxCauses = 16;
// Room for what one translation holds at a time: the chain of throwables,
// and a class and a text of the one being read.
constexpr jint kFrameCapacity = 8 + kMaxCauses + 1;

v8::Local<v8::String> ascii(v8::Isolate* isolate, const char* text) {
  return v8::String::NewFromUtf8(isolate, text, v8::NewStringType::kNormal)
      .ToLocalChecked();
}

// What JavaScript is told of one throwable of the chain.
struct ThrowableTexts {
  v8::Local<v8::Value> className;  // empty when unreadable
  v8::Local<v8::Value> message;
  v8::Local<v8::Value> stack;      // empty when unreadable
};

// Reads a throwable's class name, toString() and stack trace; each text
// whose call throws is left out and that exception cleared.
ThrowableTexts readThrowable(v8::Isolate* isolate, JNIEnv* env, jthrowable throwable) {
  const internal::JavaTypes& types = internal::javaTypes();
  ThrowableTexts texts;
  jclass throwableClass = env->GetObjectClass(throwable);
  const bool haveClassName =
      javaText(isolate, env,
               static_cast<jstring>(env->CallObjectMethod(throwableClass, types.classGetName)))
          .ToLocal(&texts.className);
  env->DeleteLocalRef(throwableClass);
  if (!javaText(isolate, env,
                static_cast<jstring>(env->CallObjectMethod(throwable, types.objectToString)))
           .ToLocal(&texts.message)) {
    // Its toString threw, or Java had no memory left to make the text (an
    // OutOfMemoryError): the class still says what happened.
    texts.message =
        haveClassName ? texts.className : v8::Local<v8::Value>(ascii(isolate, "Java exception"));
  }
  static_cast<void>(javaText(isolate, env,
                             static_cast<jstring>(env->CallStaticObjectMethod(
                                 types.helpers, types.helpersStackTrace, throwable)))
                        .ToLocal(&texts.stack));
  return texts;
}

// The Error for one throwable: its toString() as the message, javaClass,
// nativeStack and the hidden javaStack, as Titanium gives them.
v8::Local<v8::Object> errorOf(v8::Isolate* isolate, v8::Local<v8::Context> context,
                              const ThrowableTexts& texts) {
  v8::Local<v8::Object> error =
      v8::Exception::Error(texts.message.As<v8::String>()).As<v8::Object>();
  // Setting the properties may throw (a setter planted on Error.prototype);
  // the Java exception is still what the caller reports.
  if (!texts.className.IsEmpty()) {
    static_cast<void>(error->Set(context, ascii(isolate, "javaClass"), texts.className));
  }
  if (!texts.stack.IsEmpty()) {
    static_cast<void>(error->Set(context, ascii(isolate, "nativeStack"), texts.stack));
    // The Java stack trace with its causes for scripts that catch the Error,
    // not enumerable, as an Error's own stack is not.
    static_cast<void>(error->DefineOwnProperty(context, ascii(isolate, "javaStack"), texts.stack,
                                               static_cast<v8::PropertyAttribute>(v8::DontEnum)));
  }
  return error;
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
  // The throwable and its causes (getCause), each once: a chain that comes
  // back to one of its own ends there, as printStackTrace ends it.
  jthrowable chain[kMaxCauses + 1];
  ThrowableTexts texts[kMaxCauses + 1];
  int count = 0;
  for (jthrowable at = throwable; at != nullptr && count <= kMaxCauses;) {
    chain[count] = at;
    texts[count] = readThrowable(isolate, env, at);
    ++count;
    if (!framed) break;  // no room for the causes' references
    jthrowable next = static_cast<jthrowable>(env->CallObjectMethod(at, types.throwableGetCause));
    if (env->ExceptionCheck()) {
      env->ExceptionClear();
      next = nullptr;
    }
    for (int i = 0; next != nullptr && i < count; ++i) {
      if (env->IsSameObject(next, chain[i])) {
        env->DeleteLocalRef(next);
        next = nullptr;
      }
    }
    at = next;
  }
  if (ownsThrowable) env->DeleteLocalRef(throwable);
  // The causes' references go with the frame.
  if (framed) env->PopLocalFrame(nullptr);

  // Each cause an Error of its own, as `cause` of the one before it (not
  // enumerable, as `new Error(message, {cause})` makes it).
  v8::Local<v8::Object> error = errorOf(isolate, context, texts[count - 1]);
  for (int i = count - 2; i >= 0; --i) {
    v8::Local<v8::Object> outer = errorOf(isolate, context, texts[i]);
    static_cast<void>(outer->DefineOwnProperty(context, ascii(isolate, "cause"), error,
                                               static_cast<v8::PropertyAttribute>(v8::DontEnum)));
    error = outer;
  }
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

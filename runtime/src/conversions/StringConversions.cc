// Strings between JavaScript and Java.
//
// They cross as UTF-16 code units or as Latin-1 bytes, never as UTF-8, so
// every sequence (lone surrogates and NUL included) survives exactly;
// modified UTF-8 is used only for pure ASCII, where it is the same bytes.
//
// What a conversion takes besides the two strings: nothing on the heap up to
// kStackUnits units, which covers the JSON texts modules pass; beyond that at
// most one buffer the size of the string (its Latin-1 bytes or its UTF-16
// units), and none for a one-byte JavaScript string, whose bytes reach
// Java's String(byte[], int) through a byte array filled from the stack.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#include "conversions/Conversions.h"
#include "jni/Exceptions.h"
#include "base/JavaTypes.h"

namespace titanium {
namespace host {
namespace internal {

namespace {

// Up to this many units a string crosses through the stack; a longer one
// crosses a stack buffer of this many units at a time where it can.
constexpr int kStackUnits = 2048;

void throwOutOfMemory(v8::Isolate* isolate) {
  throwRangeError(isolate, "Out of memory converting a string between JavaScript and Java");
}

// A buffer of `length` elements on the heap, or null with the RangeError
// thrown when there is no memory for it.
template <typename T>
std::unique_ptr<T[]> heapBuffer(v8::Isolate* isolate, int length) {
  std::unique_ptr<T[]> buffer(new (std::nothrow) T[static_cast<size_t>(length)]);
  if (buffer == nullptr) throwOutOfMemory(isolate);
  return buffer;
}

// JNI's string and array makers answer null, with OutOfMemoryError pending,
// when they fail: the result tells, so no ExceptionCheck is needed after one
// that succeeded.
jstring made(v8::Isolate* isolate, JNIEnv* env, jobject result) {
  if (result == nullptr && !translatePendingJavaException(isolate, env)) {
    throwOutOfMemory(isolate);
  }
  return static_cast<jstring>(result);
}

// Modified UTF-8 equals the bytes only for 0x01..0x7F. No early exit: the
// loop stays vectorizable.
bool isModifiedUtf8(const std::uint8_t* bytes, int length) {
  std::uint8_t outside = 0;
  for (int i = 0; i < length; ++i) {
    outside |= static_cast<std::uint8_t>(static_cast<std::uint8_t>(bytes[i] - 1) >= 0x7F);
  }
  return outside == 0;
}

jstring shortOneByteToJava(v8::Isolate* isolate, JNIEnv* env, v8::Local<v8::String> string,
                           int length) {
  std::uint8_t bytes[kStackUnits + 1];
  string->WriteOneByte(isolate, bytes, 0, length, v8::String::NO_NULL_TERMINATION);
  if (isModifiedUtf8(bytes, length)) {
    bytes[length] = 0;
    return made(isolate, env, env->NewStringUTF(reinterpret_cast<const char*>(bytes)));
  }
  jchar units[kStackUnits];
  for (int i = 0; i < length; ++i) units[i] = bytes[i];
  return made(isolate, env, env->NewString(units, length));
}

// Through a Java byte array, filled a stack buffer at a time, and String(bytes, 0),
// which takes every byte as the Latin-1 character it is. In a local frame of
// its own: HotSpot keeps the new object's local reference when its
// constructor throws (out of memory), though NewObject then answers null.
jstring longOneByteToJava(v8::Isolate* isolate, JNIEnv* env, v8::Local<v8::String> string,
                          int length) {
  if (env->PushLocalFrame(2) < 0) return made(isolate, env, nullptr);
  jbyteArray array = env->NewByteArray(length);
  if (array == nullptr) return made(isolate, env, env->PopLocalFrame(nullptr));
  std::uint8_t bytes[kStackUnits];
  for (int start = 0; start < length; start += kStackUnits) {
    const int count = std::min(kStackUnits, length - start);
    string->WriteOneByte(isolate, bytes, start, count, v8::String::NO_NULL_TERMINATION);
    env->SetByteArrayRegion(array, start, count, reinterpret_cast<const jbyte*>(bytes));
  }
  const JavaTypes& types = javaTypes();
  jobject result = env->NewObject(types.string, types.stringFromLatin1, array, 0);
  return made(isolate, env, env->PopLocalFrame(result));
}

jstring twoByteToJava(v8::Isolate* isolate, JNIEnv* env, v8::Local<v8::String> string,
                      int length) {
  jchar stack[kStackUnits];
  std::unique_ptr<jchar[]> heap;
  jchar* units = stack;
  if (length > kStackUnits) {
    heap = heapBuffer<jchar>(isolate, length);
    if (heap == nullptr) return nullptr;
    units = heap.get();
  }
  string->Write(isolate, reinterpret_cast<std::uint16_t*>(units), 0, length,
                v8::String::NO_NULL_TERMINATION);
  return made(isolate, env, env->NewString(units, length));
}

v8::Local<v8::Value> madeJsString(v8::Isolate* isolate, v8::MaybeLocal<v8::String> result) {
  v8::Local<v8::String> string;
  if (!result.ToLocal(&string)) {
    throwRangeError(isolate, "Java string too long for JavaScript");
    return v8::Local<v8::Value>();
  }
  return string;
}

// Below 0x100: the unit is a Latin-1 character.
jchar unitsSeen(const jchar* units, int length) {
  jchar seen = 0;
  for (int i = 0; i < length; ++i) seen |= units[i];
  return seen;
}

// Plain pointers: a byte store could alias the buffers' own members and
// would keep the narrowing loop from being vectorized.
void narrow(const jchar* units, int length, std::uint8_t* bytes) {
  for (int i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(units[i]);
}

v8::Local<v8::Value> shortToJs(v8::Isolate* isolate, JNIEnv* env, jstring string, int length) {
  jchar units[kStackUnits];
  env->GetStringRegion(string, 0, length, units);
  if (unitsSeen(units, length) < 0x100) {
    std::uint8_t bytes[kStackUnits];
    narrow(units, length, bytes);
    return madeJsString(
        isolate, v8::String::NewFromOneByte(isolate, bytes, v8::NewStringType::kNormal, length));
  }
  return madeJsString(isolate, v8::String::NewFromTwoByte(
                                   isolate, reinterpret_cast<const std::uint16_t*>(units),
                                   v8::NewStringType::kNormal, length));
}

// Read a stack buffer at a time and narrowed into the string's Latin-1 bytes
// while every unit fits; at the first that does not, the bytes go and the
// units are read whole.
v8::Local<v8::Value> longToJs(v8::Isolate* isolate, JNIEnv* env, jstring string, int length) {
  jchar units[kStackUnits];
  std::unique_ptr<std::uint8_t[]> bytes;
  bool oneByte = true;
  for (int start = 0; start < length; start += kStackUnits) {
    const int count = std::min(kStackUnits, length - start);
    env->GetStringRegion(string, start, count, units);
    if (unitsSeen(units, count) >= 0x100) {
      oneByte = false;
      break;
    }
    if (bytes == nullptr) {
      bytes = heapBuffer<std::uint8_t>(isolate, length);
      if (bytes == nullptr) return v8::Local<v8::Value>();
    }
    narrow(units, count, bytes.get() + start);
  }
  if (oneByte) {
    return madeJsString(isolate, v8::String::NewFromOneByte(isolate, bytes.get(),
                                                            v8::NewStringType::kNormal, length));
  }
  bytes.reset();
  std::unique_ptr<jchar[]> all = heapBuffer<jchar>(isolate, length);
  if (all == nullptr) return v8::Local<v8::Value>();
  env->GetStringRegion(string, 0, length, all.get());
  return madeJsString(isolate, v8::String::NewFromTwoByte(
                                   isolate, reinterpret_cast<const std::uint16_t*>(all.get()),
                                   v8::NewStringType::kNormal, length));
}

}  // namespace

jstring jsStringToJava(v8::Isolate* isolate, JNIEnv* env, v8::Local<v8::String> string) {
  const int length = string->Length();
  if (!string->IsOneByte()) return twoByteToJava(isolate, env, string, length);
  return length <= kStackUnits ? shortOneByteToJava(isolate, env, string, length)
                               : longOneByteToJava(isolate, env, string, length);
}

v8::Local<v8::Value> javaStringToJs(v8::Isolate* isolate, JNIEnv* env, jstring string) {
  const jsize length = env->GetStringLength(string);
  if (length == 0) return v8::String::Empty(isolate);
  return length <= kStackUnits ? shortToJs(isolate, env, string, length)
                               : longToJs(isolate, env, string, length);
}

}  // namespace internal
}  // namespace host
}  // namespace titanium

/*
 * Copies strings between V8 and the JVM by several routes, so that their costs can be compared.
 * Text going to Java is written into a native buffer and handed to JNI; text coming back is copied
 * out with GetStringRegion and given to V8. The buffers last only for the call, since both sides
 * copy. The routes that pick a cheaper encoding scan the units first and otherwise use the UTF-16
 * path. Returned handles are local, so callers need a live handle scope or JNI frame.
 */
#include "StringRoutes.h"

#include <cstdint>
#include <memory>

namespace bench {
namespace routes {

namespace {

// Strings up to this many UTF-16 units stay on the stack; longer ones take
// one heap buffer.
constexpr int kStackUnits = 2048;

}  // namespace

jstring writeNewString(v8::Isolate* isolate, JNIEnv* env, v8::Local<v8::String> s) {
  const int length = s->Length();
  uint16_t stack[kStackUnits];
  std::unique_ptr<uint16_t[]> heap;
  uint16_t* units = stack;
  if (length > kStackUnits) {
    heap.reset(new uint16_t[length]);
    units = heap.get();
  }
  s->Write(isolate, units, 0, length, v8::String::NO_NULL_TERMINATION);
  return env->NewString(reinterpret_cast<const jchar*>(units), length);
}

// `value` owns the units and frees them on return, after NewString has copied them.
jstring valueNewString(v8::Isolate* isolate, JNIEnv* env, v8::Local<v8::String> s) {
  v8::String::Value value(isolate, s);
  return env->NewString(reinterpret_cast<const jchar*>(*value), value.length());
}

// Units above 0xFF lose their high byte here (0x4E2D becomes 0x2D), and a NUL ends the Java string
// early, so callers must pass suitable text.
jstring oneByteNewStringUtf(v8::Isolate* isolate, JNIEnv* env,
                            v8::Local<v8::String> s) {
  const int length = s->Length();
  // The extra char holds the terminator: 2048 characters still fit, with the NUL at index 2048.
  char stack[kStackUnits + 1];
  std::unique_ptr<char[]> heap;
  char* bytes = stack;
  if (length > kStackUnits) {
    heap.reset(new char[length + 1]);
    bytes = heap.get();
  }
  s->WriteOneByte(isolate, reinterpret_cast<uint8_t*>(bytes), 0, length,
                  v8::String::NO_NULL_TERMINATION);
  bytes[length] = '\0';
  return env->NewStringUTF(bytes);
}

jstring fastestToJava(v8::Isolate* isolate, JNIEnv* env, v8::Local<v8::String> s) {
  const int length = s->Length();
  if (s->IsOneByte() && length <= kStackUnits) {
    char bytes[kStackUnits + 1];
    s->WriteOneByte(isolate, reinterpret_cast<uint8_t*>(bytes), 0, length,
                    v8::String::NO_NULL_TERMINATION);
    // Modified UTF-8 equals the bytes only for 0x01..0x7F.
    uint8_t seen = 0;
    // A zero byte leaves no trace in the OR, so it needs its own flag.
    bool hasNul = false;
    for (int i = 0; i < length; ++i) {
      const auto byte = static_cast<uint8_t>(bytes[i]);
      seen |= byte;
      hasNul |= byte == 0;
    }
    if (seen < 0x80 && !hasNul) {
      bytes[length] = '\0';
      return env->NewStringUTF(bytes);
    }
  }
  // The string is read again from the start; nothing from the one-byte attempt is reused.
  return writeNewString(isolate, env, s);
}

v8::Local<v8::String> regionTwoByte(v8::Isolate* isolate, JNIEnv* env, jstring s) {
  const jsize length = env->GetStringLength(s);
  jchar stack[kStackUnits];
  std::unique_ptr<jchar[]> heap;
  jchar* units = stack;
  if (length > kStackUnits) {
    heap.reset(new jchar[length]);
    units = heap.get();
  }
  env->GetStringRegion(s, 0, length, units);
  return v8::String::NewFromTwoByte(isolate, reinterpret_cast<const uint16_t*>(units),
                                    v8::NewStringType::kNormal, length)
      .ToLocalChecked();
}

v8::Local<v8::String> regionOneByte(v8::Isolate* isolate, JNIEnv* env, jstring s) {
  const jsize length = env->GetStringLength(s);
  // Longer strings skip the scan, so both local buffers can stay fixed in size.
  if (length > kStackUnits) return regionTwoByte(isolate, env, s);
  jchar units[kStackUnits];
  env->GetStringRegion(s, 0, length, units);
  jchar seen = 0;
  // The OR reaches 0x100 exactly when some unit does: 0x61 | 0x4E2D is 0x4E6D, while 0x61 | 0xE9
  // is 0xE9 and can be narrowed without loss.
  for (jsize i = 0; i < length; ++i) seen |= units[i];
  if (seen >= 0x100) {
    return v8::String::NewFromTwoByte(isolate, reinterpret_cast<const uint16_t*>(units),
                                      v8::NewStringType::kNormal, length)
        .ToLocalChecked();
  }
  uint8_t bytes[kStackUnits];
  for (jsize i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(units[i]);
  return v8::String::NewFromOneByte(isolate, bytes, v8::NewStringType::kNormal, length)
      .ToLocalChecked();
}

}  // namespace routes
}  // namespace bench

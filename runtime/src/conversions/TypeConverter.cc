// Conversions between JavaScript and Java values; strings cross in
// StringConversions.cc.

#include "titanium/TypeConverter.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "conversions/Conversions.h"
#include "base/Counters.h"
#include "jni/Exceptions.h"
#include "base/JavaTypes.h"
#include "conversions/KrollFunctions.h"
#include "titanium/JSException.h"

namespace titanium {

namespace internal = host::internal;

namespace {

// Used in both directions: for a container first met at the limit, and for a remembered one whose
// nesting would cross it. It only schedules the JavaScript exception, so the caller must return
// its failure value at once.
void throwTooDeep(v8::Isolate* isolate) {
  internal::throwRangeError(isolate, "Value nested too deeply to convert between JavaScript and Java");
}

// Every container converts inside its own local frame, so nesting never
// piles up local references.
constexpr jint kFrameCapacity = 8;

// The conversions below report each value's height: 0 for a value that holds
// no container, else one more than its highest element. A shared container
// met again at `depth` is refused when depth + height exceeds the limit,
// exactly as converting it again would have been.
bool tooDeep(int depth, int height) { return depth + height > internal::kMaxConversionDepth; }

// Declared ahead because it and the two container converters call each other. On true, `*out` is a
// local reference the caller owns, or null for null and undefined. On false a JavaScript exception
// has been thrown, so callers just unwind without translating anything again.
bool toJava(v8::Isolate* isolate, v8::Local<v8::Context> context, JNIEnv* env,
            v8::Local<v8::Value> value, int depth, internal::ToJavaMemo& memo, jobject* out,
            int* height);

// Fills an Object[] by converting each element one level deeper. The length is read once: if a
// getter shrinks the array meanwhile, the missing tail reads as undefined and becomes null, as
// holes do, and elements added meanwhile are ignored.
bool arrayToJava(v8::Isolate* isolate, v8::Local<v8::Context> context, JNIEnv* env,
                 v8::Local<v8::Array> array, int depth, internal::ToJavaMemo& memo,
                 jobject* out, int* height) {
  const uint32_t length = array->Length();
  // A JavaScript length goes up to 2^32 - 1, a Java one to 2^31 - 1. Without this check a length
  // such as 3000000000 would turn negative in the cast to jsize below.
  if (length > static_cast<uint32_t>(std::numeric_limits<jsize>::max())) {
    internal::throwRangeError(isolate, "Array too long for Java");
    return false;
  }
  // From here on every return has to pop this frame, or the caller's local references would land
  // in it. A failed push leaves nothing to pop.
  if (env->PushLocalFrame(kFrameCapacity) < 0) {
    internal::translatePendingJavaException(isolate, env);
    return false;
  }
  const internal::JavaTypes& types = internal::javaTypes();
  jobjectArray result =
      env->NewObjectArray(static_cast<jsize>(length), types.object, nullptr);
  if (result == nullptr) {
    env->PopLocalFrame(nullptr);  // the pending OutOfMemoryError survives the pop
    internal::translatePendingJavaException(isolate, env);
    return false;
  }
  // Starting at 0 gives an empty array height 1. For [[1], 2] the inner array reports 1 and the
  // number 0, so the outer one reports 2.
  int highest = 0;
  for (uint32_t i = 0; i < length; ++i) {
    // One scope per element, so the handles of a long array do not pile up until the whole array
    // is done.
    v8::HandleScope scope(isolate);
    v8::Local<v8::Value> element;
    jobject converted = nullptr;
    int elementHeight = 0;
    // Get can run a getter or a proxy trap and throw. Either way of failing has already thrown in
    // JavaScript, so the only work left is to drop the frame, and with it the partial array.
    if (!array->Get(context, i).ToLocal(&element) ||
        !toJava(isolate, context, env, element, depth + 1, memo, &converted, &elementHeight)) {
      env->PopLocalFrame(nullptr);
      return false;
    }
    if (elementHeight > highest) highest = elementHeight;
    env->SetObjectArrayElement(result, static_cast<jsize>(i), converted);
    // The array keeps the element alive now. The frame has room for a few references, not for one
    // per element.
    if (converted != nullptr) env->DeleteLocalRef(converted);
  }
  *out = env->PopLocalFrame(result);
  *height = highest + 1;
  return true;
}

// Builds a HashMap from the object's own enumerable string-keyed properties; symbols and inherited
// ones are left out. An object without any, such as a Date, becomes an empty map of height 1.
bool objectToJava(v8::Isolate* isolate, v8::Local<v8::Context> context, JNIEnv* env,
                  v8::Local<v8::Object> object, int depth, internal::ToJavaMemo& memo,
                  jobject* out, int* height) {
  v8::Local<v8::Array> names;
  // Done before the frame is pushed, so this failure can return without a pop.
  if (!object->GetOwnPropertyNames(context).ToLocal(&names)) return false;
  if (env->PushLocalFrame(kFrameCapacity) < 0) {
    internal::translatePendingJavaException(isolate, env);
    return false;
  }
  const internal::JavaTypes& types = internal::javaTypes();
  const uint32_t count = names->Length();
  // Only a starting size, since the map grows by itself: 3 names ask for 3, 5000000 names for
  // 1048576. The bound also keeps the cast to jint from going negative.
  const jint capacity = count < (1u << 20) ? static_cast<jint>(count) : (1 << 20);
  jobject map = env->NewObject(types.hashMap, types.hashMapInit, capacity);
  if (map == nullptr || env->ExceptionCheck()) {
    env->PopLocalFrame(nullptr);
    internal::translatePendingJavaException(isolate, env);
    return false;
  }
  int highest = 0;
  for (uint32_t i = 0; i < count; ++i) {
    v8::HandleScope scope(isolate);
    v8::Local<v8::Value> name, value;
    // The names were listed up front but each value is read now, so a property that an earlier
    // getter deleted reads as undefined and is stored as null.
    if (!names->Get(context, i).ToLocal(&name) ||
        !object->Get(context, name).ToLocal(&value)) {
      env->PopLocalFrame(nullptr);
      return false;
    }
    // V8 lists index keys as numbers, so a name need not be a string: the key of {1: "a"} arrives
    // as the number 1 and becomes "1".
    jstring key = TypeConverter::jsValueToJavaString(isolate, env, name);
    jobject converted = nullptr;
    int valueHeight = 0;
    // The key is tested first, so that no value is converted while the exception from a failed key
    // is pending.
    if (key == nullptr ||
        !toJava(isolate, context, env, value, depth + 1, memo, &converted, &valueHeight)) {
      env->PopLocalFrame(nullptr);
      return false;
    }
    if (valueHeight > highest) highest = valueHeight;
    // put returns the value it replaced. That is a local reference too and would use up the frame
    // if it were kept.
    jobject previous = env->CallObjectMethod(map, types.mapPut, key, converted);
    if (previous != nullptr) env->DeleteLocalRef(previous);
    env->DeleteLocalRef(key);
    if (converted != nullptr) env->DeleteLocalRef(converted);
    // Checked after the deletions because JNI allows DeleteLocalRef and PopLocalFrame while an
    // exception is pending, but not calls such as the next put.
    if (env->ExceptionCheck()) {
      env->PopLocalFrame(nullptr);
      internal::translatePendingJavaException(isolate, env);
      return false;
    }
  }
  *out = env->PopLocalFrame(map);
  *height = highest + 1;
  return true;
}

// Picks the conversion by type, and the order matters: functions are objects as well, so they must
// be recognized before the object branch. Every number becomes a Double, so 1 arrives in Java as
// 1.0.
bool toJava(v8::Isolate* isolate, v8::Local<v8::Context> context, JNIEnv* env,
            v8::Local<v8::Value> value, int depth, internal::ToJavaMemo& memo, jobject* out,
            int* height) {
  *out = nullptr;
  *height = 0;
  // V8 does not count null as an object, so without this line null and undefined would reach the
  // last branch and become the strings "null" and "undefined".
  if (value->IsNullOrUndefined()) return true;
  const internal::JavaTypes& types = internal::javaTypes();
  if (value->IsBoolean()) {
    *out = env->CallStaticObjectMethod(types.boolean, types.booleanValueOf,
                                       static_cast<jboolean>(value->IsTrue()));
  } else if (value->IsNumber()) {
    *out = env->CallStaticObjectMethod(types.doubleClass, types.doubleValueOf,
                                       value.As<v8::Number>()->Value());
  } else if (value->IsString()) {
    *out = internal::jsStringToJava(isolate, env, value.As<v8::String>());
    // Returns here rather than falling through to the check at the end, because the failure has
    // already been thrown in JavaScript.
    return *out != nullptr;
  } else if (value->IsFunction()) {
    *out = internal::newKrollFunction(isolate, env, value.As<v8::Function>());
    return *out != nullptr;
  } else if (value->IsObject()) {
    v8::Local<v8::Object> object = value.As<v8::Object>();
    int knownHeight = 0;
    // Asked before the depth check, with the same outcome at the limit: a remembered container has
    // height 1 or more, so at depth 64 it is refused too. At depth 63 one of height 1 passes (64),
    // and one of height 2 is refused (65).
    if (jobject known = memo.find(isolate, object, &knownHeight)) {
      if (tooDeep(depth, knownHeight)) {
        // find made this reference for us, and a false answer must not leave it behind with the
        // caller.
        env->DeleteLocalRef(known);
        throwTooDeep(isolate);
        return false;
      }
      *out = known;
      *height = knownHeight;
      return true;
    }
    // Depths 0 to 63 may hold containers. An array that contains itself is not remembered while it
    // is being converted, so the recursion goes on until it stops here.
    if (depth >= internal::kMaxConversionDepth) {
      throwTooDeep(isolate);
      return false;
    }
    const bool converted =
        value->IsArray()
            ? arrayToJava(isolate, context, env, value.As<v8::Array>(), depth, memo, out, height)
            : objectToJava(isolate, context, env, object, depth, memo, out, height);
    // Waits for success because only then are `*out` and `*height` set. The memo takes its own
    // reference, and `*out` stays the caller's.
    if (converted) memo.remember(isolate, object, *out, *height);
    return converted;
  } else {
    // Symbols and BigInts: their String() (a Symbol throws a TypeError).
    *out = TypeConverter::jsValueToJavaString(isolate, env, value);
    return *out != nullptr;
  }
  // Reached by booleans and numbers alone, whose valueOf calls can leave a Java exception pending.
  // It is moved to JavaScript here, and `*out` goes back to null.
  if (*out == nullptr || env->ExceptionCheck()) {
    if (*out != nullptr) env->DeleteLocalRef(*out);
    *out = nullptr;
    internal::translatePendingJavaException(isolate, env);
    return false;
  }
  return true;
}

// The counterpart of toJava, declared ahead for the same recursion. An empty result means a
// JavaScript exception has been thrown; Java null gives JavaScript null, not empty. `object` stays
// the caller's reference.
v8::MaybeLocal<v8::Value> toJs(v8::Isolate* isolate, v8::Local<v8::Context> context,
                               JNIEnv* env, jobject object, int depth,
                               internal::ToJsMemo& memo, int* height);

// Mirrors arrayToJava. The result is a JavaScript handle, so it leaves through the escapable
// scope, while the Java frame is popped with nothing to carry out.
v8::MaybeLocal<v8::Value> arrayToJs(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                    JNIEnv* env, jobjectArray array, int depth,
                                    internal::ToJsMemo& memo, int* height) {
  v8::EscapableHandleScope scope(isolate);
  const jsize length = env->GetArrayLength(array);
  if (env->PushLocalFrame(kFrameCapacity) < 0) {
    internal::translatePendingJavaException(isolate, env);
    return v8::MaybeLocal<v8::Value>();
  }
  v8::Local<v8::Array> result = v8::Array::New(isolate, length);
  int highest = 0;
  for (jsize i = 0; i < length; ++i) {
    jobject element = env->GetObjectArrayElement(array, i);
    int elementHeight = 0;
    v8::MaybeLocal<v8::Value> converted =
        toJs(isolate, context, env, element, depth + 1, memo, &elementHeight);
    // Released before the result is looked at, so success and failure are both covered.
    if (element != nullptr) env->DeleteLocalRef(element);
    v8::Local<v8::Value> value;
    // CreateDataProperty defines the element directly, so a setter that a script has put on
    // Array.prototype is not run.
    if (!converted.ToLocal(&value) ||
        result->CreateDataProperty(context, static_cast<uint32_t>(i), value).IsNothing()) {
      env->PopLocalFrame(nullptr);
      return v8::MaybeLocal<v8::Value>();
    }
    if (elementHeight > highest) highest = elementHeight;
  }
  env->PopLocalFrame(nullptr);
  *height = highest + 1;
  return scope.Escape(result);
}

// Turns a map into a plain object. Entries are defined, not assigned: a key "__proto__" becomes an
// ordinary own property and leaves the object's prototype alone.
v8::MaybeLocal<v8::Value> mapToJs(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                  JNIEnv* env, jobject map, int depth,
                                  internal::ToJsMemo& memo, int* height) {
  v8::EscapableHandleScope scope(isolate);
  if (env->PushLocalFrame(kFrameCapacity) < 0) {
    internal::translatePendingJavaException(isolate, env);
    return v8::MaybeLocal<v8::Value>();
  }
  const internal::JavaTypes& types = internal::javaTypes();
  // [key0, value0, key1, value1, ...], keys already as strings: one call
  // instead of an iterator walk through JNI.
  auto entries = static_cast<jobjectArray>(
      env->CallStaticObjectMethod(types.helpers, types.helpersMapEntries, map));
  if (entries == nullptr || env->ExceptionCheck()) {
    internal::translatePendingJavaException(isolate, env);
    env->PopLocalFrame(nullptr);
    return v8::MaybeLocal<v8::Value>();
  }
  v8::Local<v8::Object> result = v8::Object::New(isolate);
  const jsize length = env->GetArrayLength(entries);
  int highest = 0;
  // Steps by pairs. With length 4, i takes 0 and 2; the i + 1 test keeps the value's index in
  // range.
  for (jsize i = 0; i + 1 < length; i += 2) {
    jobject key = env->GetObjectArrayElement(entries, i);
    jobject value = env->GetObjectArrayElement(entries, i + 1);
    int valueHeight = 0;
    v8::Local<v8::Value> jsKey =
        TypeConverter::javaStringToJsString(isolate, env, static_cast<jstring>(key));
    // Separates two failures. An empty key means the string conversion has already thrown; a null
    // Java key comes back as JavaScript null, with nothing thrown yet, so an error has to be
    // raised below. In both cases the value is not converted.
    const bool keyIsString = !jsKey.IsEmpty() && jsKey->IsString();
    v8::MaybeLocal<v8::Value> jsValue =
        keyIsString ? toJs(isolate, context, env, value, depth + 1, memo, &valueHeight)
                    : v8::MaybeLocal<v8::Value>();
    if (key != nullptr) env->DeleteLocalRef(key);
    if (value != nullptr) env->DeleteLocalRef(value);
    v8::Local<v8::Value> converted;
    if (!keyIsString || !jsValue.ToLocal(&converted) ||
        result->CreateDataProperty(context, jsKey.As<v8::String>(), converted).IsNothing()) {
      env->PopLocalFrame(nullptr);
      // Never a failure without a reason: the caller reports what was thrown.
      if (!jsKey.IsEmpty() && !keyIsString) {
        internal::throwError(isolate, "A Java map key did not become a string");
      }
      return v8::MaybeLocal<v8::Value>();
    }
    if (valueHeight > highest) highest = valueHeight;
  }
  env->PopLocalFrame(nullptr);
  *height = highest + 1;
  return scope.Escape(result);
}

// The elements of a Java primitive array, copied out with its
// Get<Type>ArrayRegion.
template <typename Element, typename JavaArray>
std::vector<Element> arrayElements(JNIEnv* env, jarray array,
                                   void (JNIEnv::*region)(JavaArray, jsize, jsize, Element*)) {
  // For an empty array the region call copies zero elements, so it does not matter what data()
  // returns then.
  const jsize length = env->GetArrayLength(array);
  std::vector<Element> elements(static_cast<size_t>(length));
  (env->*region)(static_cast<JavaArray>(array), 0, length, elements.data());
  return elements;
}

// Widens each element to a double, which is exact for int, float, short and byte. A long beyond
// 2^53 can round: 9007199254740993 becomes 9007199254740992.
template <typename Element, typename JavaArray>
void numbersOf(v8::Isolate* isolate, JNIEnv* env, jarray array,
               void (JNIEnv::*region)(JavaArray, jsize, jsize, Element*),
               std::vector<v8::Local<v8::Value>>* items) {
  for (const Element value : arrayElements(env, array, region)) {
    items->push_back(v8::Number::New(isolate, static_cast<double>(value)));
  }
}

// A Java primitive array as a JavaScript array: numbers, booleans for
// boolean[], one-character strings for char[]. `kind` indexes
// JavaTypes::primitiveArrays.
v8::MaybeLocal<v8::Value> primitiveArrayToJs(v8::Isolate* isolate, JNIEnv* env, jarray array,
                                             int kind) {
  v8::EscapableHandleScope scope(isolate);
  std::vector<v8::Local<v8::Value>> items;
  // The case numbers must follow the order of the classes in primitiveArrays, because each case
  // casts the array to its own type. The default is the one kind left, 7, for char[].
  switch (kind) {
    case 0: numbersOf(isolate, env, array, &JNIEnv::GetIntArrayRegion, &items); break;
    case 1: numbersOf(isolate, env, array, &JNIEnv::GetLongArrayRegion, &items); break;
    case 2: numbersOf(isolate, env, array, &JNIEnv::GetDoubleArrayRegion, &items); break;
    case 3: numbersOf(isolate, env, array, &JNIEnv::GetFloatArrayRegion, &items); break;
    case 4: numbersOf(isolate, env, array, &JNIEnv::GetShortArrayRegion, &items); break;
    case 5: numbersOf(isolate, env, array, &JNIEnv::GetByteArrayRegion, &items); break;
    case 6:
      for (const jboolean value : arrayElements(env, array, &JNIEnv::GetBooleanArrayRegion)) {
        items.push_back(v8::Boolean::New(isolate, value != 0));
      }
      break;
    default:
      for (const jchar unit : arrayElements(env, array, &JNIEnv::GetCharArrayRegion)) {
        // Each UTF-16 unit becomes a string of its own, so a surrogate pair in a char[] gives two
        // strings of one lone surrogate each.
        const uint16_t text[] = {unit};
        v8::Local<v8::String> string;
        if (!v8::String::NewFromTwoByte(isolate, text, v8::NewStringType::kNormal, 1)
                 .ToLocal(&string)) {
          return v8::MaybeLocal<v8::Value>();
        }
        items.push_back(string);
      }
      break;
  }
  // One check after the switch covers the region copy of whichever case ran.
  if (internal::translatePendingJavaException(isolate, env)) return v8::MaybeLocal<v8::Value>();
  return scope.Escape(v8::Array::New(isolate, items.data(), items.size()));
}

v8::MaybeLocal<v8::Value> toJs(v8::Isolate* isolate, v8::Local<v8::Context> context,
                               JNIEnv* env, jobject object, int depth,
                               internal::ToJsMemo& memo, int* height) {
  *height = 0;
  if (object == nullptr) return v8::Null(isolate);
  const internal::JavaTypes& types = internal::javaTypes();
  if (env->IsInstanceOf(object, types.string)) {
    v8::Local<v8::Value> string =
        internal::javaStringToJs(isolate, env, static_cast<jstring>(object));
    return string.IsEmpty() ? v8::MaybeLocal<v8::Value>() : string;
  }
  // Boolean, Double and Integer are final: their value fields are read
  // without a call into Java (which doubleValue() would be).
  if (env->IsInstanceOf(object, types.boolean)) {
    return v8::Boolean::New(isolate, env->GetBooleanField(object, types.booleanValueField) == JNI_TRUE);
  }
  if (env->IsInstanceOf(object, types.doubleClass)) {
    return v8::Number::New(isolate, env->GetDoubleField(object, types.doubleValueField));
  }
  if (env->IsInstanceOf(object, types.integerClass)) {
    return v8::Integer::New(isolate, env->GetIntField(object, types.integerValueField));
  }
  if (env->IsInstanceOf(object, types.number)) {
    const jdouble value = env->CallDoubleMethod(object, types.numberDoubleValue);
    if (internal::translatePendingJavaException(isolate, env)) {
      return v8::MaybeLocal<v8::Value>();
    }
    return v8::Number::New(isolate, value);
  }
  if (env->IsInstanceOf(object, types.v8Function)) {
    v8::Local<v8::Function> function;
    if (!internal::krollFunctionToJs(isolate, env, object).ToLocal(&function)) {
      return v8::MaybeLocal<v8::Value>();
    }
    return function;
  }
  const bool isArray = env->IsInstanceOf(object, types.objectArray);
  if (isArray || env->IsInstanceOf(object, types.map)) {
    const jint hash = env->CallStaticIntMethod(types.system, types.identityHashCode, object);
    if (internal::translatePendingJavaException(isolate, env)) {
      return v8::MaybeLocal<v8::Value>();
    }
    int knownHeight = 0;
    v8::Local<v8::Value> known;
    if (memo.find(isolate, object, hash, &knownHeight).ToLocal(&known)) {
      if (tooDeep(depth, knownHeight)) {
        throwTooDeep(isolate);
        return v8::MaybeLocal<v8::Value>();
      }
      *height = knownHeight;
      return known;
    }
    if (depth >= internal::kMaxConversionDepth) {
      throwTooDeep(isolate);
      return v8::MaybeLocal<v8::Value>();
    }
    v8::MaybeLocal<v8::Value> converted =
        isArray ? arrayToJs(isolate, context, env, static_cast<jobjectArray>(object), depth,
                            memo, height)
                : mapToJs(isolate, context, env, object, depth, memo, height);
    v8::Local<v8::Value> made;
    if (converted.ToLocal(&made)) memo.remember(isolate, object, hash, made, *height);
    return converted;
  }
  for (int kind = 0; kind < 8; ++kind) {
    if (types.primitiveArrays[kind] != nullptr &&
        env->IsInstanceOf(object, types.primitiveArrays[kind])) {
      return primitiveArrayToJs(isolate, env, static_cast<jarray>(object), kind);
    }
  }
  auto text = static_cast<jstring>(env->CallObjectMethod(object, types.objectToString));
  if (internal::translatePendingJavaException(isolate, env)) {
    if (text != nullptr) env->DeleteLocalRef(text);
    return v8::MaybeLocal<v8::Value>();
  }
  v8::Local<v8::Value> result = TypeConverter::javaStringToJsString(isolate, env, text);
  if (text != nullptr) env->DeleteLocalRef(text);
  return result.IsEmpty() ? v8::MaybeLocal<v8::Value>() : result;
}

}  // namespace

// Gives the text of any value, as String(value) would except for symbols: 1 becomes "1" and null
// becomes "null". A null result means an exception was thrown, unless `value` was empty, which
// throws nothing.
jstring TypeConverter::jsValueToJavaString(v8::Isolate* isolate, JNIEnv* env,
                                           v8::Local<v8::Value> value) {
  if (value.IsEmpty()) return nullptr;
  // A string makes no handle: the scope is only for what String(value) makes.
  if (value->IsString()) return internal::jsStringToJava(isolate, env, value.As<v8::String>());
  v8::HandleScope scope(isolate);
  v8::Local<v8::String> string;
  if (!value->ToString(isolate->GetCurrentContext()).ToLocal(&string)) {
    return nullptr;  // Symbol, or a throwing toString: its exception stays thrown
  }
  return internal::jsStringToJava(isolate, env, string);
}

// Null in gives JavaScript null, so an empty handle is left to mean that an exception was thrown.
v8::Local<v8::Value> TypeConverter::javaStringToJsString(v8::Isolate* isolate, JNIEnv* env,
                                                         jstring string) {
  if (string == nullptr) return v8::Null(isolate);
  return internal::javaStringToJs(isolate, env, string);
}

// Null can mean that the value was null, undefined or empty, or that the conversion failed; only
// in the last case is an exception thrown. `isNew` may be null; otherwise it tells whether there
// is a reference to release.
jobject TypeConverter::jsValueToJavaObject(v8::Isolate* isolate, JNIEnv* env,
                                           v8::Local<v8::Value> value, bool* isNew) {
  jobject result = nullptr;
  if (!value.IsEmpty()) {
    v8::HandleScope scope(isolate);
    // Lives for this one conversion. Its global references go at the end of the block, while the
    // result is a local reference and outlasts it.
    internal::ToJavaMemo memo(env);
    internal::jsToJava(isolate, isolate->GetCurrentContext(), env, value, memo, &result);
  }
  if (isNew != nullptr) *isNew = result != nullptr;
  return result;
}

v8::Local<v8::Value> TypeConverter::javaObjectToJsValue(v8::Isolate* isolate, JNIEnv* env,
                                                        jobject object) {
  v8::EscapableHandleScope scope(isolate);
  internal::ToJsMemo memo(env);
  v8::Local<v8::Value> result;
  if (!internal::javaToJs(isolate, isolate->GetCurrentContext(), env, object, memo)
           .ToLocal(&result)) {
    return v8::Local<v8::Value>();
  }
  return scope.Escape(result);
}

namespace host {
namespace internal {

// Releases the Java side by hand; the V8 handles reset themselves when the map is destroyed.
// References that find handed out are separate and stay valid.
ToJavaMemo::~ToJavaMemo() {
  for (auto& entry : entries_) deleteGlobalRef(env_, entry.second.converted);
}

// Different objects can share an identity hash, so each candidate is compared by identity.
// `*height` is written on a hit only. Every hit yields a fresh local reference, which the caller
// may delete without harming the entry.
jobject ToJavaMemo::find(v8::Isolate* isolate, v8::Local<v8::Object> object, int* height) {
  if (entries_.empty()) return nullptr;
  auto range = entries_.equal_range(object->GetIdentityHash());
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second.object.Get(isolate) == object) {
      *height = it->second.height;
      return env_->NewLocalRef(it->second.converted);
    }
  }
  return nullptr;
}

void ToJavaMemo::remember(v8::Isolate* isolate, v8::Local<v8::Object> object, jobject converted,
                          int height) {
  // A global reference is needed because the local one is deleted as soon as the parent container
  // has stored it, while the memo may be asked again much later.
  jobject global = newGlobalRef(env_, converted);
  if (global == nullptr) return;  // not shared, then; still correct
  entries_.emplace(object->GetIdentityHash(),
                   Entry{v8::Global<v8::Object>(isolate, object), global, height});
}

// Here the Java references are the keys, not the results. Holding them keeps each remembered
// object alive, so a later object cannot be mistaken for it.
ToJsMemo::~ToJsMemo() {
  for (auto& entry : entries_) deleteGlobalRef(env_, entry.second.object);
}

// The caller passes the hash because computing it is a Java call that can throw. Equal hashes are
// only candidates; IsSameObject decides.
v8::MaybeLocal<v8::Value> ToJsMemo::find(v8::Isolate* isolate, jobject object, jint hash,
                                         int* height) {
  if (entries_.empty()) return v8::MaybeLocal<v8::Value>();
  auto range = entries_.equal_range(hash);
  for (auto it = range.first; it != range.second; ++it) {
    if (env_->IsSameObject(it->second.object, object)) {
      *height = it->second.height;
      return it->second.converted.Get(isolate);
    }
  }
  return v8::MaybeLocal<v8::Value>();
}

void ToJsMemo::remember(v8::Isolate* isolate, jobject object, jint hash,
                        v8::Local<v8::Value> converted, int height) {
  jobject global = newGlobalRef(env_, object);
  if (global == nullptr) return;  // not shared, then; still correct
  entries_.emplace(hash, Entry{global, v8::Global<v8::Value>(isolate, converted), height});
}

// The outermost value is at depth 0, so 64 nested arrays convert and a 65th, at depth 64, is
// refused. The height matters only to an enclosing container and is dropped here.
bool jsToJava(v8::Isolate* isolate, v8::Local<v8::Context> context, JNIEnv* env,
              v8::Local<v8::Value> value, ToJavaMemo& memo, jobject* out) {
  int height = 0;
  return toJava(isolate, context, env, value, 0, memo, out, &height);
}

// Starts again at depth 0 even when the memo already holds containers from an earlier argument.
// Those have a height of at most 64, so at the top level they are accepted.
v8::MaybeLocal<v8::Value> javaToJs(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                   JNIEnv* env, jobject object, ToJsMemo& memo) {
  int height = 0;
  return toJs(isolate, context, env, object, 0, memo, &height);
}

}  // namespace internal
}  // namespace host
}  // namespace titanium

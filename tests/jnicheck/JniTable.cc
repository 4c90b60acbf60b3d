/*
 * Builds a JNI function table that watches its callers: a copy of the table in place, with
 * wrappers over entries that make or drop references, push or pop local frames, or can run Java. A
 * wrapper passes the call on through `real` and then hands the outcome to the bookkeeping of
 * Frames.h, which ties it to the library frame that called. Calls that can run Java sit inside a
 * JavaCall, and the reference they return is recorded only after that has closed. `real` and
 * `ours` are shared by every thread and filled by installTable, which has to run before any
 * wrapper is called.
 */
#include "JniTable.h"

#include <cstdarg>
#include <type_traits>

#include "Frames.h"

namespace tijnicheck {

namespace {

// The wrappers go through this pointer and not through `env`: once `ours` is in use, a call
// through `env` would land in the same wrapper again. It is null until installTable sets it.
jniNativeInterface* real = nullptr;  // the table in place before ours
// A plain struct of function pointers with static storage: the address installTable returns stays
// good for the whole process, and no destructor spoils it while Java threads still call during
// exit().
jniNativeInterface ours;

// Records a new local reference and returns it in its own type, so a jclass or jstring needs no
// cast back. Inlining is needed for correctness, not speed: currentFrame reads the return address
// and frame address of the function it ends up in, which must be the JNI wrapper. `madeBy` is kept
// as a pointer, so it has to be a string literal or live as long as one. A null reference, as
// after a failed call, is not recorded.
template <typename T>
[[gnu::always_inline]] inline T made(T reference, const char* madeBy) {
  noteMade(reference, madeBy);
  return reference;
}

// Lets one macro body serve calls that return an object and calls that return a number: only a
// jobject goes to `made`, other values pass through.
template <typename T>
[[gnu::always_inline]] inline T result(T value, const char* madeBy) {
  // The choice has to be made at compile time, because `made` would not compile for a jint or
  // jdouble, which do not convert to the jobject noteMade takes.
  if constexpr (std::is_same_v<T, jobject>) {
    return made(value, madeBy);
  } else {
    return value;
  }
}

// The result types of the Call functions, each as the name part and the C type. The list is
// expanded twice, once to define the wrappers and once to install them, so a type added here gets
// both. Void is not in it, since a void call has no value to store and return.
#define TI_RESULT_TYPES(X) \
  X(Object, jobject)       \
  X(Boolean, jboolean)     \
  X(Byte, jbyte)           \
  X(Char, jchar) X(Short, jshort) X(Int, jint) X(Long, jlong) X(Float, jfloat) X(Double, jdouble)

// Defines nine wrappers for one result type: virtual, nonvirtual and static calls, each with a
// va_list, a jvalue array or variable arguments. The inner braces matter: JavaCall opens a new
// level of frames and its destructor judges and removes that level. If `result` ran before the
// closing brace, the returned reference would be booked in the level about to end and reported as
// a leak at once. With one level open, the call makes it two, the brace brings it back to one, and
// the reference then goes to the caller's frame there.
#define TI_CALLS(Name, Type)                                                                      \
  Type JNICALL Call##Name##MethodV(JNIEnv* env, jobject object, jmethodID method, va_list args) { \
    Type value;                                                                                   \
    {                                                                                             \
      JavaCall call;                                                                              \
      value = real->Call##Name##MethodV(env, object, method, args);                               \
    }                                                                                             \
    return result(value, "Call" #Name "MethodV");                                                 \
  }                                                                                               \
  Type JNICALL Call##Name##MethodA(JNIEnv* env, jobject object, jmethodID method,                 \
                                   const jvalue* args) {                                          \
    Type value;                                                                                   \
    {                                                                                             \
      JavaCall call;                                                                              \
      value = real->Call##Name##MethodA(env, object, method, args);                               \
    }                                                                                             \
    return result(value, "Call" #Name "MethodA");                                                 \
  }                                                                                               \
  Type JNICALL Call##Name##Method(JNIEnv* env, jobject object, jmethodID method, ...) {           \
    va_list args;                                                                                 \
    va_start(args, method);                                                                       \
    Type value = Call##Name##MethodV(env, object, method, args);                                  \
    va_end(args);                                                                                 \
    return value;                                                                                 \
  }                                                                                               \
  Type JNICALL CallNonvirtual##Name##MethodV(JNIEnv* env, jobject object, jclass type,            \
                                             jmethodID method, va_list args) {                    \
    Type value;                                                                                   \
    {                                                                                             \
      JavaCall call;                                                                              \
      value = real->CallNonvirtual##Name##MethodV(env, object, type, method, args);               \
    }                                                                                             \
    return result(value, "CallNonvirtual" #Name "MethodV");                                       \
  }                                                                                               \
  Type JNICALL CallNonvirtual##Name##MethodA(JNIEnv* env, jobject object, jclass type,            \
                                             jmethodID method, const jvalue* args) {              \
    Type value;                                                                                   \
    {                                                                                             \
      JavaCall call;                                                                              \
      value = real->CallNonvirtual##Name##MethodA(env, object, type, method, args);               \
    }                                                                                             \
    return result(value, "CallNonvirtual" #Name "MethodA");                                       \
  }                                                                                               \
  Type JNICALL CallNonvirtual##Name##Method(JNIEnv* env, jobject object, jclass type,             \
                                            jmethodID method, ...) {                              \
    va_list args;                                                                                 \
    va_start(args, method);                                                                       \
    Type value = CallNonvirtual##Name##MethodV(env, object, type, method, args);                  \
    va_end(args);                                                                                 \
    return value;                                                                                 \
  }                                                                                               \
  Type JNICALL CallStatic##Name##MethodV(JNIEnv* env, jclass type, jmethodID method,              \
                                         va_list args) {                                          \
    Type value;                                                                                   \
    {                                                                                             \
      JavaCall call;                                                                              \
      value = real->CallStatic##Name##MethodV(env, type, method, args);                           \
    }                                                                                             \
    return result(value, "CallStatic" #Name "MethodV");                                           \
  }                                                                                               \
  Type JNICALL CallStatic##Name##MethodA(JNIEnv* env, jclass type, jmethodID method,              \
                                         const jvalue* args) {                                    \
    Type value;                                                                                   \
    {                                                                                             \
      JavaCall call;                                                                              \
      value = real->CallStatic##Name##MethodA(env, type, method, args);                           \
    }                                                                                             \
    return result(value, "CallStatic" #Name "MethodA");                                           \
  }                                                                                               \
  Type JNICALL CallStatic##Name##Method(JNIEnv* env, jclass type, jmethodID method, ...) {        \
    va_list args;                                                                                 \
    va_start(args, method);                                                                       \
    Type value = CallStatic##Name##MethodV(env, type, method, args);                              \
    va_end(args);                                                                                 \
    return value;                                                                                 \
  }
// Nine types times nine forms give 81 functions. The variadic forms go through their V form, so a
// reference is booked once and a report names CallObjectMethodV even when CallObjectMethod was
// called.
TI_RESULT_TYPES(TI_CALLS)
#undef TI_CALLS

void JNICALL CallVoidMethodV(JNIEnv* env, jobject object, jmethodID method, va_list args) {
  // With no result to record, the JavaCall can last to the end of the function; its destructor
  // runs after the real call has returned.
  JavaCall call;
  real->CallVoidMethodV(env, object, method, args);
}
void JNICALL CallVoidMethodA(JNIEnv* env, jobject object, jmethodID method, const jvalue* args) {
  // The array form has its own entry in the earlier table and goes straight to it, so it needs a
  // JavaCall of its own.
  JavaCall call;
  real->CallVoidMethodA(env, object, method, args);
}
void JNICALL CallVoidMethod(JNIEnv* env, jobject object, jmethodID method, ...) {
  va_list args;
  va_start(args, method);
  // The V form opens the JavaCall. This function opens none, so one Java call adds one level and
  // not two.
  CallVoidMethodV(env, object, method, args);
  va_end(args);
}
void JNICALL CallNonvirtualVoidMethodV(JNIEnv* env, jobject object, jclass type, jmethodID method,
                                       va_list args) {
  // A nonvirtual call runs the method of the given class even if the object's class overrides it,
  // but it is Java code all the same and gets its own level.
  JavaCall call;
  real->CallNonvirtualVoidMethodV(env, object, type, method, args);
}
void JNICALL CallNonvirtualVoidMethodA(JNIEnv* env, jobject object, jclass type, jmethodID method,
                                       const jvalue* args) {
  JavaCall call;
  real->CallNonvirtualVoidMethodA(env, object, type, method, args);
}
void JNICALL CallNonvirtualVoidMethod(JNIEnv* env, jobject object, jclass type, jmethodID method,
                                      ...) {
  va_list args;
  va_start(args, method);
  CallNonvirtualVoidMethodV(env, object, type, method, args);
  va_end(args);
}
void JNICALL CallStaticVoidMethodV(JNIEnv* env, jclass type, jmethodID method, va_list args) {
  // A static call may also run the class's static initialiser first; native methods entered from
  // there fall in this level too.
  JavaCall call;
  real->CallStaticVoidMethodV(env, type, method, args);
}
void JNICALL CallStaticVoidMethodA(JNIEnv* env, jclass type, jmethodID method, const jvalue* args) {
  JavaCall call;
  real->CallStaticVoidMethodA(env, type, method, args);
}
void JNICALL CallStaticVoidMethod(JNIEnv* env, jclass type, jmethodID method, ...) {
  va_list args;
  va_start(args, method);
  CallStaticVoidMethodV(env, type, method, args);
  va_end(args);
}

jobject JNICALL NewObjectV(JNIEnv* env, jclass type, jmethodID method, va_list args) {
  // Declared outside the block so that it outlives the JavaCall. The constructor's Java code runs
  // in the inner level, while the new object belongs to the frame that asked for it.
  jobject value;
  {
    JavaCall call;
    value = real->NewObjectV(env, type, method, args);
  }
  return made(value, "NewObjectV");
}
jobject JNICALL NewObjectA(JNIEnv* env, jclass type, jmethodID method, const jvalue* args) {
  jobject value;
  {
    JavaCall call;
    value = real->NewObjectA(env, type, method, args);
  }
  return made(value, "NewObjectA");
}
jobject JNICALL NewObject(JNIEnv* env, jclass type, jmethodID method, ...) {
  va_list args;
  va_start(args, method);
  // Booked inside NewObjectV, so it must not be passed to `made` again here: a second entry would
  // remain after the one DeleteLocalRef and be reported as a leak.
  jobject value = NewObjectV(env, type, method, args);
  va_end(args);
  return value;
}

// Functions that may initialise a class, and so run Java.
jclass JNICALL DefineClass(JNIEnv* env, const char* name, jobject loader, const jbyte* bytes,
                           jsize size) {
  // The same order as in NewObjectV: the level is closed first, then the class reference is booked
  // to the caller.
  jclass value;
  {
    JavaCall call;
    value = real->DefineClass(env, name, loader, bytes, size);
  }
  return made(value, "DefineClass");
}
jclass JNICALL FindClass(JNIEnv* env, const char* name) {
  jclass value;
  {
    // Looking up a class can run a Java class loader, which may enter native methods of the
    // library. When the class is not found the result is null and nothing is booked.
    JavaCall call;
    value = real->FindClass(env, name);
  }
  return made(value, "FindClass");
}
// Counted when a library frame asks: the library looks each method id up
// once, not at every call.
jmethodID JNICALL GetMethodID(JNIEnv* env, jclass type, const char* name, const char* sig) {
  JavaCall call;
  // Uses the answer the JavaCall constructor found before it opened the new level, so no second
  // stack walk is needed. The count goes up before the lookup, so one that fails counts too.
  // Relaxed order is enough for a bare tally that guards no other data.
  if (call.fromLibrary()) libraryMethodLookups.fetch_add(1, std::memory_order_relaxed);
  return real->GetMethodID(env, type, name, sig);
}
jmethodID JNICALL GetStaticMethodID(JNIEnv* env, jclass type, const char* name, const char* sig) {
  JavaCall call;
  // Static and instance lookups share one counter: one of each adds 2.
  if (call.fromLibrary()) libraryMethodLookups.fetch_add(1, std::memory_order_relaxed);
  return real->GetStaticMethodID(env, type, name, sig);
}
jfieldID JNICALL GetFieldID(JNIEnv* env, jclass type, const char* name, const char* sig) {
  // Field ids get a level of their own like method ids, but are not counted. An id is no
  // reference, so there is nothing to book or release.
  JavaCall call;
  return real->GetFieldID(env, type, name, sig);
}
jfieldID JNICALL GetStaticFieldID(JNIEnv* env, jclass type, const char* name, const char* sig) {
  JavaCall call;
  return real->GetStaticFieldID(env, type, name, sig);
}
jint JNICALL ThrowNew(JNIEnv* env, jclass type, const char* message) {
  // The exception's constructor is Java code. The new exception becomes the pending one and only a
  // status comes back, so no local reference is booked.
  JavaCall call;
  return real->ThrowNew(env, type, message);
}
void JNICALL ExceptionDescribe(JNIEnv* env) {
  // Printing the pending exception can call its Java methods, so this counts as a Java call
  // although it returns nothing.
  JavaCall call;
  real->ExceptionDescribe(env);
}
jobject JNICALL AllocObject(JNIEnv* env, jclass type) {
  jobject value;
  {
    // No constructor runs here, but the class may still have to be initialised, which does run
    // Java.
    JavaCall call;
    value = real->AllocObject(env, type);
  }
  return made(value, "AllocObject");
}

// Functions that make a local reference and run no Java.
jobject JNICALL ToReflectedMethod(JNIEnv* env, jclass type, jmethodID method, jboolean isStatic) {
  // With no JavaCall there is no level to close: the real call is evaluated first as the argument,
  // and `made` books its result in the current level. The functions below follow the same pattern.
  return made(real->ToReflectedMethod(env, type, method, isStatic), "ToReflectedMethod");
}
jclass JNICALL GetSuperclass(JNIEnv* env, jclass type) {
  // Null for java.lang.Object and for interfaces; noteMade passes over it.
  return made(real->GetSuperclass(env, type), "GetSuperclass");
}
jobject JNICALL ToReflectedField(JNIEnv* env, jclass type, jfieldID field, jboolean isStatic) {
  return made(real->ToReflectedField(env, type, field, isStatic), "ToReflectedField");
}
jthrowable JNICALL ExceptionOccurred(JNIEnv* env) {
  // Null when no exception is pending. Otherwise each call makes another local reference, which
  // the caller has to release even after ExceptionClear.
  return made(real->ExceptionOccurred(env), "ExceptionOccurred");
}
jobject JNICALL NewLocalRef(JNIEnv* env, jobject object) {
  // The books go by reference, not by object: two calls for the same object give two entries, and
  // each needs its own DeleteLocalRef.
  return made(real->NewLocalRef(env, object), "NewLocalRef");
}
jclass JNICALL GetObjectClass(JNIEnv* env, jobject object) {
  return made(real->GetObjectClass(env, object), "GetObjectClass");
}
jobject JNICALL GetObjectField(JNIEnv* env, jobject object, jfieldID field) {
  // Only the getter for object fields needs a wrapper; those for primitive fields make no
  // reference and keep the entry copied from the earlier table.
  return made(real->GetObjectField(env, object, field), "GetObjectField");
}
jobject JNICALL GetStaticObjectField(JNIEnv* env, jclass type, jfieldID field) {
  return made(real->GetStaticObjectField(env, type, field), "GetStaticObjectField");
}
jstring JNICALL NewString(JNIEnv* env, const jchar* chars, jsize length) {
  return made(real->NewString(env, chars, length), "NewString");
}
jstring JNICALL NewStringUTF(JNIEnv* env, const char* chars) {
  return made(real->NewStringUTF(env, chars), "NewStringUTF");
}
jobjectArray JNICALL NewObjectArray(JNIEnv* env, jsize length, jclass type, jobject initial) {
  return made(real->NewObjectArray(env, length, type, initial), "NewObjectArray");
}
jobject JNICALL GetObjectArrayElement(JNIEnv* env, jobjectArray array, jsize index) {
  // The usual source of leaks in loops. An entry point that reads three non-null elements and
  // deletes none is reported as holding 3 local references, with GetObjectArrayElement named once;
  // a null element adds nothing.
  return made(real->GetObjectArrayElement(env, array, index), "GetObjectArrayElement");
}
// One wrapper for each primitive array type. The name is pasted into both the function and its
// label, so Byte gives NewByteArray and the string "NewByteArray".
#define TI_NEW_ARRAY(Name, Type)                                           \
  Type JNICALL New##Name##Array(JNIEnv* env, jsize length) {               \
    return made(real->New##Name##Array(env, length), "New" #Name "Array"); \
  }
// These are installed one by one in installTable, not from a shared list, so a type added here
// needs a line there as well.
TI_NEW_ARRAY(Boolean, jbooleanArray)
TI_NEW_ARRAY(Byte, jbyteArray)
TI_NEW_ARRAY(Char, jcharArray)
TI_NEW_ARRAY(Short, jshortArray)
TI_NEW_ARRAY(Int, jintArray)
TI_NEW_ARRAY(Long, jlongArray)
TI_NEW_ARRAY(Float, jfloatArray)
TI_NEW_ARRAY(Double, jdoubleArray)
#undef TI_NEW_ARRAY
jobject JNICALL NewDirectByteBuffer(JNIEnv* env, void* address, jlong capacity) {
  return made(real->NewDirectByteBuffer(env, address, capacity), "NewDirectByteBuffer");
}
jobject JNICALL GetModule(JNIEnv* env, jclass type) {
  return made(real->GetModule(env, type), "GetModule");
}

jobject JNICALL NewGlobalRef(JNIEnv* env, jobject object) {
  jobject global = real->NewGlobalRef(env, object);
  // inLibraryFrame is inlined here so that the walk starts at this function's caller. It also
  // judges any frames the walk shows to have ended. A global made outside the library is not
  // counted, and a null one is ignored.
  noteGlobalMade(global, inLibraryFrame());
  return global;
}
void JNICALL DeleteGlobalRef(JNIEnv* env, jobject global) {
  real->DeleteGlobalRef(env, global);
  // Not tied to the calling frame: a global the library made leaves the count wherever it is
  // deleted, and erasing one that was never counted changes nothing.
  noteGlobalDeleted(global);
}
jweak JNICALL NewWeakGlobalRef(JNIEnv* env, jobject object) {
  jweak weak = real->NewWeakGlobalRef(env, object);
  // Weak references go into the same set as strong ones, so both add to a single count.
  noteGlobalMade(weak, inLibraryFrame());
  return weak;
}
void JNICALL DeleteWeakGlobalRef(JNIEnv* env, jweak weak) {
  real->DeleteWeakGlobalRef(env, weak);
  noteGlobalDeleted(weak);
}

void JNICALL DeleteLocalRef(JNIEnv* env, jobject object) {
  real->DeleteLocalRef(env, object);
  // The reference is no longer valid here, but noteDeleted only compares its value with the booked
  // ones. It searches from the innermost frame outwards, newest entry first, and removes one entry
  // at most.
  noteDeleted(object);
}
jint JNICALL PushLocalFrame(JNIEnv* env, jint capacity) {
  const jint status = real->PushLocalFrame(env, capacity);
  // A failed push made no local frame. Noting it anyway would leave an extra entry in `pushed`,
  // and later pops would be matched with the wrong push.
  if (status == JNI_OK) notePushed();
  return status;
}
jobject JNICALL PopLocalFrame(JNIEnv* env, jobject kept) {
  jobject value = real->PopLocalFrame(env, kept);
  // Takes the returned reference, not `kept`, which died with the frame. With one frame pushed,
  // references made in it were booked at depth 1; the pop works with depth 0, removes those above
  // 0 and books the result at 0 in the frame that pushed. A null result only removes.
  notePopped(value);
  return value;
}

}  // namespace

// Fills `ours` and returns it without putting it in place, which is left to the caller. `inPlace`
// is kept as a pointer and must outlive the wrappers' use of it. It must not be `ours` itself, or
// the wrappers would call themselves without end. There is no lock, so this has to finish before
// another thread can reach a wrapper.
const jniNativeInterface* installTable(jniNativeInterface* inPlace) {
  real = inPlace;
  // The whole table is copied before any entry is replaced, so entries without a wrapper lead
  // straight to the earlier function. Copying later would overwrite the wrappers.
  ours = *real;
#define TI_INSTALL_CALLS(Name, Type)                                  \
  ours.Call##Name##Method = Call##Name##Method;                       \
  ours.Call##Name##MethodV = Call##Name##MethodV;                     \
  ours.Call##Name##MethodA = Call##Name##MethodA;                     \
  ours.CallNonvirtual##Name##Method = CallNonvirtual##Name##Method;   \
  ours.CallNonvirtual##Name##MethodV = CallNonvirtual##Name##MethodV; \
  ours.CallNonvirtual##Name##MethodA = CallNonvirtual##Name##MethodA; \
  ours.CallStatic##Name##Method = CallStatic##Name##Method;           \
  ours.CallStatic##Name##MethodV = CallStatic##Name##MethodV;         \
  ours.CallStatic##Name##MethodA = CallStatic##Name##MethodA;
  // The same type list that defined the wrappers, with Void added by hand: 81 and 9 entries. Each
  // assignment makes the compiler check the wrapper's signature against the table's. The other
  // functions are listed singly below; a wrapper left out there would compile but never be reached
  // through the table.
  TI_RESULT_TYPES(TI_INSTALL_CALLS)
  TI_INSTALL_CALLS(Void, void)
#undef TI_INSTALL_CALLS
#define TI_INSTALL(name) ours.name = name;
  TI_INSTALL(NewObject)
  TI_INSTALL(NewObjectV)
  TI_INSTALL(NewObjectA)
  TI_INSTALL(DefineClass)
  TI_INSTALL(FindClass)
  TI_INSTALL(GetMethodID)
  TI_INSTALL(GetStaticMethodID)
  TI_INSTALL(GetFieldID)
  TI_INSTALL(GetStaticFieldID)
  TI_INSTALL(ThrowNew)
  TI_INSTALL(ExceptionDescribe)
  TI_INSTALL(AllocObject)
  TI_INSTALL(ToReflectedMethod)
  TI_INSTALL(GetSuperclass)
  TI_INSTALL(ToReflectedField)
  TI_INSTALL(ExceptionOccurred)
  TI_INSTALL(NewLocalRef)
  TI_INSTALL(GetObjectClass)
  TI_INSTALL(GetObjectField)
  TI_INSTALL(GetStaticObjectField)
  TI_INSTALL(NewString)
  TI_INSTALL(NewStringUTF)
  TI_INSTALL(NewObjectArray)
  TI_INSTALL(GetObjectArrayElement)
  TI_INSTALL(NewBooleanArray)
  TI_INSTALL(NewByteArray)
  TI_INSTALL(NewCharArray)
  TI_INSTALL(NewShortArray)
  TI_INSTALL(NewIntArray)
  TI_INSTALL(NewLongArray)
  TI_INSTALL(NewFloatArray)
  TI_INSTALL(NewDoubleArray)
  TI_INSTALL(NewDirectByteBuffer)
  TI_INSTALL(GetModule)
  TI_INSTALL(NewGlobalRef)
  TI_INSTALL(DeleteGlobalRef)
  TI_INSTALL(NewWeakGlobalRef)
  TI_INSTALL(DeleteWeakGlobalRef)
  TI_INSTALL(DeleteLocalRef)
  TI_INSTALL(PushLocalFrame)
  TI_INSTALL(PopLocalFrame)
#undef TI_INSTALL
  return &ours;
}

}  // namespace tijnicheck

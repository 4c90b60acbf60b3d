// A stand-in for the module library, named as it is
// (libcom.velmora.ti.datacapture.core.so) and in a folder of its own, whose
// functions make local references the way a faulty entry point would: what
// agent_cases.cc calls to show what ti-jnicheck catches.

#include <jni.h>

namespace {

// Read after each call below, so that no call is a tail call (which would
// take this library's frame off the stack).
volatile int afterCalls = 0;

}  // namespace

extern "C" {

// Leaks one string it makes itself.
[[gnu::visibility("default"), gnu::noinline]] void standIn_leak(JNIEnv* env) {
  env->NewStringUTF("leaked");
  afterCalls = afterCalls + 1;
}

// Makes one and deletes it.
[[gnu::visibility("default"), gnu::noinline]] void standIn_clean(JNIEnv* env) {
  jstring text = env->NewStringUTF("deleted");
  env->DeleteLocalRef(text);
  afterCalls = afterCalls + 1;
}

// Calls `descend` of the caller's code, which recurses and makes the
// reference at its bottom, as the runtime's conversion does for the library;
// the reference is this frame's, and it leaks.
[[gnu::visibility("default"), gnu::noinline]] void standIn_leakBelow(
    JNIEnv* env, void (*descend)(JNIEnv*, int), int depth) {
  descend(env, depth);
  afterCalls = afterCalls + 1;
}

// EnterThenExit.enter, a native method Java calls: leaks as standIn_leak.
[[gnu::visibility("default"), gnu::noinline]] void standIn_enter(JNIEnv* env, jclass) {
  env->NewStringUTF("leaked");
  afterCalls = afterCalls + 1;
}

// Holds a reference it made while it calls System.exit(status): it never
// returns, so it leaks nothing.
[[gnu::visibility("default"), gnu::noinline]] void standIn_exitHolding(JNIEnv* env, int status) {
  jstring held = env->NewStringUTF("held across the call");
  jclass system = env->FindClass("java/lang/System");
  jmethodID exitMethod = env->GetStaticMethodID(system, "exit", "(I)V");
  env->CallStaticVoidMethod(system, exitMethod, static_cast<jint>(status));
  env->DeleteLocalRef(held);
  env->DeleteLocalRef(system);
  afterCalls = afterCalls + 1;
}

}  // extern "C"

// The Java side of a run's liveness: the app's and the module's threads that
// keep it alive, and the exceptions they leave uncaught
// (org.appcelerator.kroll.runtime.v8.HostThreads).
#pragma once

#include <jni.h>

#include <string>
#include <vector>

namespace titanium {
namespace host {
namespace internal {

// HostThreads' native methods; false with the reason when it cannot be
// registered.
bool registerThreadNatives(JNIEnv* env, std::string* error);
// The JVM is up: uncaught exceptions of Java threads are kept from now on.
void installHostThreads(JNIEnv* env);
// The calling thread is a JavaScript thread of the host's (or no more).
void addHostThread(JNIEnv* env);
void removeHostThread(JNIEnv* env);

// True when a thread that keeps the run alive is running; the loop is then
// woken once none is left, and takeJavaThreadsNews() says so once.
bool watchJavaThreads(JNIEnv* env);
bool takeJavaThreadsNews();
// True once after a thread left an exception uncaught (takeJavaUncaught
// has it).
bool takeJavaUncaughtNews();
// Each such thread by name, with its stack, a line per frame.
std::string describeJavaThreads(JNIEnv* env);
// Interrupts them and waits up to `millis` for them to end; true when none
// is left.
bool interruptJavaThreads(JNIEnv* env, long millis);
// "Java thread "name": <stack trace with its causes>" per uncaught exception
// since the last call.
std::vector<std::string> takeJavaUncaught(JNIEnv* env);
// The calling thread's Java name ("" when it has none to give).
std::string currentJavaThreadName(JNIEnv* env);

// UTF-8 of a Java string, U+FFFD for a lone surrogate; "" for null.
std::string javaStringUtf8(JNIEnv* env, jstring text);

}  // namespace internal
}  // namespace host
}  // namespace titanium

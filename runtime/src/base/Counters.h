// What Stats reports to leak checks: the runtime's global references, the
// native proxies and JavaScript functions alive now and the Java objects
// getJavaObject handed out and unreferenceJavaObject has not had back.
#pragma once

#include <jni.h>

#include <atomic>

namespace titanium {
namespace host {
namespace internal {

// Every global reference the runtime makes and drops goes through these, so
// that the count is the truth.
jobject newGlobalRef(JNIEnv* env, jobject object);
void deleteGlobalRef(JNIEnv* env, jobject object);
long globalReferenceCount();
// The references of a JVM that is gone went with it, uncounted.
void forgetGlobalReferences(long count);

extern std::atomic<long> liveProxies;
extern std::atomic<long> liveFunctions;
extern std::atomic<long> javaObjectsHandedOut;

}  // namespace internal
}  // namespace host
}  // namespace titanium

// The counts behind Stats, and the global references they count.

#include "base/Counters.h"
#include "titanium/host/Runtime.h"

namespace titanium {
namespace host {

namespace internal {

std::atomic<long> liveProxies{0};
std::atomic<long> liveFunctions{0};
std::atomic<long> javaObjectsHandedOut{0};

namespace {

std::atomic<long> gGlobalRefs{0};

}  // namespace

// Null goes back uncounted, as does a reference JNI could not make, so the count grows only by
// what deleteGlobalRef must later drop.
jobject newGlobalRef(JNIEnv* env, jobject object) {
  if (object == nullptr) return nullptr;
  jobject global = env->NewGlobalRef(object);
  if (global != nullptr) ++gGlobalRefs;
  return global;
}

// Takes only what newGlobalRef made: a reference from elsewhere would lower a count it never
// raised. Without an env nothing is deleted or subtracted.
void deleteGlobalRef(JNIEnv* env, jobject object) {
  if (object == nullptr || env == nullptr) return;
  env->DeleteGlobalRef(object);
  --gGlobalRefs;
}

long globalReferenceCount() { return gGlobalRefs.load(); }

// Makes no JNI call: with 5 counted, forgetting 5 leaves 0.
void forgetGlobalReferences(long count) { gGlobalRefs -= count; }

}  // namespace internal

long Stats::globalReferences() { return internal::globalReferenceCount(); }
long Stats::liveProxies() { return internal::liveProxies.load(); }
long Stats::liveFunctions() { return internal::liveFunctions.load(); }
long Stats::javaObjectsHandedOut() { return internal::javaObjectsHandedOut.load(); }

}  // namespace host
}  // namespace titanium

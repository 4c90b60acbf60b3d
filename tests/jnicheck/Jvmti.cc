// ti-jnicheck's JVMTI side: puts the agent's JNI table in place at VM init,
// learns where the library is when the JVM binds a native method, judges a
// thread's frames when it ends, and the functions the tests call.

#include <jni.h>
#include <jvmti.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Frames.h"
#include "JniTable.h"
#include "LibraryCode.h"
#include "LocalRefAgent.h"

using namespace tijnicheck;

namespace {

// Never returns: exit status 70 ends the whole JVM, so the code after each check can count on the
// call having succeeded.
void fail(const char* what, jvmtiError error) {
  std::fprintf(stderr, "ti-jnicheck: %s failed (JVMTI error %d)\n", what, error);
  std::exit(70);
}

void JNICALL onVmInit(jvmtiEnv* jvmti, JNIEnv*, jthread) {
  jniNativeInterface* real = nullptr;
  jvmtiError error = jvmti->GetJNIFunctionTable(&real);
  if (error != JVMTI_ERROR_NONE) fail("GetJNIFunctionTable", error);
  // The table has to be read before ours is set, or our functions would call on to themselves.
  // `real` is not deallocated, because our functions go on calling through it.
  error = jvmti->SetJNIFunctionTable(installTable(real));
  if (error != JVMTI_ERROR_NONE) fail("SetJNIFunctionTable", error);
  // A library linked into the executable is already loaded by now, so its ranges are found without
  // waiting for a bind event.
  refreshRanges();
}

void JNICALL onNativeMethodBind(jvmtiEnv*, JNIEnv*, jthread, jmethodID, void*, void**) {
  refreshRanges();
}

// JVMTI sends this event on the ending thread itself, so the frames dropped are that thread's own.
void JNICALL onThreadEnd(jvmtiEnv*, JNIEnv*, jthread) { dropThreadFrames(); }

}  // namespace

int TiJniCheck_checkpoint(void (*each)(const char* report, void* context), void* context) {
  // Comes before takeReports, so that leaks found in this thread's open frames are handed over by
  // this same checkpoint.
  judgeAll(threadFrames());
  const std::vector<std::string> taken = takeReports();
  // The text belongs to `taken`: `each` must copy what it wants to keep.
  for (const std::string& report : taken) each(report.c_str(), context);
  return static_cast<int>(taken.size());
}

long TiJniCheck_libraryGlobalReferences() { return libraryGlobalCount(); }

long TiJniCheck_libraryMethodLookups() { return libraryMethodLookups.load(); }

extern "C" JNIEXPORT jint JNICALL Agent_OnLoad(JavaVM* vm, char* /*options*/, void*) {
  jvmtiEnv* jvmti = nullptr;
  if (vm->GetEnv(reinterpret_cast<void**>(&jvmti), JVMTI_VERSION_1_2) != JNI_OK) {
    std::fprintf(stderr, "ti-jnicheck: no JVMTI environment\n");
    return JNI_ERR;
  }
  jvmtiCapabilities capabilities{};
  // Without this capability, enabling the bind event below would fail.
  capabilities.can_generate_native_method_bind_events = 1;
  jvmtiError error = jvmti->AddCapabilities(&capabilities);
  if (error != JVMTI_ERROR_NONE) fail("AddCapabilities", error);
  jvmtiEventCallbacks callbacks{};
  callbacks.VMInit = onVmInit;
  callbacks.ThreadEnd = onThreadEnd;
  callbacks.NativeMethodBind = onNativeMethodBind;
  error = jvmti->SetEventCallbacks(&callbacks, sizeof callbacks);
  if (error != JVMTI_ERROR_NONE) fail("SetEventCallbacks", error);
  for (jvmtiEvent event :
       {JVMTI_EVENT_VM_INIT, JVMTI_EVENT_THREAD_END, JVMTI_EVENT_NATIVE_METHOD_BIND}) {
    // The null thread enables the event for every thread.
    error = jvmti->SetEventNotificationMode(JVMTI_ENABLE, event, nullptr);
    if (error != JVMTI_ERROR_NONE) fail("SetEventNotificationMode", error);
  }
  return JNI_OK;
}

// The Java side of a module's start: Java's TiModuleBootstrap loads the
// module's library and calls its nativeBootstrap, as on a device.

#include <string>

#include "jni/Exceptions.h"
#include "base/RuntimeState.h"
#include "titanium/JSException.h"

namespace titanium {
namespace host {

namespace {

// Text of the pending Java exception for a host error message; clears it.
std::string takeJavaException(v8::Isolate* isolate) {
  v8::HandleScope scope(isolate);
  v8::TryCatch tryCatch(isolate);
  JSException::fromJavaException(isolate, nullptr);
  return internal::toUtf8(isolate, tryCatch.Exception());
}

}  // namespace

bool Runtime::bootstrapModule(std::string* error) {
  std::string ignored;
  if (error == nullptr) error = &ignored;
  JNIEnv* env = state_->env;
  jclass bootstrap = JNIUtil::findClass("com/velmora/ti/datacapture/core/TiModuleBootstrap");
  if (bootstrap == nullptr) {
    *error = "com.velmora.ti.datacapture.core.TiModuleBootstrap is not on the class path";
    return false;
  }
  jmethodID start = env->GetStaticMethodID(bootstrap, "start", "()V");
  if (start == nullptr) {
    env->ExceptionClear();
    *error = "TiModuleBootstrap has no static void start()";
    return false;
  }
  env->CallStaticVoidMethod(bootstrap, start);
  if (env->ExceptionCheck()) {
    *error = "TiModuleBootstrap.start() threw " + takeJavaException(state_->isolate);
    return false;
  }
  return true;
}

}  // namespace host
}  // namespace titanium

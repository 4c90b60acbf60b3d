// The JVM's two invocation functions, taken from the libjvm that is already
// loaded in the process. The runtime is not linked against libjvm, so that
// neither it nor its users carry the build machine's JDK path: a program
// that embeds it loads the JVM it chooses first (ti-host dlopens the one
// JAVA_HOME, the java on PATH or the build names; the tests link the build's).
#pragma once

#include <jni.h>

#include <string>

namespace titanium {
namespace host {
namespace internal {

struct JvmEntryPoints {
  jint (*createJavaVM)(JavaVM** vm, void** env, void* args) = nullptr;
  jint (*getCreatedJavaVMs)(JavaVM** vms, jsize size, jsize* count) = nullptr;
};

// Looks both up once; false with one sentence when no libjvm is loaded.
bool findJvmEntryPoints(JvmEntryPoints* entries, std::string* error);

}  // namespace internal
}  // namespace host
}  // namespace titanium

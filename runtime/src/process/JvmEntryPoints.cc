#include "process/JvmEntryPoints.h"

#include <dlfcn.h>

namespace titanium {
namespace host {
namespace internal {

bool findJvmEntryPoints(JvmEntryPoints* entries, std::string* error) {
  // The process's global scope: libjvm linked into the executable, loaded
  // with RTLD_GLOBAL by the host, or by the java launcher that loaded us.
  void* create = ::dlsym(RTLD_DEFAULT, "JNI_CreateJavaVM");
  void* created = ::dlsym(RTLD_DEFAULT, "JNI_GetCreatedJavaVMs");
  if (create == nullptr || created == nullptr) {
    *error = "no JVM library (libjvm.so) is loaded in this process";
    return false;
  }
  entries->createJavaVM = reinterpret_cast<decltype(entries->createJavaVM)>(create);
  entries->getCreatedJavaVMs =
      reinterpret_cast<decltype(entries->getCreatedJavaVMs)>(created);
  return true;
}

}  // namespace internal
}  // namespace host
}  // namespace titanium

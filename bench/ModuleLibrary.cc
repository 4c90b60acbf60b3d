#include "ModuleLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>

namespace bench {

namespace {

ModuleLibrary library;

// The exports' names as the Itanium C++ ABI (every ABI built here) mangles them.
constexpr char kJavaClass[] =
    "_ZN3com7velmora2ti11datacapture4core36VelmoraTitaniumDataCaptureCoreModule9javaClassE";
constexpr char kGetProxyTemplate[] =
    "_ZN3com7velmora2ti11datacapture4core36VelmoraTitaniumDataCaptureCoreModule"
    "16getProxyTemplateEPN2v87IsolateE";
constexpr char kLookupGeneratedInit[] =
    "_ZN8titanium8bindings16TiModuleBindings19lookupGeneratedInitEPKcj";

}  // namespace

bool findModuleLibrary() {
  const std::string path =
      std::string(TI_BENCH_LIBRARY_DIR) + "/libcom.velmora.ti.datacapture.core.so";
  // RTLD_NOLOAD: the handle of the copy Java loaded, never a load of our own.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) {
    std::fprintf(stderr, "ti-bench: Java has not loaded %s\n", path.c_str());
    return false;
  }
  library.javaClass = static_cast<jclass*>(::dlsym(handle, kJavaClass));
  library.getProxyTemplate = reinterpret_cast<decltype(library.getProxyTemplate)>(
      ::dlsym(handle, kGetProxyTemplate));
  library.lookupGeneratedInit = reinterpret_cast<titanium::bindings::LookupFunction>(
      ::dlsym(handle, kLookupGeneratedInit));
  // The library stays loaded: the JVM holds it.
  ::dlclose(handle);
  if (library.javaClass == nullptr || library.getProxyTemplate == nullptr ||
      library.lookupGeneratedInit == nullptr) {
    std::fprintf(stderr, "ti-bench: %s lacks an export the floors need\n", path.c_str());
    return false;
  }
  return true;
}

const ModuleLibrary& moduleLibrary() { return library; }

}  // namespace bench

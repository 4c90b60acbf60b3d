// The JNI entry of the Java class TiModuleBootstrap: registers the bootstrap
// binding under the module id and the lookup of the class bindings with the
// runtime. It makes no V8 and no JNI call.

#include <jni.h>

#include "bootstrap/TiModuleBindings.h"
#include "shared/ModuleNames.h"
#include "titanium/KrollBindings.h"

extern "C" JNIEXPORT void JNICALL
Java_com_velmora_ti_datacapture_core_TiModuleBootstrap_nativeBootstrap(
    JNIEnv* /*env*/, jobject /*classOrObject*/) {
  titanium::KrollBindings::addExternalBinding(com::velmora::ti::datacapture::core::kModuleId,
                                              &titanium::bindings::bootstrapBinding);
  titanium::KrollBindings::addExternalLookup(
      &titanium::bindings::TiModuleBindings::lookupGeneratedInit);
}

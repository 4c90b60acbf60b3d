#include "bootstrap/TiModuleBindings.h"

#include <jni.h>

#include <unordered_map>

#include "module/VelmoraTitaniumDataCaptureCoreModule.h"
#include "ui/TitaniumDataCaptureViewProxy.h"

namespace titanium {
namespace bindings {

namespace {

using com::velmora::ti::datacapture::core::VelmoraTitaniumDataCaptureCoreModule;
using com::velmora::ti::datacapture::core::velmoratitaniumdatacapturecore::
    TitaniumDataCaptureViewProxy;

// Constant data: filled at compile time, never changed or freed.
BindEntry moduleBinding = {
    com::velmora::ti::datacapture::core::kModuleBindingName,
    &VelmoraTitaniumDataCaptureCoreModule::bindProxy,
    &VelmoraTitaniumDataCaptureCoreModule::dispose};

BindEntry viewBinding = {
    com::velmora::ti::datacapture::core::kViewBindingName,
    &TitaniumDataCaptureViewProxy::bindProxy,
    &TitaniumDataCaptureViewProxy::dispose};

// Keys are the records' own name pointers; the text is never copied.
using LookupTable = std::unordered_map<const char*, BindEntry&, Hash, Compare>;

LookupTable buildLookupTable() {
  LookupTable table;
  table.max_load_factor(1.0f);
  table.emplace(moduleBinding.name, moduleBinding);
  table.emplace(viewBinding.name, viewBinding);
  return table;
}

}  // namespace

BindEntry* TiModuleBindings::lookupGeneratedInit(const char* name,
                                                 unsigned int /*length*/) {
  // Built once, under the guard of a function-local static, on the first
  // lookup from whichever thread makes it; destroyed at exit.
  static const LookupTable table = buildLookupTable();
  auto found = table.find(name);
  return found == table.end() ? nullptr : &found->second;
}

}  // namespace bindings
}  // namespace titanium

extern "C" JNIEXPORT void JNICALL
Java_com_velmora_ti_datacapture_core_TiModuleBootstrap_nativeBootstrap(
    JNIEnv* /*env*/, jobject /*classOrObject*/) {
  titanium::KrollBindings::addExternalBinding(
      com::velmora::ti::datacapture::core::kModuleId,
      &titanium::bindings::bootstrapBinding);
  titanium::KrollBindings::addExternalLookup(
      &titanium::bindings::TiModuleBindings::lookupGeneratedInit);
}

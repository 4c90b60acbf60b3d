#include "bootstrap/TiModuleBindings.h"

#include <unordered_map>

#include "bootstrap/BootstrapBinding.h"
#include "module/VelmoraTitaniumDataCaptureCoreModule.h"
#include "shared/ModuleNames.h"
#include "ui/TitaniumDataCaptureViewProxy.h"

namespace titanium {
namespace bindings {

namespace {

namespace core = com::velmora::ti::datacapture::core;
using core::VelmoraTitaniumDataCaptureCoreModule;
using core::velmoratitaniumdatacapturecore::TitaniumDataCaptureViewProxy;

// Constant data: filled at compile time, never changed or freed.
BindEntry moduleBinding = {core::kModuleBindingName,
                           &VelmoraTitaniumDataCaptureCoreModule::bindProxy,
                           &VelmoraTitaniumDataCaptureCoreModule::dispose};

BindEntry viewBinding = {core::kViewBindingName, &TitaniumDataCaptureViewProxy::bindProxy,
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

BindEntry bootstrapBinding = {core::kModuleId, &TiModule_bindBootstrap,
                              &TiModule_disposeBindings};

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

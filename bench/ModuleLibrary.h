// The module's library as ti-bench reaches it. ti-bench is not linked against
// it: Java loads it from disk during the start-up, as on a device, so that the
// load is really timed. What the floors need from it (the module class's Java
// class and template, the binding lookup) is then found among its exports.
#pragma once

#include <jni.h>
#include <v8.h>

#include "titanium/KrollBindings.h"

namespace bench {

struct ModuleLibrary {
  // VelmoraTitaniumDataCaptureCoreModule::javaClass
  jclass* javaClass = nullptr;
  // VelmoraTitaniumDataCaptureCoreModule::getProxyTemplate(v8::Isolate*)
  v8::Local<v8::FunctionTemplate> (*getProxyTemplate)(v8::Isolate*) = nullptr;
  // TiModuleBindings::lookupGeneratedInit
  titanium::bindings::LookupFunction lookupGeneratedInit = nullptr;
};

// Once Java has loaded the library: finds its exports. False, with the
// reason on stderr, when the library is not loaded or lacks one of them.
bool findModuleLibrary();

const ModuleLibrary& moduleLibrary();

}  // namespace bench

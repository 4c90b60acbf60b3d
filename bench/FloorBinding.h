// The floor of the bootstrap binding: a binding registered with the runtime
// as the module's is, whose bind function puts a bootstrap script (as an
// external string over static text) and a getBinding function on the exports,
// whose getBinding binds the floor's module class (FloorCallbacks.h's
// floorBindModule) through a one-entry FNV-1a table and caches its exports
// in a cache object without prototype, and whose dispose walks that cache as
// the module's dispose walks its own. Its script makes the bootstrap
// script's three runtime calls, and its bootstrap function does what the
// module's does, on the floor's module object.
#pragma once

#include <v8.h>

namespace bench {

// The floor's binding names, and the name its module object is published as.
inline constexpr char kFloorBootstrapId[] = "ti-bench.floor";
inline constexpr char kFloorModuleBindingName[] = "ti-bench.floor.FloorModule";
inline constexpr char kFloorModuleName[] = "FloorModule";

// Registers the floor's bootstrap binding with the runtime (once per process).
void registerFloorBinding();

// Releases what the floor binding keeps; the runtime's dispose of the binding
// does the same.
void disposeFloorBinding(v8::Isolate* isolate);

}  // namespace bench

// The process-wide registry of binding records, as the runtime reads it.
#pragma once

#include "titanium/KrollBindings.h"

namespace titanium {
namespace host {
namespace internal {

// The record for `name`: registered records first, then each lookup in
// registration order; null when nobody knows the name.
bindings::BindEntry* findBinding(const char* name);

}  // namespace internal
}  // namespace host
}  // namespace titanium

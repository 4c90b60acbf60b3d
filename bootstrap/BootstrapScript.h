// The module's bootstrap script: JavaScript the runtime evaluates with `kroll`
// and `exports` defined. It exports `bootstrap(moduleBinding)`, which fetches
// the module object through getBinding and gives it the lazy property
// TitaniumDataCaptureView and the factory createTitaniumDataCaptureView.
#pragma once

#include <cstddef>

namespace titanium {
namespace bindings {

// ASCII only, lines end with a line feed, NUL-terminated; the NUL is not part
// of the text.
extern const char bootstrapScript[];
// Byte length of the text, without the NUL.
extern const std::size_t bootstrapScriptLength;

}  // namespace bindings
}  // namespace titanium

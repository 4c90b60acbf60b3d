// ti-host --version: what this ti-host would run with, found as a run finds
// it: the module, its library (version and build id, which match the kept
// unstripped copy under symbols/), V8, and the JVM with how it was found.
#pragma once

#include <cstdio>

namespace tihost {

// Prints the lines to `out`; a piece that cannot be found is told on stderr
// as at a run, and the status is then 2.
int printVersion(std::FILE* out);

}  // namespace tihost

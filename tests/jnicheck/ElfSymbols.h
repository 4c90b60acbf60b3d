// ti-jnicheck: names the library's functions from its ELF symbol table (local
// symbols included), for the one line that tells of a leak.
#pragma once

#include <cstdint>
#include <string>

namespace tijnicheck {

// The function of the library that holds `address`, demangled and without
// its parameters and the namespaces every name of the library has
// ("VelmoraTitaniumDataCaptureCoreModule::defaults"); a sentence with the
// address when there is none. Read from the file at each call.
std::string functionName(uintptr_t address);

}  // namespace tijnicheck

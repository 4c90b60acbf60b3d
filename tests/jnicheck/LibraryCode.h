// ti-jnicheck: where the module library's code lies in memory. The library
// is known by its file name, libcom.velmora.ti.datacapture.core.so, so that
// the fuzzer's instrumented copy and the leak probe count too.
#pragma once

#include <atomic>
#include <cstdint>

namespace tijnicheck {

struct CodeRange {
  uintptr_t begin;
  uintptr_t end;
  uintptr_t bias;
  const char* path;  // the loader's, for as long as the object is loaded
};

// Looks again when an object has been loaded since the last look.
void refreshRanges();

// The range of the library's code that holds `pc`, or null.
const CodeRange* libraryRangeOf(uintptr_t pc);

extern std::atomic<int> rangeCount;

// True once the library is known to be loaded. A JNI call made before the
// agent has seen it load looks again (refreshRanges), so that a reference
// the library makes before any of its native methods is bound (a library
// loaded with dlopen and called from C++) is still counted.
inline bool libraryLoaded() {
  if (rangeCount.load(std::memory_order_relaxed) != 0) return true;
  refreshRanges();
  return rangeCount.load(std::memory_order_relaxed) != 0;
}

}  // namespace tijnicheck

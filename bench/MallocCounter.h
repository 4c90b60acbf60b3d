// Counts the heap allocations made on the calling thread between start() and
// stop(). The counting malloc family is defined in this executable, so every
// shared library of the process (V8, the JVM, the runtime, the module) comes
// through it; allocations of other threads (JIT compilers, GC workers) are
// not counted.
#pragma once

#include <cstdint>

namespace bench {

struct AllocationCount {
  std::uint64_t calls = 0;  // malloc, calloc, realloc, memalign and friends
  std::uint64_t bytes = 0;
};

class MallocCounter {
 public:
  static void start();
  static AllocationCount stop();
  // Leave out what runs in between, e.g. the event loop's housekeeping;
  // resume() counts again only if pause() stopped a count.
  static void pause();
  static void resume();
};

}  // namespace bench

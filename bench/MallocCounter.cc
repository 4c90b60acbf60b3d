// The counting malloc family. It forwards to glibc's own entry points
// (__libc_malloc and friends), so the allocator underneath is unchanged and
// memory freed by any library matches the allocator that made it.
#include "MallocCounter.h"

#include <cerrno>
#include <cstddef>

extern "C" {
// Threads count for themselves: while a thread has counting on, the allocating functions below
// pass the requested size to note() before they forward the request. start() clears the totals and
// stop() returns them, with pause() and resume() leaving out a stretch in between. free() forwards
// without touching the totals, so they are memory asked for, not memory still held.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);
void __libc_free(void* pointer);
}

namespace {

// Initial-exec TLS of the executable: reading it never allocates, which a
// counter living inside malloc requires.
__attribute__((tls_model("initial-exec"))) thread_local bool counting = false;
// Holds one level only: a second pause() before resume() would save false here, and counting would
// then stay off.
__attribute__((tls_model("initial-exec"))) thread_local bool countingBeforePause = false;
__attribute__((tls_model("initial-exec"))) thread_local std::uint64_t calls = 0;
__attribute__((tls_model("initial-exec"))) thread_local std::uint64_t bytes = 0;

inline void note(size_t size) {
  if (counting) {
    ++calls;
    bytes += size;
  }
}

}  // namespace

namespace bench {

void MallocCounter::start() {
  calls = 0;
  bytes = 0;
  counting = true;
}

AllocationCount MallocCounter::stop() {
  // The totals keep their values until the next start() clears them.
  counting = false;
  return AllocationCount{calls, bytes};
}

void MallocCounter::pause() {
  countingBeforePause = counting;
  counting = false;
}

void MallocCounter::resume() { counting = countingBeforePause; }

}  // namespace bench

extern "C" {

__attribute__((visibility("default"))) void* malloc(size_t size) {
  note(size);
  return __libc_malloc(size);
}

__attribute__((visibility("default"))) void* calloc(size_t count, size_t size) {
  note(count * size);
  return __libc_calloc(count, size);
}

__attribute__((visibility("default"))) void* realloc(void* pointer, size_t size) {
  // The whole new size is noted, not the growth: taking a block from 100 to 150 bytes adds one
  // call and 150 bytes.
  note(size);
  return __libc_realloc(pointer, size);
}

__attribute__((visibility("default"))) void free(void* pointer) {
  __libc_free(pointer);
}

__attribute__((visibility("default"))) void* memalign(size_t alignment,
                                                      size_t size) {
  note(size);
  return __libc_memalign(alignment, size);
}

__attribute__((visibility("default"))) void* aligned_alloc(size_t alignment,
                                                           size_t size) {
  note(size);
  return __libc_memalign(alignment, size);
}

__attribute__((visibility("default"))) int posix_memalign(void** out,
                                                          size_t alignment,
                                                          size_t size) {
  // A power of two shares no bit with itself minus one: 16 & 15 is 0, while 24 & 23 is 16 and is
  // refused. Refused requests are not counted.
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) {
    return EINVAL;
  }
  note(size);
  void* pointer = __libc_memalign(alignment, size);
  // Failure is told by the return value alone and leaves *out untouched; the request has been
  // counted by then.
  if (pointer == nullptr) return ENOMEM;
  *out = pointer;
  return 0;
}

__attribute__((visibility("default"))) void* valloc(size_t size) {
  note(size);
  return __libc_valloc(size);
}

__attribute__((visibility("default"))) void* pvalloc(size_t size) {
  note(size);
  return __libc_pvalloc(size);
}

}  // extern "C"

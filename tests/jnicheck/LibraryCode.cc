#include "LibraryCode.h"

#include <link.h>

#include <cstring>
#include <iterator>
#include <mutex>

namespace tijnicheck {

std::atomic<int> rangeCount{0};

namespace {

constexpr char kLibraryFileName[] = "libcom.velmora.ti.datacapture.core.so";

std::mutex rangesMutex;
// Written under rangesMutex, entries before the count, and never removed: a
// reader takes the count first and reads that many.
CodeRange ranges[8];
std::atomic<unsigned long long> objectsSeen{~0ULL};

int addLibraryRanges(dl_phdr_info* info, size_t, void*) {
  const char* name = info->dlpi_name != nullptr ? info->dlpi_name : "";
  const char* slash = std::strrchr(name, '/');
  if (std::strcmp(slash != nullptr ? slash + 1 : name, kLibraryFileName) != 0) return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD || (segment.p_flags & PF_X) == 0) continue;
    const uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
    const uintptr_t end = begin + segment.p_memsz;
    const int count = rangeCount.load();
    bool known = false;
    for (int k = 0; k < count; ++k) known = known || ranges[k].begin == begin;
    if (!known && count < static_cast<int>(std::size(ranges))) {
      ranges[count] = CodeRange{begin, end, info->dlpi_addr, info->dlpi_name};
      rangeCount.store(count + 1);
    }
  }
  return 0;
}

int readObjectCount(dl_phdr_info* info, size_t, void* out) {
  *static_cast<unsigned long long*>(out) = info->dlpi_adds;
  return 1;
}

}  // namespace

// At VM init (the test executables that link the library), whenever the JVM
// binds a native method (Java loads the library, then calls nativeBootstrap)
// and at every JNI call that makes a reference for as long as the library is
// not known: what it costs there is one step of dl_iterate_phdr.
void refreshRanges() {
  unsigned long long adds = 0;
  dl_iterate_phdr(readObjectCount, &adds);
  if (adds == objectsSeen.load(std::memory_order_relaxed)) return;
  std::lock_guard<std::mutex> lock(rangesMutex);
  dl_iterate_phdr(addLibraryRanges, nullptr);
  objectsSeen.store(adds);
}

const CodeRange* libraryRangeOf(uintptr_t pc) {
  const int count = rangeCount.load();
  for (int i = 0; i < count; ++i) {
    if (pc >= ranges[i].begin && pc < ranges[i].end) return &ranges[i];
  }
  return nullptr;
}

}  // namespace tijnicheck

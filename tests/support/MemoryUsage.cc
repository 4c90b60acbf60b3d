/*
 * Reads the process's memory from /proc or from the allocator, and picks the figure that suits the
 * build and the environment.
 */
#include "MemoryUsage.h"

#include <malloc.h>

#include <cstdlib>
#include <fstream>
#include <string>

#ifdef TI_TEST_UNDER_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace titanium {
namespace testing {

long residentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // For "VmRSS:    5120 kB", substr(6) drops the label; stol skips the blanks and stops at the
    // unit, giving 5120.
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

long heapKilobytes() {
#ifdef TI_TEST_UNDER_ASAN
  return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
  return static_cast<long>(mallinfo2().uordblks / 1024);
#endif
}

bool residentSetIsMeaningful() {
#ifdef TI_TEST_UNDER_ASAN
  return false;
#else
  const char* emulated = std::getenv("TI_TEST_EMULATED");
  // Unset, empty and "0" mean no emulator; any other value, even "no", means one.
  return emulated == nullptr || *emulated == '\0' || std::string(emulated) == "0";
#endif
}

long heldKilobytes() {
  return residentSetIsMeaningful() ? residentKilobytes() : heapKilobytes();
}

}  // namespace testing
}  // namespace titanium

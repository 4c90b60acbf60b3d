// What a leak test reads of the process's memory.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// AddressSanitizer keeps freed blocks in quarantine: resident memory then
// says little, the allocator's bytes in use say what is held.
#define TI_TEST_UNDER_ASAN 1
#endif
#endif

namespace titanium {
namespace testing {

// The resident set (VmRSS), in kB; -1 when it cannot be read.
long residentKilobytes();

// Native heap in use, in kB: malloc's bytes handed out, or under
// AddressSanitizer the bytes it has allocated and not freed.
long heapKilobytes();

// Whether the resident set tells what the program holds. It does not under
// AddressSanitizer (freed blocks sit in quarantine), nor under a user-mode
// emulator, which never reuses an address range the program unmapped, so
// that every isolate's reservation adds to it (the build sets
// TI_TEST_EMULATED for tests it runs through an emulator).
bool residentSetIsMeaningful();

// What a leak test compares: the resident set where it is meaningful, the
// native heap in use otherwise.
long heldKilobytes();

}  // namespace testing
}  // namespace titanium

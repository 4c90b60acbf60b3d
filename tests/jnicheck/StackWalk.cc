#include "StackWalk.h"

#include <unwind.h>

#include <algorithm>

#include "LibraryCode.h"

namespace tijnicheck {

namespace {

struct Walk {
  int frames = 0;
  WalkResult result;
  // Each frame's return address and the stack pointer it was reached with.
  uintptr_t ip[kRememberedFrames + 2];
  uintptr_t sp[kRememberedFrames + 2];
};

_Unwind_Reason_Code walkStep(_Unwind_Context* context, void* argument) {
  Walk& walk = *static_cast<Walk*>(argument);
  const uintptr_t ip = _Unwind_GetIP(context);
  if (ip == 0) return _URC_END_OF_STACK;
  // The stack pointer in this frame at its call, which is its callee's CFA
  // (ARM's unwinder has no CFA; its stack pointer is the unwound one).
#if defined(__arm__)
  const uintptr_t sp = _Unwind_GetGR(context, 13);
#else
  const uintptr_t sp = _Unwind_GetCFA(context);
#endif
  if (walk.frames < kRememberedFrames + 2) {
    walk.ip[walk.frames] = ip;
    walk.sp[walk.frames] = sp;
  }
  ++walk.frames;
  walk.result.highest = std::max(walk.result.highest, sp);
  // A return address points after the call.
  if (libraryRangeOf(ip - 1) != nullptr) {
    walk.result.inLibrary = true;
    // Constant while the frame runs, and ordered as frames are.
    walk.result.stackAddress = sp;
    walk.result.function = _Unwind_GetRegionStart(context);
    if (walk.result.function == 0) walk.result.function = ip - 1;
  } else if (walk.result.inLibrary) {
    return _URC_END_OF_STACK;  // the run of library frames ended
  }
  // No limit on frames: the runtime's conversions recurse some hundred
  // frames below the library's, and what they make there is the library's.
  // The walk ends at the end of the run, at the stack's end or at code
  // without unwind tables (the JVM's and V8's generated code).
  return _URC_NO_REASON;
}

}  // namespace

WalkResult walkFrom(RememberedWalk& slot, uintptr_t callSite,
                                      uintptr_t frameAddress) {
  Walk walk;
  _Unwind_Backtrace(walkStep, &walk);
  slot.callSite = 0;
  // Frame 0 is this function, 1 the JNI function, then comes its caller.
  int first = 1;
  while (first < walk.frames && first < kRememberedFrames + 2 && walk.ip[first] != callSite) {
    ++first;
  }
  const int count = walk.frames - first;
  if (first >= walk.frames || count > kRememberedFrames || walk.frames > kRememberedFrames + 2) {
    return walk.result;
  }
  for (int i = 0; i < count; ++i) {
    // The return address into frame f was saved by its callee, in the
    // callee's frame: between the callee's stack pointer and its CFA.
    const int f = first + i;
    const uintptr_t low = walk.sp[f - 1];
    const uintptr_t high = walk.sp[f];
    if (low == 0 || high <= low || high - low > kMaxScannedFrame) return walk.result;
    uintptr_t address = 0;
    int matches = 0;
    for (uintptr_t at = low; at + sizeof(uintptr_t) <= high; at += sizeof(uintptr_t)) {
      if (slotValue(at) == walk.ip[f]) {
        address = at;
        ++matches;
      }
    }
    // Only a slot that alone holds the return address is surely the saved one.
    if (matches != 1) return walk.result;
    slot.slotAddress[i] = address;
    slot.returnAddress[i] = walk.ip[f];
  }
  slot.slots = count;
  slot.frameAddress = frameAddress;
  slot.result = walk.result;
  slot.callSite = callSite;
  return walk.result;
}

}  // namespace tijnicheck

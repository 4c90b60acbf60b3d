// ti-jnicheck: finds the module library's frame that a JNI call runs in, by
// walking the stack up from the call (_Unwind_Backtrace), and remembers each
// walk so that the next call from the same place costs a few reads of stack
// slots instead of a walk.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tijnicheck {

// What a stack walk found: the innermost run of library frames, by its
// outermost frame, if any; and the highest stack address the walk reached
// (stacks grow down), which tells that a frame once there has returned.
struct WalkResult {
  bool inLibrary = false;
  uintptr_t stackAddress = 0;
  uintptr_t function = 0;
  uintptr_t highest = 0;
};

// A walk remembered for the JNI call site it began at and the stack address
// it began from, with the return addresses it went through and the stack
// slots that held them. The next call from the same site at the same address
// takes the same result when every slot still holds its return address: each
// slot then lies in a frame that is running now (the first in the calling
// JNI function's own frame, each next one in the frame the one before leads
// to), so the calls between the JNI call and the end of the library run are
// the same functions from the same call sites, and their frames, of fixed
// size, lie where they lay. The slot of each return address is found in the
// frame of the callee that saved it; a walk where one frame holds the address
// in more than one slot is not remembered.
constexpr int kRememberedFrames = 12;
constexpr uintptr_t kMaxScannedFrame = 4096;
struct RememberedWalk {
  uintptr_t callSite = 0;
  uintptr_t frameAddress = 0;
  int slots = 0;
  uintptr_t slotAddress[kRememberedFrames];
  uintptr_t returnAddress[kRememberedFrames];
  WalkResult result;
};

// Remembered walks: sets of kWays, for one call site at one address may lead
// through several chains of calls (a runtime helper the library's members
// all call, say).
constexpr size_t kWalkSets = 32;
constexpr size_t kWays = 8;

// One thread's remembered walks (only its own thread touches them).
struct WalkCache {
  RememberedWalk walks[kWalkSets][kWays];
  unsigned char nextWay[kWalkSets] = {};
};

// The word in the stack slot at `address` (in a frame that is running), as a
// return address.
[[clang::no_sanitize("address")]] inline uintptr_t slotValue(uintptr_t address) {
  uintptr_t value = *reinterpret_cast<const uintptr_t*>(address);
#if defined(__arm__)
  value &= ~static_cast<uintptr_t>(1);  // the Thumb bit
#endif
  return value;
}

// Walks from its caller's caller (the JNI function), and remembers the walk
// in `slot` for `callSite` and `frameAddress` when its slots can be checked.
[[gnu::noinline]] WalkResult walkFrom(RememberedWalk& slot, uintptr_t callSite,
                                      uintptr_t frameAddress);

// The walk for a JNI call made from `callSite` by a JNI function whose frame
// is at `frameAddress`: remembered, or walked now. Inlined into the JNI
// functions (through currentFrame), so that walkFrom's frames are known.
[[gnu::always_inline]] inline WalkResult findWalk(WalkCache& cache, uintptr_t callSite,
                                                  uintptr_t frameAddress) {
  const size_t set = (callSite ^ (frameAddress >> 4)) % kWalkSets;
  for (const RememberedWalk& way : cache.walks[set]) {
    bool same = way.callSite == callSite && way.frameAddress == frameAddress;
    for (int i = 0; same && i < way.slots; ++i) {
      same = slotValue(way.slotAddress[i]) == way.returnAddress[i];
    }
    if (same) return way.result;
  }
  RememberedWalk& way = cache.walks[set][cache.nextWay[set]];
  cache.nextWay[set] = static_cast<unsigned char>((cache.nextWay[set] + 1) % kWays);
  return walkFrom(way, callSite, frameAddress);
}

}  // namespace tijnicheck

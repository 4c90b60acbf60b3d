// ti-jnicheck: the bookkeeping of the library's frames on each thread: which
// entry point's frame made which local reference, when a frame has ended,
// and the judgement of one that ended holding references it made.
#pragma once

#include <jni.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "LibraryCode.h"
#include "StackWalk.h"

namespace tijnicheck {

// A local reference that an entry point's frame made and still holds: what
// made it, and how many local frames the thread had pushed then.
struct HeldReference {
  jobject reference;
  const char* madeBy;
  size_t pushDepth;
};

// One entry point's frame, from its first counted call to its end.
struct EntryFrame {
  uintptr_t stackAddress = 0;
  uintptr_t function = 0;  // the entry point
  unsigned long id = 0;
  std::vector<HeldReference> held;
};

// A PushLocalFrame not popped yet: the frame that pushed it (0 when no
// library frame did) and the level it was pushed at.
struct PushedFrame {
  unsigned long frameId;
  size_t level;
};

// Only its own thread touches a thread's frames.
struct ThreadFrames {
  WalkCache walks;
  // Open frames, innermost last, in levels: a level begins with each JNI call
  // that can run Java and ends with its return.
  std::vector<std::vector<EntryFrame>> levels{1};
  // For each level but the innermost, the stack address of the library frame
  // that made the Java call the next level runs in; 0 when none was seen.
  std::vector<uintptr_t> callers;
  std::vector<PushedFrame> pushed;
  unsigned long lastId = 0;
};

ThreadFrames& threadFrames();
// The calling thread's frames, or null when it has made no counted call.
ThreadFrames* threadFramesIfAny();

void judge(const EntryFrame& frame);
void judgeLevel(std::vector<EntryFrame>& level);
void judgeAll(ThreadFrames& frames);
// The calling thread ends: judges every frame that has returned and drops
// its books.
void dropThreadFrames();
// The failures not yet handed to a checkpoint.
std::vector<std::string> takeReports();

// The frame of the entry point the calling JNI function runs in, or null:
// judges the frames this shows to have ended. Inlined into the JNI functions,
// so that the call site and frame address are theirs.
[[gnu::always_inline]] inline EntryFrame* currentFrame(ThreadFrames& frames) {
  const auto callSite =
      reinterpret_cast<uintptr_t>(__builtin_extract_return_addr(__builtin_return_address(0)));
  const auto frameAddress = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  const WalkResult walk = findWalk(frames.walks, callSite, frameAddress);
  std::vector<EntryFrame>& level = frames.levels.back();
  if (!walk.inLibrary) {
    // The walk went up past where these frames were without meeting the
    // library (every frame below a running one lies deeper than it): they
    // have returned. A walk that stopped early, at code without unwind
    // tables, reaches no such address and ends nothing.
    while (!level.empty() && level.back().stackAddress <= walk.highest) {
      judge(level.back());
      level.pop_back();
    }
    return nullptr;
  }
  // Frames deeper than this call's have returned (stacks grow down), and so
  // has one at the same address that is another function's.
  while (!level.empty() && (level.back().stackAddress < walk.stackAddress ||
                            (level.back().stackAddress == walk.stackAddress &&
                             level.back().function != walk.function))) {
    judge(level.back());
    level.pop_back();
  }
  if (level.empty() || level.back().stackAddress != walk.stackAddress) {
    level.emplace_back();
    level.back().stackAddress = walk.stackAddress;
    level.back().function = walk.function;
    level.back().id = ++frames.lastId;
  }
  return &level.back();
}

// A JNI function made `reference`.
[[gnu::always_inline]] inline void noteMade(jobject reference, const char* madeBy) {
  if (reference == nullptr || !libraryLoaded()) return;
  ThreadFrames& frames = threadFrames();
  if (EntryFrame* frame = currentFrame(frames)) {
    frame->held.push_back({reference, madeBy, frames.pushed.size()});
  }
}

// DeleteLocalRef(reference): it is no open frame's any more, whoever deletes
// it. Needs no walk.
void noteDeleted(jobject reference);

[[gnu::always_inline]] inline void notePushed() {
  if (!libraryLoaded()) return;
  ThreadFrames& frames = threadFrames();
  EntryFrame* frame = currentFrame(frames);
  frames.pushed.push_back({frame != nullptr ? frame->id : 0, frames.levels.size()});
}

// PopLocalFrame released every reference made since the matching push, and
// made `kept` in the frame that pushed it.
void notePopped(jobject kept);

// A JNI call that can run Java: frames entered inside it end with it, and so
// do local frames pushed inside it (the JVM pops a native method's own). The
// library frame that makes it, if any, is found, so that a thread that ends
// inside the call (System.exit) tells the frames still running from those
// that have returned.
class JavaCall {
 public:
  [[gnu::always_inline]] JavaCall() {
    ThreadFrames& frames = threadFrames();
    EntryFrame* caller = libraryLoaded() ? currentFrame(frames) : nullptr;
    fromLibrary_ = caller != nullptr;
    frames.callers.push_back(caller != nullptr ? caller->stackAddress : 0);
    frames.levels.emplace_back();
  }
  ~JavaCall();
  JavaCall(const JavaCall&) = delete;
  JavaCall& operator=(const JavaCall&) = delete;
  bool fromLibrary() const { return fromLibrary_; }

 private:
  bool fromLibrary_;
};

// Global and weak global references made in a library frame (directly or
// by the runtime for it) and not deleted yet, wherever they are deleted:
// what TiJniCheck_libraryGlobalReferences counts.
void noteGlobalMade(jobject reference, bool inLibrary);
void noteGlobalDeleted(jobject reference);
long libraryGlobalCount();

[[gnu::always_inline]] inline bool inLibraryFrame() {
  return libraryLoaded() && currentFrame(threadFrames()) != nullptr;
}

// GetMethodID and GetStaticMethodID calls made in library frames, on any
// thread: what TiJniCheck_libraryMethodLookups counts.
extern std::atomic<long> libraryMethodLookups;

}  // namespace tijnicheck

#include "Frames.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

#include "ElfSymbols.h"
#include "Forever.h"

namespace tijnicheck {

namespace {

std::mutex reportsMutex;
// Not yet handed to a checkpoint.
std::vector<std::string>& reports() { return forever<std::vector<std::string>>(); }

// functionName, once per entry point: a leak in a loop is reported often.
std::string entryName(uintptr_t function) {
  static std::mutex mutex;
  auto& names = forever<std::unordered_map<uintptr_t, std::string>>();
  std::lock_guard<std::mutex> lock(mutex);
  auto known = names.find(function);
  if (known == names.end()) known = names.emplace(function, functionName(function)).first;
  return known->second;
}

}  // namespace

void judge(const EntryFrame& frame) {
  if (frame.held.empty()) return;
  const size_t count = frame.held.size();
  // What made them, each function once, in the order they were made.
  std::string madeBy;
  for (size_t i = 0; i < count; ++i) {
    bool seen = false;
    for (size_t k = 0; k < i; ++k) seen = seen || frame.held[k].madeBy == frame.held[i].madeBy;
    if (seen) continue;
    if (!madeBy.empty()) madeBy += ", ";
    madeBy += frame.held[i].madeBy;
  }
  std::string report = entryName(frame.function) + " returned holding " + std::to_string(count) +
                       (count == 1 ? " local reference" : " local references") +
                       " more than it was given (made by " + madeBy + ")";
  std::fprintf(stderr, "ti-jnicheck: local reference leak: %s\n", report.c_str());
  std::lock_guard<std::mutex> lock(reportsMutex);
  reports().push_back(std::move(report));
}

void judgeLevel(std::vector<EntryFrame>& level) {
  while (!level.empty()) {
    judge(level.back());
    level.pop_back();
  }
}

void judgeAll(ThreadFrames& frames) {
  for (auto& level : frames.levels) judgeLevel(level);
  frames.levels.resize(1);
  frames.callers.clear();
  frames.pushed.clear();
}

std::vector<std::string> takeReports() {
  std::vector<std::string> taken;
  std::lock_guard<std::mutex> lock(reportsMutex);
  taken.swap(reports());
  return taken;
}

namespace {

// Each thread's frames, made at its first counted call and dropped when it
// ends. Kept in `allThreads` too, where a leak check at exit sees them held.
thread_local ThreadFrames* tFrames = nullptr;
std::mutex threadsMutex;
std::vector<ThreadFrames*>& allThreads() { return forever<std::vector<ThreadFrames*>>(); }

}  // namespace

ThreadFrames& threadFrames() {
  if (tFrames == nullptr) {
    tFrames = new ThreadFrames;
    std::lock_guard<std::mutex> lock(threadsMutex);
    allThreads().push_back(tFrames);
  }
  return *tFrames;
}

ThreadFrames* threadFramesIfAny() { return tFrames; }

void dropThreadFrames() {
  if (tFrames == nullptr) return;
  ThreadFrames& frames = *tFrames;
  // A thread that ends inside Java calls (System.exit detaches the thread
  // that calls it, from glibc's exit) is still inside the frames that made
  // them, which hold what they hold for the call and never return; the
  // frames deeper than each of those, and every frame entered inside the
  // innermost call, have returned. A level whose Java call no library frame
  // was seen to make may lie below any of its frames: it is left unjudged.
  for (size_t i = 0; i + 1 < frames.levels.size(); ++i) {
    const uintptr_t caller = frames.callers[i];
    std::vector<EntryFrame>& level = frames.levels[i];
    while (caller != 0 && !level.empty() && level.back().stackAddress < caller) {
      judge(level.back());
      level.pop_back();
    }
  }
  judgeLevel(frames.levels.back());
  {
    std::lock_guard<std::mutex> lock(threadsMutex);
    std::vector<ThreadFrames*>& threads = allThreads();
    threads.erase(std::remove(threads.begin(), threads.end(), tFrames), threads.end());
  }
  delete tFrames;
  tFrames = nullptr;
}

void noteDeleted(jobject reference) {
  if (reference == nullptr || tFrames == nullptr) return;
  for (auto level = tFrames->levels.rbegin(); level != tFrames->levels.rend(); ++level) {
    for (auto frame = level->rbegin(); frame != level->rend(); ++frame) {
      for (auto held = frame->held.rbegin(); held != frame->held.rend(); ++held) {
        if (held->reference == reference) {
          frame->held.erase(std::next(held).base());
          return;
        }
      }
    }
  }
}

// PopLocalFrame released every reference made since the matching push, and
// made `kept` in the frame that pushed it.
void notePopped(jobject kept) {
  if (tFrames == nullptr || tFrames->pushed.empty()) {
    noteMade(kept, "PopLocalFrame");
    return;
  }
  ThreadFrames& frames = *tFrames;
  const PushedFrame popped = frames.pushed.back();
  const size_t depth = frames.pushed.size() - 1;
  frames.pushed.pop_back();
  for (auto& level : frames.levels) {
    for (EntryFrame& frame : level) {
      auto& held = frame.held;
      held.erase(std::remove_if(held.begin(), held.end(),
                                [depth](const HeldReference& h) { return h.pushDepth > depth; }),
                 held.end());
      if (kept != nullptr && popped.frameId != 0 && frame.id == popped.frameId) {
        held.push_back({kept, "PopLocalFrame", depth});
      }
    }
  }
}

JavaCall::~JavaCall() {
  ThreadFrames& frames = threadFrames();
  if (frames.levels.size() > 1) {  // not when a checkpoint inside the call judged all
    judgeLevel(frames.levels.back());
    frames.levels.pop_back();
    frames.callers.pop_back();
    while (!frames.pushed.empty() && frames.pushed.back().level > frames.levels.size()) {
      frames.pushed.pop_back();
    }
  }
}

namespace {

std::mutex globalsMutex;
std::unordered_set<jobject>& libraryGlobals() { return forever<std::unordered_set<jobject>>(); }

}  // namespace

std::atomic<long> libraryMethodLookups{0};

long libraryGlobalCount() {
  std::lock_guard<std::mutex> lock(globalsMutex);
  return static_cast<long>(libraryGlobals().size());
}

void noteGlobalMade(jobject reference, bool inLibrary) {
  if (reference == nullptr || !inLibrary) return;
  std::lock_guard<std::mutex> lock(globalsMutex);
  libraryGlobals().insert(reference);
}

void noteGlobalDeleted(jobject reference) {
  if (reference == nullptr) return;
  std::lock_guard<std::mutex> lock(globalsMutex);
  libraryGlobals().erase(reference);
}

}  // namespace tijnicheck

// ti-jnicheck: a JVMTI agent that fails a test when one of the module
// library's entry points returns holding JNI local references it made and did
// not delete. Every test's JVM loads it next to -Xcheck:jni
// (-agentpath:libti-jnicheck.so): the test executables, the ti-host cases and
// the fuzzer. It does not depend on what the JDK's own checks print, which
// differs from one JDK 17 update to the next.
//
// What it sees. At VM init the agent puts its own JNI function table in front
// of the JVM's (SetJNIFunctionTable, in front of -Xcheck:jni's). The functions
// that make a local reference (FindClass, NewStringUTF, CallObjectMethodA,
// NewObject, NewLocalRef, ExceptionOccurred, GetObjectArrayElement, ...),
// DeleteLocalRef, PushLocalFrame/PopLocalFrame and the global reference
// functions are followed; the others pass straight through.
//
// Whose frame a reference is. A library entry point is entered by code the
// agent never sees (V8 calls the callbacks, the host runtime the bind and
// dispose functions, the JVM nativeBootstrap), so the frame is found from the
// stack when a reference is made: the agent unwinds from the JNI call upward
// (_Unwind_Backtrace) and takes the innermost run of frames whose code lies
// in libcom.velmora.ti.datacapture.core.so (matched by file name, so that the
// fuzzer's instrumented copy and the leak probe count too). The outermost
// frame of that run is the entry point; its stack address and its function
// identify the frame. So a reference the host runtime makes for the library
// (a string conversion, the KrollFunction made for a callback) is the
// library's, as on a device, where it fills the same local reference table;
// one made by Java's natives, by the runtime's own callbacks or by the test
// has no library frame above it and is nobody's. Each reference is then
// followed by its value: DeleteLocalRef takes it off the frame that made it,
// whoever deletes it and without a walk, and PopLocalFrame releases every
// reference made since the matching push (and gives the kept one to the
// frame that pushed).
//
// When a frame ends. A frame has returned when a reference is made in a
// library frame shallower than it, or in another function's frame at its
// stack address; when the Java call that it was entered inside returns (the
// agent brackets every JNI function that can run Java: Call*Method*,
// NewObject*, FindClass, the id lookups that initialise classes, ThrowNew,
// ExceptionDescribe; frames entered from Java, through the runtime and V8,
// nest inside such a call and end with it, and the frame that made the call
// stays open across it); at a checkpoint, where the test says that no library
// frame runs on its thread (TiJniCheck_checkpoint, after every test and every
// fuzz program); when the thread ends, unless it ends inside a Java call
// (System.exit). A reference made with no library frame above it ends
// nothing: the unwinder stops at code without unwind tables (V8's builtins,
// the JVM's stubs), so such a call can lie inside a library frame that
// called into V8. Calls of one entry point back to back from one stack
// address, with nothing made in between outside the library, are one frame
// to the agent: the count it gives is theirs together (a test calling a
// leaking member 300 times in a loop is told of 300 references).
//
// The judgement. A frame that ends holding references it made fails:
//   ti-jnicheck: local reference leak: <entry point> returned holding <N>
//   local reference(s) more than it was given (made by <JNI functions>)
// on stderr, in one line (the tests' output patterns fail on "local reference
// leak"), and the sentence goes to the next checkpoint, which the test
// support turns into a test failure. TiJniCheck_libraryGlobalReferences
// counts the global references made in library frames and not deleted yet.
//
// What it costs: a stack walk of a few frames for a reference made from a
// call site and stack address not seen before, a few reads of stack slots
// for one seen before (RememberedWalk says why that is the same walk),
// nothing for a delete.

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <jni.h>
#include <jvmti.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unwind.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr char kLibraryFileName[] = "libcom.velmora.ti.datacapture.core.so";
// The unwinder stops after this many frames; a library frame is never that
// far from the JNI call it makes.
constexpr int kMaxFrames = 64;

// --- where the library's code is -------------------------------------------------

// Everything the agent keeps lives until the process is gone: Java threads
// still make JNI calls while exit() runs static destructors.
template <typename T>
T& forever() {
  static T* const object = new T;
  return *object;
}

struct CodeRange {
  uintptr_t begin;
  uintptr_t end;
  uintptr_t bias;
  const char* path;  // the loader's, for as long as the object is loaded
};

std::mutex rangesMutex;
// Written under rangesMutex, entries before the count, and never removed: a
// reader takes the count first and reads that many.
CodeRange ranges[8];
std::atomic<int> rangeCount{0};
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

// Looks again when an object has been loaded since the last look: at VM
// init (the test executables that link the library) and whenever the JVM
// binds a native method (Java loads the library, then calls nativeBootstrap,
// before any other code of it can run).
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

// --- naming an entry point (only when one fails) ---------------------------------

// A demangled name without its parameters and without the namespaces every
// name of the library has: "VelmoraTitaniumDataCaptureCoreModule::defaults",
// "titanium::bindings::TiModule_getBinding".
std::string shortName(std::string name) {
  int depth = 0;
  for (size_t i = name.size(); i-- > 0;) {
    if (name[i] == ')') ++depth;
    if (name[i] == '(' && --depth == 0) {
      // "(anonymous namespace)" is no parameter list.
      if (name.compare(i, 21, "(anonymous namespace)") != 0) name.erase(i);
      break;
    }
  }
  for (const char* noise : {"com::velmora::ti::datacapture::core::", "(anonymous namespace)::"}) {
    for (size_t at; (at = name.find(noise)) != std::string::npos;) {
      name.erase(at, std::strlen(noise));
    }
  }
  // A return type before the name ("void titanium::Proxy::inherit<...>").
  if (name.compare(0, 5, "void ") == 0) name.erase(0, 5);
  return name;
}

// The function of the library's symbol table (local symbols included) that
// holds `address`, demangled; the address when there is none.
std::string functionName(uintptr_t address) {
  const CodeRange* range = libraryRangeOf(address);
  char fallback[64];
  std::snprintf(fallback, sizeof fallback, "the library's code at %#lx",
                static_cast<unsigned long>(address));
  if (range == nullptr) return fallback;
  const int fd = open(range->path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fallback;
  struct stat info {};
  void* file = MAP_FAILED;
  if (fstat(fd, &info) == 0) file = mmap(nullptr, info.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (file == MAP_FAILED) return fallback;
  const auto* bytes = static_cast<const unsigned char*>(file);
  const auto* header = static_cast<const ElfW(Ehdr)*>(file);
  const uintptr_t wanted = address - range->bias;
  std::string found;
  if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) == 0 && header->e_shoff != 0) {
    const auto* sections = reinterpret_cast<const ElfW(Shdr)*>(bytes + header->e_shoff);
    for (int pass = 0; pass < 2 && found.empty(); ++pass) {
      const unsigned type = pass == 0 ? SHT_SYMTAB : SHT_DYNSYM;
      for (int s = 0; s < header->e_shnum && found.empty(); ++s) {
        if (sections[s].sh_type != type) continue;
        const auto* symbols = reinterpret_cast<const ElfW(Sym)*>(bytes + sections[s].sh_offset);
        const char* names =
            reinterpret_cast<const char*>(bytes + sections[sections[s].sh_link].sh_offset);
        const size_t n = sections[s].sh_size / sizeof(ElfW(Sym));
        for (size_t i = 0; i < n; ++i) {
          if (ELF32_ST_TYPE(symbols[i].st_info) != STT_FUNC) continue;
          // Thumb functions have the low bit set.
          const uintptr_t start = symbols[i].st_value & ~static_cast<uintptr_t>(1);
          if (wanted >= start && wanted < start + symbols[i].st_size) {
            found = names + symbols[i].st_name;
            break;
          }
        }
      }
    }
  }
  munmap(file, info.st_size);
  if (found.empty()) return fallback;
  int status = 0;
  char* demangled = abi::__cxa_demangle(found.c_str(), nullptr, nullptr, &status);
  if (status == 0 && demangled != nullptr) found = shortName(demangled);
  std::free(demangled);
  return found;
}

// --- the frames of one thread ----------------------------------------------------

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

// What a stack walk found: the innermost library run's outermost frame, if
// any.
struct WalkResult {
  bool inLibrary = false;
  uintptr_t stackAddress = 0;
  uintptr_t function = 0;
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

// Only its own thread touches a thread's frames.
struct ThreadFrames {
  RememberedWalk walks[kWalkSets][kWays];
  unsigned char nextWay[kWalkSets] = {};
  // Open frames, innermost last, in levels: a level begins with each JNI call
  // that can run Java and ends with its return.
  std::vector<std::vector<EntryFrame>> levels{1};
  std::vector<PushedFrame> pushed;
  unsigned long lastId = 0;
};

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
  frames.pushed.clear();
}

// Each thread's frames, made at its first counted call and dropped when it
// ends. Kept in `allThreads` too, where a leak check at exit sees them held.
thread_local ThreadFrames* tFrames = nullptr;
std::mutex threadsMutex;
std::vector<ThreadFrames*>& allThreads() { return forever<std::vector<ThreadFrames*>>(); }

ThreadFrames& threadFrames() {
  if (tFrames == nullptr) {
    tFrames = new ThreadFrames;
    std::lock_guard<std::mutex> lock(threadsMutex);
    allThreads().push_back(tFrames);
  }
  return *tFrames;
}

void dropThreadFrames() {
  if (tFrames == nullptr) return;
  // A thread that ends inside a Java call (System.exit detaches the thread
  // that calls it, from glibc's exit) is still inside its frames.
  if (tFrames->levels.size() == 1) judgeAll(*tFrames);
  {
    std::lock_guard<std::mutex> lock(threadsMutex);
    std::vector<ThreadFrames*>& threads = allThreads();
    threads.erase(std::remove(threads.begin(), threads.end(), tFrames), threads.end());
  }
  delete tFrames;
  tFrames = nullptr;
}

// --- finding the library frame of a call -----------------------------------------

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
  return walk.frames < kMaxFrames ? _URC_NO_REASON : _URC_END_OF_STACK;
}

// The word in the stack slot at `address` (in a frame that is running), as a
// return address.
[[clang::no_sanitize("address")]] uintptr_t slotValue(uintptr_t address) {
  uintptr_t value = *reinterpret_cast<const uintptr_t*>(address);
#if defined(__arm__)
  value &= ~static_cast<uintptr_t>(1);  // the Thumb bit
#endif
  return value;
}

// Walks from here, and remembers the walk for `callSite` and `frameAddress`
// when its slots can be checked.
[[gnu::noinline]] WalkResult walkFrom(RememberedWalk& slot, uintptr_t callSite,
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

// The frame of the entry point the calling JNI function runs in, or null:
// judges the frames this shows to have ended. Inlined into the JNI functions,
// so that the call site and frame address are theirs.
[[gnu::always_inline]] inline EntryFrame* currentFrame(ThreadFrames& frames) {
  const auto callSite =
      reinterpret_cast<uintptr_t>(__builtin_extract_return_addr(__builtin_return_address(0)));
  const auto frameAddress = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  const size_t set = (callSite ^ (frameAddress >> 4)) % kWalkSets;
  const RememberedWalk* found = nullptr;
  for (const RememberedWalk& way : frames.walks[set]) {
    bool same = way.callSite == callSite && way.frameAddress == frameAddress;
    for (int i = 0; same && i < way.slots; ++i) {
      same = slotValue(way.slotAddress[i]) == way.returnAddress[i];
    }
    if (same) {
      found = &way;
      break;
    }
  }
  WalkResult walk;
  if (found != nullptr) {
    walk = found->result;
  } else {
    RememberedWalk& way = frames.walks[set][frames.nextWay[set]];
    frames.nextWay[set] = static_cast<unsigned char>((frames.nextWay[set] + 1) % kWays);
    walk = walkFrom(way, callSite, frameAddress);
  }
  if (!walk.inLibrary) return nullptr;
  std::vector<EntryFrame>& level = frames.levels.back();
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

bool libraryLoaded() { return rangeCount.load(std::memory_order_relaxed) != 0; }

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

[[gnu::always_inline]] inline void notePushed() {
  if (!libraryLoaded()) return;
  ThreadFrames& frames = threadFrames();
  EntryFrame* frame = currentFrame(frames);
  frames.pushed.push_back({frame != nullptr ? frame->id : 0, frames.levels.size()});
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

// A JNI call that can run Java: frames entered inside it end with it, and so
// do local frames pushed inside it (the JVM pops a native method's own).
class JavaCall {
 public:
  JavaCall() { threadFrames().levels.emplace_back(); }
  ~JavaCall() {
    ThreadFrames& frames = threadFrames();
    if (frames.levels.size() > 1) {
      judgeLevel(frames.levels.back());
      frames.levels.pop_back();
      while (!frames.pushed.empty() && frames.pushed.back().level > frames.levels.size()) {
        frames.pushed.pop_back();
      }
    }
  }
  JavaCall(const JavaCall&) = delete;
  JavaCall& operator=(const JavaCall&) = delete;
};

// Global and weak global references made in a library frame (directly or
// by the runtime for it) and not deleted yet, wherever they are deleted:
// what TiJniCheck_libraryGlobalReferences counts.
std::mutex globalsMutex;
std::unordered_set<jobject>& libraryGlobals() { return forever<std::unordered_set<jobject>>(); }

void noteGlobalMade(jobject reference) {
  if (reference == nullptr || !libraryLoaded()) return;
  if (currentFrame(threadFrames()) == nullptr) return;
  std::lock_guard<std::mutex> lock(globalsMutex);
  libraryGlobals().insert(reference);
}

void noteGlobalDeleted(jobject reference) {
  if (reference == nullptr) return;
  std::lock_guard<std::mutex> lock(globalsMutex);
  libraryGlobals().erase(reference);
}

// --- the function table ----------------------------------------------------------

jniNativeInterface* real = nullptr;  // the table in place before ours
jniNativeInterface ours;

template <typename T>
[[gnu::always_inline]] inline T made(T reference, const char* madeBy) {
  noteMade(reference, madeBy);
  return reference;
}

template <typename T>
[[gnu::always_inline]] inline T result(T value, const char* madeBy) {
  if constexpr (std::is_same_v<T, jobject>) {
    return made(value, madeBy);
  } else {
    return value;
  }
}

#define TI_RESULT_TYPES(X) \
  X(Object, jobject)       \
  X(Boolean, jboolean)     \
  X(Byte, jbyte)           \
  X(Char, jchar) X(Short, jshort) X(Int, jint) X(Long, jlong) X(Float, jfloat) X(Double, jdouble)

#define TI_CALLS(Name, Type)                                                                      \
  Type JNICALL Call##Name##MethodV(JNIEnv* env, jobject object, jmethodID method, va_list args) { \
    Type value;                                                                                   \
    {                                                                                             \
      JavaCall call;                                                                              \
      value = real->Call##Name##MethodV(env, object, method, args);                               \
    }                                                                                             \
    return result(value, "Call" #Name "MethodV");                                                 \
  }                                                                                               \
  Type JNICALL Call##Name##MethodA(JNIEnv* env, jobject object, jmethodID method,                 \
                                   const jvalue* args) {                                          \
    Type value;                                                                                   \
    {                                                                                             \
      JavaCall call;                                                                              \
      value = real->Call##Name##MethodA(env, object, method, args);                               \
    }                                                                                             \
    return result(value, "Call" #Name "MethodA");                                                 \
  }                                                                                               \
  Type JNICALL Call##Name##Method(JNIEnv* env, jobject object, jmethodID method, ...) {           \
    va_list args;                                                                                 \
    va_start(args, method);                                                                       \
    Type value = Call##Name##MethodV(env, object, method, args);                                  \
    va_end(args);                                                                                 \
    return value;                                                                                 \
  }                                                                                               \
  Type JNICALL CallNonvirtual##Name##MethodV(JNIEnv* env, jobject object, jclass type,            \
                                             jmethodID method, va_list args) {                    \
    Type value;                                                                                   \
    {                                                                                             \
      JavaCall call;                                                                              \
      value = real->CallNonvirtual##Name##MethodV(env, object, type, method, args);               \
    }                                                                                             \
    return result(value, "CallNonvirtual" #Name "MethodV");                                       \
  }                                                                                               \
  Type JNICALL CallNonvirtual##Name##MethodA(JNIEnv* env, jobject object, jclass type,            \
                                             jmethodID method, const jvalue* args) {              \
    Type value;                                                                                   \
    {                                                                                             \
      JavaCall call;                                                                              \
      value = real->CallNonvirtual##Name##MethodA(env, object, type, method, args);               \
    }                                                                                             \
    return result(value, "CallNonvirtual" #Name "MethodA");                                       \
  }                                                                                               \
  Type JNICALL CallNonvirtual##Name##Method(JNIEnv* env, jobject object, jclass type,             \
                                            jmethodID method, ...) {                              \
    va_list args;                                                                                 \
    va_start(args, method);                                                                       \
    Type value = CallNonvirtual##Name##MethodV(env, object, type, method, args);                  \
    va_end(args);                                                                                 \
    return value;                                                                                 \
  }                                                                                               \
  Type JNICALL CallStatic##Name##MethodV(JNIEnv* env, jclass type, jmethodID method,              \
                                         va_list args) {                                          \
    Type value;                                                                                   \
    {                                                                                             \
      JavaCall call;                                                                              \
      value = real->CallStatic##Name##MethodV(env, type, method, args);                           \
    }                                                                                             \
    return result(value, "CallStatic" #Name "MethodV");                                           \
  }                                                                                               \
  Type JNICALL CallStatic##Name##MethodA(JNIEnv* env, jclass type, jmethodID method,              \
                                         const jvalue* args) {                                    \
    Type value;                                                                                   \
    {                                                                                             \
      JavaCall call;                                                                              \
      value = real->CallStatic##Name##MethodA(env, type, method, args);                           \
    }                                                                                             \
    return result(value, "CallStatic" #Name "MethodA");                                           \
  }                                                                                               \
  Type JNICALL CallStatic##Name##Method(JNIEnv* env, jclass type, jmethodID method, ...) {        \
    va_list args;                                                                                 \
    va_start(args, method);                                                                       \
    Type value = CallStatic##Name##MethodV(env, type, method, args);                              \
    va_end(args);                                                                                 \
    return value;                                                                                 \
  }
TI_RESULT_TYPES(TI_CALLS)
#undef TI_CALLS

void JNICALL CallVoidMethodV(JNIEnv* env, jobject object, jmethodID method, va_list args) {
  JavaCall call;
  real->CallVoidMethodV(env, object, method, args);
}
void JNICALL CallVoidMethodA(JNIEnv* env, jobject object, jmethodID method, const jvalue* args) {
  JavaCall call;
  real->CallVoidMethodA(env, object, method, args);
}
void JNICALL CallVoidMethod(JNIEnv* env, jobject object, jmethodID method, ...) {
  va_list args;
  va_start(args, method);
  CallVoidMethodV(env, object, method, args);
  va_end(args);
}
void JNICALL CallNonvirtualVoidMethodV(JNIEnv* env, jobject object, jclass type, jmethodID method,
                                       va_list args) {
  JavaCall call;
  real->CallNonvirtualVoidMethodV(env, object, type, method, args);
}
void JNICALL CallNonvirtualVoidMethodA(JNIEnv* env, jobject object, jclass type, jmethodID method,
                                       const jvalue* args) {
  JavaCall call;
  real->CallNonvirtualVoidMethodA(env, object, type, method, args);
}
void JNICALL CallNonvirtualVoidMethod(JNIEnv* env, jobject object, jclass type, jmethodID method,
                                      ...) {
  va_list args;
  va_start(args, method);
  CallNonvirtualVoidMethodV(env, object, type, method, args);
  va_end(args);
}
void JNICALL CallStaticVoidMethodV(JNIEnv* env, jclass type, jmethodID method, va_list args) {
  JavaCall call;
  real->CallStaticVoidMethodV(env, type, method, args);
}
void JNICALL CallStaticVoidMethodA(JNIEnv* env, jclass type, jmethodID method, const jvalue* args) {
  JavaCall call;
  real->CallStaticVoidMethodA(env, type, method, args);
}
void JNICALL CallStaticVoidMethod(JNIEnv* env, jclass type, jmethodID method, ...) {
  va_list args;
  va_start(args, method);
  CallStaticVoidMethodV(env, type, method, args);
  va_end(args);
}

jobject JNICALL NewObjectV(JNIEnv* env, jclass type, jmethodID method, va_list args) {
  jobject value;
  {
    JavaCall call;
    value = real->NewObjectV(env, type, method, args);
  }
  return made(value, "NewObjectV");
}
jobject JNICALL NewObjectA(JNIEnv* env, jclass type, jmethodID method, const jvalue* args) {
  jobject value;
  {
    JavaCall call;
    value = real->NewObjectA(env, type, method, args);
  }
  return made(value, "NewObjectA");
}
jobject JNICALL NewObject(JNIEnv* env, jclass type, jmethodID method, ...) {
  va_list args;
  va_start(args, method);
  jobject value = NewObjectV(env, type, method, args);
  va_end(args);
  return value;
}

// Functions that may initialise a class, and so run Java.
jclass JNICALL DefineClass(JNIEnv* env, const char* name, jobject loader, const jbyte* bytes,
                           jsize size) {
  jclass value;
  {
    JavaCall call;
    value = real->DefineClass(env, name, loader, bytes, size);
  }
  return made(value, "DefineClass");
}
jclass JNICALL FindClass(JNIEnv* env, const char* name) {
  jclass value;
  {
    JavaCall call;
    value = real->FindClass(env, name);
  }
  return made(value, "FindClass");
}
jmethodID JNICALL GetMethodID(JNIEnv* env, jclass type, const char* name, const char* sig) {
  JavaCall call;
  return real->GetMethodID(env, type, name, sig);
}
jmethodID JNICALL GetStaticMethodID(JNIEnv* env, jclass type, const char* name, const char* sig) {
  JavaCall call;
  return real->GetStaticMethodID(env, type, name, sig);
}
jfieldID JNICALL GetFieldID(JNIEnv* env, jclass type, const char* name, const char* sig) {
  JavaCall call;
  return real->GetFieldID(env, type, name, sig);
}
jfieldID JNICALL GetStaticFieldID(JNIEnv* env, jclass type, const char* name, const char* sig) {
  JavaCall call;
  return real->GetStaticFieldID(env, type, name, sig);
}
jint JNICALL ThrowNew(JNIEnv* env, jclass type, const char* message) {
  JavaCall call;
  return real->ThrowNew(env, type, message);
}
void JNICALL ExceptionDescribe(JNIEnv* env) {
  JavaCall call;
  real->ExceptionDescribe(env);
}
jobject JNICALL AllocObject(JNIEnv* env, jclass type) {
  jobject value;
  {
    JavaCall call;
    value = real->AllocObject(env, type);
  }
  return made(value, "AllocObject");
}

// Functions that make a local reference and run no Java.
jobject JNICALL ToReflectedMethod(JNIEnv* env, jclass type, jmethodID method, jboolean isStatic) {
  return made(real->ToReflectedMethod(env, type, method, isStatic), "ToReflectedMethod");
}
jclass JNICALL GetSuperclass(JNIEnv* env, jclass type) {
  return made(real->GetSuperclass(env, type), "GetSuperclass");
}
jobject JNICALL ToReflectedField(JNIEnv* env, jclass type, jfieldID field, jboolean isStatic) {
  return made(real->ToReflectedField(env, type, field, isStatic), "ToReflectedField");
}
jthrowable JNICALL ExceptionOccurred(JNIEnv* env) {
  return made(real->ExceptionOccurred(env), "ExceptionOccurred");
}
jobject JNICALL NewLocalRef(JNIEnv* env, jobject object) {
  return made(real->NewLocalRef(env, object), "NewLocalRef");
}
jclass JNICALL GetObjectClass(JNIEnv* env, jobject object) {
  return made(real->GetObjectClass(env, object), "GetObjectClass");
}
jobject JNICALL GetObjectField(JNIEnv* env, jobject object, jfieldID field) {
  return made(real->GetObjectField(env, object, field), "GetObjectField");
}
jobject JNICALL GetStaticObjectField(JNIEnv* env, jclass type, jfieldID field) {
  return made(real->GetStaticObjectField(env, type, field), "GetStaticObjectField");
}
jstring JNICALL NewString(JNIEnv* env, const jchar* chars, jsize length) {
  return made(real->NewString(env, chars, length), "NewString");
}
jstring JNICALL NewStringUTF(JNIEnv* env, const char* chars) {
  return made(real->NewStringUTF(env, chars), "NewStringUTF");
}
jobjectArray JNICALL NewObjectArray(JNIEnv* env, jsize length, jclass type, jobject initial) {
  return made(real->NewObjectArray(env, length, type, initial), "NewObjectArray");
}
jobject JNICALL GetObjectArrayElement(JNIEnv* env, jobjectArray array, jsize index) {
  return made(real->GetObjectArrayElement(env, array, index), "GetObjectArrayElement");
}
#define TI_NEW_ARRAY(Name, Type)                                           \
  Type JNICALL New##Name##Array(JNIEnv* env, jsize length) {               \
    return made(real->New##Name##Array(env, length), "New" #Name "Array"); \
  }
TI_NEW_ARRAY(Boolean, jbooleanArray)
TI_NEW_ARRAY(Byte, jbyteArray)
TI_NEW_ARRAY(Char, jcharArray)
TI_NEW_ARRAY(Short, jshortArray)
TI_NEW_ARRAY(Int, jintArray)
TI_NEW_ARRAY(Long, jlongArray)
TI_NEW_ARRAY(Float, jfloatArray)
TI_NEW_ARRAY(Double, jdoubleArray)
#undef TI_NEW_ARRAY
jobject JNICALL NewDirectByteBuffer(JNIEnv* env, void* address, jlong capacity) {
  return made(real->NewDirectByteBuffer(env, address, capacity), "NewDirectByteBuffer");
}
jobject JNICALL GetModule(JNIEnv* env, jclass type) {
  return made(real->GetModule(env, type), "GetModule");
}

jobject JNICALL NewGlobalRef(JNIEnv* env, jobject object) {
  jobject global = real->NewGlobalRef(env, object);
  noteGlobalMade(global);
  return global;
}
void JNICALL DeleteGlobalRef(JNIEnv* env, jobject global) {
  real->DeleteGlobalRef(env, global);
  noteGlobalDeleted(global);
}
jweak JNICALL NewWeakGlobalRef(JNIEnv* env, jobject object) {
  jweak weak = real->NewWeakGlobalRef(env, object);
  noteGlobalMade(weak);
  return weak;
}
void JNICALL DeleteWeakGlobalRef(JNIEnv* env, jweak weak) {
  real->DeleteWeakGlobalRef(env, weak);
  noteGlobalDeleted(weak);
}

void JNICALL DeleteLocalRef(JNIEnv* env, jobject object) {
  real->DeleteLocalRef(env, object);
  noteDeleted(object);
}
jint JNICALL PushLocalFrame(JNIEnv* env, jint capacity) {
  const jint status = real->PushLocalFrame(env, capacity);
  if (status == JNI_OK) notePushed();
  return status;
}
jobject JNICALL PopLocalFrame(JNIEnv* env, jobject kept) {
  jobject value = real->PopLocalFrame(env, kept);
  notePopped(value);
  return value;
}

void installTable() {
  ours = *real;
#define TI_INSTALL_CALLS(Name, Type)                                  \
  ours.Call##Name##Method = Call##Name##Method;                       \
  ours.Call##Name##MethodV = Call##Name##MethodV;                     \
  ours.Call##Name##MethodA = Call##Name##MethodA;                     \
  ours.CallNonvirtual##Name##Method = CallNonvirtual##Name##Method;   \
  ours.CallNonvirtual##Name##MethodV = CallNonvirtual##Name##MethodV; \
  ours.CallNonvirtual##Name##MethodA = CallNonvirtual##Name##MethodA; \
  ours.CallStatic##Name##Method = CallStatic##Name##Method;           \
  ours.CallStatic##Name##MethodV = CallStatic##Name##MethodV;         \
  ours.CallStatic##Name##MethodA = CallStatic##Name##MethodA;
  TI_RESULT_TYPES(TI_INSTALL_CALLS)
  TI_INSTALL_CALLS(Void, void)
#undef TI_INSTALL_CALLS
#define TI_INSTALL(name) ours.name = name;
  TI_INSTALL(NewObject)
  TI_INSTALL(NewObjectV)
  TI_INSTALL(NewObjectA)
  TI_INSTALL(DefineClass)
  TI_INSTALL(FindClass)
  TI_INSTALL(GetMethodID)
  TI_INSTALL(GetStaticMethodID)
  TI_INSTALL(GetFieldID)
  TI_INSTALL(GetStaticFieldID)
  TI_INSTALL(ThrowNew)
  TI_INSTALL(ExceptionDescribe)
  TI_INSTALL(AllocObject)
  TI_INSTALL(ToReflectedMethod)
  TI_INSTALL(GetSuperclass)
  TI_INSTALL(ToReflectedField)
  TI_INSTALL(ExceptionOccurred)
  TI_INSTALL(NewLocalRef)
  TI_INSTALL(GetObjectClass)
  TI_INSTALL(GetObjectField)
  TI_INSTALL(GetStaticObjectField)
  TI_INSTALL(NewString)
  TI_INSTALL(NewStringUTF)
  TI_INSTALL(NewObjectArray)
  TI_INSTALL(GetObjectArrayElement)
  TI_INSTALL(NewBooleanArray)
  TI_INSTALL(NewByteArray)
  TI_INSTALL(NewCharArray)
  TI_INSTALL(NewShortArray)
  TI_INSTALL(NewIntArray)
  TI_INSTALL(NewLongArray)
  TI_INSTALL(NewFloatArray)
  TI_INSTALL(NewDoubleArray)
  TI_INSTALL(NewDirectByteBuffer)
  TI_INSTALL(GetModule)
  TI_INSTALL(NewGlobalRef)
  TI_INSTALL(DeleteGlobalRef)
  TI_INSTALL(NewWeakGlobalRef)
  TI_INSTALL(DeleteWeakGlobalRef)
  TI_INSTALL(DeleteLocalRef)
  TI_INSTALL(PushLocalFrame)
  TI_INSTALL(PopLocalFrame)
#undef TI_INSTALL
}

// --- JVMTI -----------------------------------------------------------------------

void fail(const char* what, jvmtiError error) {
  std::fprintf(stderr, "ti-jnicheck: %s failed (JVMTI error %d)\n", what, error);
  std::exit(70);
}

void JNICALL onVmInit(jvmtiEnv* jvmti, JNIEnv*, jthread) {
  jvmtiError error = jvmti->GetJNIFunctionTable(&real);
  if (error != JVMTI_ERROR_NONE) fail("GetJNIFunctionTable", error);
  installTable();
  error = jvmti->SetJNIFunctionTable(&ours);
  if (error != JVMTI_ERROR_NONE) fail("SetJNIFunctionTable", error);
  refreshRanges();
}

void JNICALL onNativeMethodBind(jvmtiEnv*, JNIEnv*, jthread, jmethodID, void*, void**) {
  refreshRanges();
}

void JNICALL onThreadEnd(jvmtiEnv*, JNIEnv*, jthread) { dropThreadFrames(); }

}  // namespace

// No library frame runs on the calling thread now: judges its open frames,
// then hands every failure found since the last checkpoint (on any thread) to
// `each`. Yields their number.
extern "C" [[gnu::visibility("default")]] int TiJniCheck_checkpoint(void (*each)(const char* report,
                                                                                 void* context),
                                                                    void* context) {
  judgeAll(threadFrames());
  std::vector<std::string> taken;
  {
    std::lock_guard<std::mutex> lock(reportsMutex);
    taken.swap(reports());
  }
  for (const std::string& report : taken) each(report.c_str(), context);
  return static_cast<int>(taken.size());
}

// How many global and weak global references made in library frames are not
// deleted yet.
extern "C" [[gnu::visibility("default")]] long TiJniCheck_libraryGlobalReferences() {
  std::lock_guard<std::mutex> lock(globalsMutex);
  return static_cast<long>(libraryGlobals().size());
}

extern "C" JNIEXPORT jint JNICALL Agent_OnLoad(JavaVM* vm, char* /*options*/, void*) {
  jvmtiEnv* jvmti = nullptr;
  if (vm->GetEnv(reinterpret_cast<void**>(&jvmti), JVMTI_VERSION_1_2) != JNI_OK) {
    std::fprintf(stderr, "ti-jnicheck: no JVMTI environment\n");
    return JNI_ERR;
  }
  jvmtiCapabilities capabilities{};
  capabilities.can_generate_native_method_bind_events = 1;
  jvmtiError error = jvmti->AddCapabilities(&capabilities);
  if (error != JVMTI_ERROR_NONE) fail("AddCapabilities", error);
  jvmtiEventCallbacks callbacks{};
  callbacks.VMInit = onVmInit;
  callbacks.ThreadEnd = onThreadEnd;
  callbacks.NativeMethodBind = onNativeMethodBind;
  error = jvmti->SetEventCallbacks(&callbacks, sizeof callbacks);
  if (error != JVMTI_ERROR_NONE) fail("SetEventCallbacks", error);
  for (jvmtiEvent event :
       {JVMTI_EVENT_VM_INIT, JVMTI_EVENT_THREAD_END, JVMTI_EVENT_NATIVE_METHOD_BIND}) {
    error = jvmti->SetEventNotificationMode(JVMTI_ENABLE, event, nullptr);
    if (error != JVMTI_ERROR_NONE) fail("SetEventNotificationMode", error);
  }
  return JNI_OK;
}

// Soak: a million bridged calls that mix every member with every failure
// path, then a thousand disposes and rebinds across restarted Runtimes. What
// must stay flat: the process's resident memory and its native heap in use,
// the global references the runtime layer holds and V8's global handles.
//
// TI_SOAK_PERCENT scales both parts (100 by default; the sanitizer build runs
// a tenth). The Java heap is fixed and touched up front (JAVA_TOOL_OPTIONS in
// CMakeLists.txt), so that it cannot pass for growth of ours.

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <cstdlib>
#include <string>

#include "MemoryUsage.h"
#include "ModuleFacts.h"
#include "RuntimeTest.h"
#include "titanium/JNIUtil.h"

namespace titanium {
namespace testing {
namespace {

long percent() {
  const char* text = std::getenv("TI_SOAK_PERCENT");
  const long value = text != nullptr ? std::strtol(text, nullptr, 10) : 100;
  return value > 0 ? value : 100;
}

struct Usage {
  long rssKb;
  long heapKb;
  long globalReferences;
  long globalHandleBytes;
  long jsHeapKb;
};

// A round: every member as an app calls it, then the failure paths (too few
// arguments, an invalid zoom level, a callback that is no function, a
// receiver without a native proxy, one that reaches the module through its
// prototype chain, a Symbol). The Java module throws, returns null and calls
// back as its letters say.
constexpr int kFailurePaths = 6;
// Of the failure paths, the two receivers reach Java.
constexpr int kFailurePathsReachingJava = 2;
constexpr int kCallsPerRound = static_cast<int>(std::size(kMembers)) + kFailurePaths;
constexpr int kJavaCallsPerRound =
    static_cast<int>(std::size(kMembers)) + kFailurePathsReachingJava;

// `(rounds) => calls made`, in JavaScript.
std::string roundsFunction() {
  // The members that take a text and a callback get these in turn.
  static const char* const kTextArguments[] = {
      "'{\"round\":' + i + '}', cb", "'{\"x\":1}', cb", "'{}', null", "'torch', cb",
      "null, null", "'{}', undefined", "'{}', cb"};
  std::string members;
  size_t text = 0;
  for (const Member& member : kMembers) {
    std::string arguments;
    if (member.takes == Takes::kTextAndCallback) {
      arguments = kTextArguments[text++ % std::size(kTextArguments)];
    } else if (member.takes == Takes::kNumber) {
      arguments = "i % 7";
    }
    members += "    attempt(() => " + member.use(arguments, "m") + ");\n";
  }
  return R"JS(
(function (rounds) {
  var m = module, calls = 0, cb = function (a) { return a; };
  var V = m.TitaniumDataCaptureView, plain = {}, child = Object.create(m);
  var sym = Symbol('zoom');
  function attempt(f) {
    try { f(); } catch (e) {
      if (typeof e !== 'string' && !(e instanceof Error)) throw e;
    }
  }
  for (var i = 0; i < rounds; i++) {
)JS" + members +
         R"JS(    attempt(() => m.emitFeedback('{}'));
    attempt(() => m.selectZoomLevel(''));
    attempt(() => m.isTorchAvailable('{}', 5));
    attempt(() => m.defaults.call(plain));
    attempt(() => m.getCurrentCameraState.call(child, '{}', cb));
    attempt(() => m.selectZoomLevel(sym));
    calls += )JS" +
         std::to_string(kCallsPerRound) + R"JS(;
    if (i % 16 === 0) { var v = new V(); v[0] = 'kept'; attempt(() => v[0]); }
  }
  return calls;
})
)JS";
}

class SoakTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    if (HasFatalFailure()) return;
    // A normal answer most of the time; now and then an exception, a null
    // and a call back into JavaScript. (The rebind part sets "a" with each
    // restart.)
    SetJavaLetters("aaaaaaaiaanaac");
  }

  void SetJavaLetters(const char* letters) {
    jclass cls = JavaClass(kModuleJavaClass);
    ASSERT_NE(cls, nullptr);
    jmethodID set = env()->GetStaticMethodID(cls, "setScript", "(Ljava/lang/String;)V");
    ASSERT_NE(set, nullptr);
    jstring text = env()->NewStringUTF(letters);
    env()->CallStaticVoidMethod(cls, set, text);
    env()->DeleteLocalRef(text);
    ASSERT_FALSE(env()->ExceptionCheck());
  }

  long JavaCalls() {
    jclass cls = JavaClass(kModuleJavaClass);
    jmethodID calls = env()->GetStaticMethodID(cls, "calls", "()I");
    const long count = calls != nullptr ? env()->CallStaticIntMethod(cls, calls) : -1;
    EXPECT_FALSE(env()->ExceptionCheck());
    return count;
  }

  // Runs `rounds` rounds; yields the calls made.
  long Rounds(long rounds) {
    v8::HandleScope scope(isolate());
    const std::string source = roundsFunction() + "(" + std::to_string(rounds) + ")";
    const long calls = static_cast<long>(RunJS(source)->NumberValue(context()).FromMaybe(0));
    // What an app's event loop does between scripts: queued callbacks, and
    // the functions Java has let go of.
    runtime().runPendingTasks();
    ClearLogs();
    return calls;
  }

  Usage Measure() {
    CollectGarbage();
    EXPECT_TRUE(ReleaseCallbacks()) << "functions Java let go of were not released";
    CollectGarbage();
    v8::HeapStatistics heap;
    isolate()->GetHeapStatistics(&heap);
    return {residentKilobytes(), heapKilobytes(), host::Stats::globalReferences(),
            static_cast<long>(heap.used_global_handles_size()),
            static_cast<long>(heap.used_heap_size() / 1024)};
  }

  void Report(const char* phase, const Usage& before, const Usage& after) {
    std::printf("%s: RSS %ld -> %ld kB, heap in use %ld -> %ld kB, global references "
                "%ld -> %ld, V8 global handles %ld -> %ld bytes, JS heap %ld -> %ld kB\n",
                phase, before.rssKb, after.rssKb, before.heapKb, after.heapKb,
                before.globalReferences, after.globalReferences, before.globalHandleBytes,
                after.globalHandleBytes, before.jsHeapKb, after.jsHeapKb);
    const std::string p(phase);
    RecordProperty(p + "_rss_kb_before", static_cast<int>(before.rssKb));
    RecordProperty(p + "_rss_kb_after", static_cast<int>(after.rssKb));
    RecordProperty(p + "_heap_kb_before", static_cast<int>(before.heapKb));
    RecordProperty(p + "_heap_kb_after", static_cast<int>(after.heapKb));
    RecordProperty(p + "_global_refs_before", static_cast<int>(before.globalReferences));
    RecordProperty(p + "_global_refs_after", static_cast<int>(after.globalReferences));
  }
};

TEST_F(SoakTest, AMillionBridgedCallsKeepMemoryAndReferencesFlat) {
  const long total = 1000000 * percent() / 100;
  const long chunk = 2000;  // rounds per script
  // Warm-up: compiled code, the JIT's and V8's caches, the method ids.
  long calls = Rounds(total / kCallsPerRound / 10);
  const Usage before = Measure();
  const long javaBefore = JavaCalls();
  long measured = 0;
  while (measured < total && !HasFailure()) {
    const long rounds = std::min(chunk, (total - measured + kCallsPerRound - 1) / kCallsPerRound);
    measured += Rounds(rounds);
  }
  calls += measured;
  const Usage after = Measure();
  Report("calls", before, after);
  RecordProperty("bridged_calls", static_cast<int>(calls));
  std::printf("bridged calls: %ld (%ld measured), Java calls: %ld\n", calls, measured,
              JavaCalls() - javaBefore);

  EXPECT_GE(measured, total);
  // The members, and the two calls whose receiver is no module object.
  EXPECT_EQ(JavaCalls() - javaBefore, measured / kCallsPerRound * kJavaCallsPerRound);
  EXPECT_EQ(after.globalReferences, before.globalReferences);
  EXPECT_EQ(after.globalHandleBytes, before.globalHandleBytes);
  // A leak of a few bytes per call would be megabytes here. Under ASan the
  // run is a tenth as long and the JVM's compilers still allocate after the
  // warm-up, so the bound is looser there.
#ifdef TI_TEST_UNDER_ASAN
  EXPECT_LT(after.heapKb - before.heapKb, 8 * 1024) << "native heap grew";
#else
  EXPECT_LT(after.heapKb - before.heapKb, 2 * 1024) << "native heap grew";
#endif
  EXPECT_LT(after.jsHeapKb - before.jsHeapKb, 1024) << "JS heap grew";
  if (residentSetIsMeaningful()) {
    EXPECT_LT(after.rssKb - before.rssKb, 8 * 1024) << "resident memory grew";
  }
}

TEST_F(SoakTest, AThousandDisposesAndRebindsKeepMemoryAndReferencesFlat) {
  const long rebinds = 1000 * percent() / 100;
  const long perRuntime = 100;

  // One dispose and rebind, then the fresh module and view in use, a failure
  // path included.
  auto rebind = [&] {
    runtime().disposeBindings();
    BindModuleId("binding");
    if (HasFatalFailure()) return;
    v8::HandleScope scope(isolate());
    ASSERT_EQ(Str(RunJS(std::string("var m = binding.getBinding('") + kModuleBindingName +
                        "').VelmoraTitaniumDataCaptureCore;"
                        "var V = binding.getBinding('" + kViewBindingName +
                        "').TitaniumDataCaptureView;"
                        "var v = new V(); v[0] = m.getCurrentCameraState('{}', null);"
                        "var arity; try { m.emitFeedback(); } catch (e) { arity = e; }"
                        "m = V = v = binding = undefined; typeof arity")),
              "string");
  };
  auto restart = [&] {
    RestartRuntime();
    ASSERT_TRUE(BootstrapModule());
    v8::HandleScope scope(isolate());
    SetGlobal("module", RequireModule(kModuleId));
    SetJavaLetters("a");
  };

  for (int i = 0; i < 3; ++i) {  // warm-up
    restart();
    for (int j = 0; j < 10; ++j) rebind();
  }
  const Usage before = Measure();
  long done = 0;
  Usage inRuntimeBefore{}, inRuntimeAfter{};
  while (done < rebinds && !HasFatalFailure()) {
    restart();
    for (long j = 0; j < perRuntime && done < rebinds && !HasFatalFailure(); ++j, ++done) {
      rebind();
      if (j == 9) inRuntimeBefore = Measure();
    }
    inRuntimeAfter = Measure();
    // Within one context only the JS heap may grow (each template built
    // anew keeps its function for the context's life); handles may not.
    EXPECT_EQ(inRuntimeAfter.globalHandleBytes, inRuntimeBefore.globalHandleBytes);
    EXPECT_EQ(inRuntimeAfter.globalReferences, inRuntimeBefore.globalReferences);
  }
  // Measured where `before` was: a fresh Runtime after ten rebinds.
  restart();
  for (int j = 0; j < 10; ++j) rebind();
  const Usage after = Measure();
  Report("rebinds", before, after);
  RecordProperty("rebinds", static_cast<int>(done));
  RecordProperty("js_heap_kb_per_rebind_in_one_context",
                 static_cast<int>((inRuntimeAfter.jsHeapKb - inRuntimeBefore.jsHeapKb) /
                                  (perRuntime - 10)));
  std::printf("rebinds: %ld over %ld Runtimes; JS heap within one context %ld -> %ld kB\n",
              done, (rebinds + perRuntime - 1) / perRuntime, inRuntimeBefore.jsHeapKb,
              inRuntimeAfter.jsHeapKb);

  EXPECT_EQ(done, rebinds);
  EXPECT_EQ(after.globalReferences, before.globalReferences);
  EXPECT_LT(after.heapKb - before.heapKb, 2 * 1024) << "native heap grew";
  if (residentSetIsMeaningful()) {
    EXPECT_LT(after.rssKb - before.rssKb, 8 * 1024) << "resident memory grew";
  }
}

}  // namespace
}  // namespace testing
}  // namespace titanium

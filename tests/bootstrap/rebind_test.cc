// Dispose and rebind, many times over: nothing may accumulate.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "MemoryUsage.h"
#include "ModuleDoubleTest.h"

namespace titanium {
namespace testing {
namespace {

struct Usage {
  long globalReferences;
  size_t globalHandles;
  size_t heapUsed;
};

class RebindTest : public ModuleDoubleTest {
 protected:
  // One full cycle: dispose everything bound, bind the module id again, take
  // the module and a view through the fresh getBinding.
  void Cycle() {
    runtime().disposeBindings();
    BindModuleId("binding");
    if (HasFatalFailure()) return;
    v8::HandleScope scope(isolate());
    ASSERT_EQ(Str(RunJS("var m = binding.getBinding(moduleName).VelmoraTitaniumDataCaptureCore;"
                        "var V = binding.getBinding(viewName).TitaniumDataCaptureView;"
                        "var v = new V(); v[0] = m.defaults();"
                        "typeof m.dataCaptureVersion + typeof v[0]")),
              "stringstring");
  }

  Usage Measure() {
    RunJS("m = V = v = binding = undefined;");
    CollectGarbage();
    v8::HeapStatistics heap;
    isolate()->GetHeapStatistics(&heap);
    return {host::Stats::globalReferences(), heap.used_global_handles_size(),
            heap.used_heap_size()};
  }
};

TEST_F(RebindTest, ADisposeRebindCycleReleasesEveryHandleAndReference) {
  for (int i = 0; i < 20; ++i) Cycle();  // warm-up: caches, compiled code
  const Usage before = Measure();
  for (int i = 0; i < 500; ++i) {
    Cycle();
    if (HasFatalFailure()) return;
  }
  const Usage after = Measure();
  EXPECT_EQ(after.globalReferences, before.globalReferences);
  EXPECT_EQ(after.globalHandles, before.globalHandles);
  EXPECT_EQ(java().modulesCreated(), 521);
  // Within one context the heap still grows by the functions V8 keeps for
  // each template built anew after a dispose; they go with the context
  // (next test).
  RecordProperty("heap_bytes_per_cycle",
                 static_cast<int>((after.heapUsed - std::min(after.heapUsed, before.heapUsed)) / 500));
}

// The full cycle a restart of the app's JavaScript makes: dispose, a new
// isolate and context, bind and use everything again.
TEST_F(RebindTest, RestartingTheRuntimeKeepsMemoryFlat) {
  auto restart = [this] {
    RestartRuntime();
    ASSERT_TRUE(BootstrapModule());
    v8::HandleScope scope(isolate());
    SetGlobal("module", RequireModule(kModuleId));
    ASSERT_EQ(Str(RunJS("var v = module.createTitaniumDataCaptureView({}); v[0] = module.defaults();"
                        "typeof module.dataCaptureVersion + typeof v[0]")),
              "stringstring");
  };
  for (int i = 0; i < 10; ++i) restart();
  const long heldBefore = heldKilobytes();
  const long refsBefore = host::Stats::globalReferences();
  for (int i = 0; i < 150; ++i) {
    restart();
    if (HasFatalFailure()) return;
  }
  const long heldAfter = heldKilobytes();
  EXPECT_EQ(host::Stats::globalReferences(), refsBefore);
  // 150 isolates' worth of templates, modules and views would be far more.
  EXPECT_LT(heldAfter - heldBefore, 16 * 1024)
      << (residentSetIsMeaningful() ? "RSS " : "heap in use ") << heldBefore << " kB -> "
      << heldAfter << " kB";
  RecordProperty("held_kb_before", static_cast<int>(heldBefore));
  RecordProperty("held_kb_after", static_cast<int>(heldAfter));
}

}  // namespace
}  // namespace testing
}  // namespace titanium

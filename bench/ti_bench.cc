// ti-bench: the module's costs against their floors.
//
// Each pair times one call the way an app makes it, from a JavaScript loop,
// through the module's own path (the "bridge") and through its floor, a
// hand-written callback in this binary that does only the unavoidable work of
// the same call (FloorCallbacks.cc); the binding lookup and a rebind are timed
// the same way from C++. Every loop's result is checked, so nothing can be
// optimised away, and heap allocations are counted on this thread
// (MallocCounter.cc). Each pair is one Google Benchmark run whose counters
// are the figures:
//
//   bridge_ns, floor_ns   ns per call, the empty loop's cost subtracted
//   ratio                 bridge / floor
//   bridge_allocs, floor_allocs   heap allocations per call
//   bridge_heap_B, floor_heap_B   native heap bytes per call (where shown)
//   bridge_java_B, floor_java_B   Java heap bytes per call (where shown)
//   empty_loop_ns         the loop alone, per iteration
//
// Groups: start-up and first calls (StartUp.cc, each sample a process of its
// own), the warm calls, strings by size and kind (Strings.cc), and inherit
// and rebind with what they leave behind (Lifecycle.cc).
//
//   ti-bench                 the full run (a few minutes)
//   ti-bench --smoke         a few rounds each, with -Xcheck:jni: for CI
//   ti-bench --xcheck-jni    the full run under -Xcheck:jni
// Any --benchmark_* flag is handed to Google Benchmark (--benchmark_format=json
// or --benchmark_out=<file> for its other reporters) and replaces the
// defaults. Exit status 0 when set-up and every loop's result were right.
#include <benchmark/benchmark.h>
#include <v8.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Bench.h"
#include "FloorBinding.h"
#include "AsyncAnswer.h"
#include "FloorCallbacks.h"
#include "Lifecycle.h"
#include "ModuleLibrary.h"
#include "ModuleFacts.h"
#include "StartUp.h"
#include "Strings.h"
#include "bootstrap/TiModuleBindings.h"
#include "titanium/host/Runtime.h"

namespace bench {
namespace {

using titanium::bindings::BindEntry;
using titanium::testing::kModuleBindingName;
using titanium::testing::kViewBindingName;

// --- direct C++ calls: the binding lookup ----------------------------------------

constexpr int kLookupsPerBlock = 1000;

// The floor of the lookup: the same two-element FNV-1a table, built
// beforehand, with no one-time guard in front of it.
__attribute__((noinline)) BindEntry* lookupByFnvTable(const char* name) {
  static BindEntry module{kModuleBindingName, nullptr, nullptr};
  static BindEntry view{kViewBindingName, nullptr, nullptr};
  static const std::unordered_map<const char*, BindEntry*, titanium::bindings::Hash,
                                  titanium::bindings::Compare>
      table = {{module.name, &module}, {view.name, &view}};
  auto found = table.find(name);
  return found == table.end() ? nullptr : found->second;
}

BindEntry* lookupInModule(const char* name) {
  return moduleLibrary().lookupGeneratedInit(name, 0);
}

void addLookupPair(const std::string& label, const char* bindingName) {
  // The name as a caller has it: its own copy of the text, never the record's.
  static std::vector<std::unique_ptr<std::string>> names;
  names.push_back(std::make_unique<std::string>(bindingName));
  const char* name = names.back()->c_str();

  BindEntry* found = moduleLibrary().lookupGeneratedInit(name, 0);
  if (found == nullptr || std::strcmp(found->name, bindingName) != 0) {
    fail("lookupGeneratedInit(" + label + ") does not find its record");
  }
  if (lookupByFnvTable(name) == nullptr) fail("the lookup floor does not find " + label);

  auto block = [name](BindEntry* (*lookup)(const char*)) {
    return [name, lookup] {
      bool ok = true;
      for (int i = 0; i < kLookupsPerBlock; ++i) {
        const char* key = name;
        benchmark::DoNotOptimize(key);
        BindEntry* entry = lookup(key);
        benchmark::DoNotOptimize(entry);
        ok &= entry != nullptr;
      }
      return ok;
    };
  };
  Pair* pair = addPair("lookupGeneratedInit(" + label + ")", kLookupsPerBlock);
  pair->bridge.run = block(&lookupInModule);
  pair->floor.run = block(&lookupByFnvTable);
}

// --- the warm calls ----------------------------------------------------------------

void registerWarmCalls() {
  v8::Isolate* isolate = world.isolate;
  v8::HandleScope scope(isolate);
  v8::Local<v8::Value> none = v8::Undefined(isolate);
  v8::Local<v8::Value> json64 = world.json64.Get(isolate);
  v8::Local<v8::Value> json1k = world.json1k.Get(isolate);
  // What the benchmark's Java module answers
  // (bench/java/.../VelmoraTitaniumDataCaptureCoreModule.java).
  v8::Local<v8::Value> defaults =
      v8String("{\"camera\":{\"zoom\":1.000,\"torch\":false},\"feedback\":{\"beep\":true}}");
  v8::Local<v8::Value> version = v8String("7.1.0");

  addLoopPair("getViewPointForFramePoint(json 64 ASCII, callback)",
              "m.getViewPointForFramePoint(a, cb)", "m.floor_getViewPointForFramePoint(a, cb)",
              Fold::kLength, json64, json64);
  addLoopPair("getViewPointForFramePoint(json 1 KiB non-BMP, callback)",
              "m.getViewPointForFramePoint(a, cb)", "m.floor_getViewPointForFramePoint(a, cb)",
              Fold::kLength, json1k, json1k);
  Pair* nullCallbackPair = addLoopPair(
      "getViewPointForFramePoint(json 64 ASCII, null)", "m.getViewPointForFramePoint(a, null)",
      "m.floor_getViewPointForFramePoint_nullCallback(a, null)", Fold::kLength, json64, json64);
  nullCallbackPair->step.run = makeLoop(
      "getViewPointForFramePoint(json 64 ASCII, null) floor in a handle scope",
      "m.floor_scoped_getViewPointForFramePoint_nullCallback(a, null)", Fold::kLength, json64,
      json64);
  addLoopPair("emitFeedback(json 64 ASCII, callback)", "m.emitFeedback(a, cb)",
              "m.floor_emitFeedback(a, cb)", Fold::kUndefined, json64, none);
  addLoopPair("isTorchAvailable(json 64 ASCII, callback)", "m.isTorchAvailable(a, cb)",
              "m.floor_isTorchAvailable(a, cb)", Fold::kTrue, json64, v8::True(isolate));
  // The bridge's handle scope is part of its behaviour; the floor in such a
  // scope shows what it costs alone.
  Pair* defaultsPair = addLoopPair("defaults()", "m.defaults()", "m.floor_defaults()",
                                   Fold::kLength, none, defaults);
  defaultsPair->step.run =
      makeLoop("defaults() floor in a handle scope", "m.floor_scoped_defaults()", Fold::kLength,
               none, defaults);
  addLoopPair("dataCaptureVersion (getter)", "m.dataCaptureVersion",
              "m.floor_dataCaptureVersion", Fold::kLength, none, version);
  Pair* zoomPair =
      addLoopPair("selectZoomLevel(1.5)", "m.selectZoomLevel(1.5)",
                  "m.floor_selectZoomLevel(1.5)", Fold::kNumber, none, v8::Number::New(isolate, 1.5));
  zoomPair->step.run =
      makeLoop("selectZoomLevel(1.5) floor in a handle scope", "m.floor_scoped_selectZoomLevel(1.5)",
               Fold::kNumber, none, v8::Number::New(isolate, 1.5));
  Pair* getBindingPair =
      addLoopPair("getBinding(cached name)", "b.getBinding(name)", "b.floor_getBinding(name)",
                  Fold::kSame, none, world.bindingExports.Get(isolate));
  getBindingPair->step.run =
      makeLoop("getBinding floor in an escapable handle scope", "b.floor_scoped_getBinding(name)",
               Fold::kSame, none, world.bindingExports.Get(isolate));
  addLookupPair("module class name", kModuleBindingName);
  addLookupPair("view proxy name", kViewBindingName);
  registerAsyncAnswer();
}

void tearDown() {
  releaseShared();
  disposeAsyncAnswer();
  disposeFloors();
  disposeFloorBinding(world.isolate);
  world.module.Reset();
  world.bootstrap.Reset();
  world.bindingExports.Reset();
  world.bindingName.Reset();
  world.json64.Reset();
  world.json1k.Reset();
  world.callback.Reset();
  delete world.runtime;
  world.runtime = nullptr;
  titanium::host::Process::shutdown();
}

// Processes of their own for the start-up figures, beside this one's.
constexpr int kStartUpSamplesInChildren = 20;

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  using namespace bench;
  bool smoke = std::getenv("TI_BENCH_SMOKE") != nullptr;
  bool checkJni = false;
  bool userTiming = false;
  bool userTabular = false;
  int sampleIndex = -1;  // this process is a start-up sample for its parent
  std::vector<char*> args;
  args.push_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") == 0) {
      smoke = true;
    } else if (std::strcmp(argv[i], "--xcheck-jni") == 0) {
      checkJni = true;
    } else if (std::strncmp(argv[i], "--start-up-sample=", 18) == 0) {
      sampleIndex = std::atoi(argv[i] + 18);
    } else {
      if (std::strncmp(argv[i], "--benchmark_min_time", 20) == 0) userTiming = true;
      if (std::strncmp(argv[i], "--benchmark_counters_tabular", 28) == 0) userTabular = true;
      args.push_back(argv[i]);
    }
  }
  if (smoke) checkJni = true;
  world.smoke = smoke;
  // A full run gives each pair two seconds of rounds; the smoke run a few
  // rounds each. The counters are the figures, so they get columns.
  static char smokeTime[] = "--benchmark_min_time=0.005";
  static char fullTime[] = "--benchmark_min_time=2";
  static char tabular[] = "--benchmark_counters_tabular=true";
  if (!userTiming) args.push_back(smoke ? smokeTime : fullTime);
  if (!userTabular) args.push_back(tabular);
  int benchmarkArgc = static_cast<int>(args.size());
  args.push_back(nullptr);

  std::vector<Sample> samples;
  if (sampleIndex < 0 && !smoke) {
    sampleInChildren(kStartUpSamplesInChildren, checkJni, &samples);
  }

  // Everything runs on the JavaScript thread, the counted allocations too.
  int status = 2;
  std::string error;
  const bool ran = titanium::host::JsThread::run(
      [&] {
        Sample own;
        const bool started = startUp(checkJni, sampleIndex < 0 ? 0 : sampleIndex, &own);
        if (started && sampleIndex >= 0) {
          printSample(own);
        } else if (started) {
          samples.push_back(own);
          v8::HandleScope scope(world.isolate);
          registerStartUp(samples);
          registerWarmCalls();
          registerStrings();
          registerLifecycle();
          benchmark::Initialize(&benchmarkArgc, args.data());
          if (benchmark::ReportUnrecognizedArguments(benchmarkArgc, args.data())) return;
          benchmark::RunSpecifiedBenchmarks();
          benchmark::Shutdown();
        }
        if (world.runtime != nullptr) tearDown();
        status = started && failureCount() == 0 ? 0 : 1;
      },
      &error);
  if (!ran) {
    std::fprintf(stderr, "ti-bench: %s\n", error.c_str());
    return 2;
  }
  return status;
}

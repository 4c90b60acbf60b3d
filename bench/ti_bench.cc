// ti-bench: the module's call paths against their floors.
//
// Each pair times one call the way an app makes it, from a JavaScript loop,
// through the module's own path (the "bridge") and through its floor, a
// hand-written callback in this binary that does only the unavoidable work of
// the same call (FloorCallbacks.cc); the binding lookup is timed the same way
// from C++. Every loop's result is checked, so nothing can be optimised away,
// and heap allocations are counted on this thread (MallocCounter.cc). Each
// pair is one Google Benchmark run whose counters are the figures:
//
//   bridge_ns, floor_ns   ns per call, the empty loop's cost subtracted
//   ratio                 bridge / floor
//   bridge_allocs, floor_allocs   heap allocations per call
//   empty_loop_ns         the loop alone, per iteration
//
// The benchmark's own time column is that of one round (every side once).
//
//   ti-bench                 the full run (about half a minute)
//   ti-bench --smoke         a few rounds each, with -Xcheck:jni: for CI
//   ti-bench --xcheck-jni    the full run under -Xcheck:jni
// Any --benchmark_* flag is handed to Google Benchmark (--benchmark_format=json
// or --benchmark_out=<file> for its other reporters) and replaces the
// defaults. Exit status 0 when set-up and every loop's result were right.
#include <benchmark/benchmark.h>
#include <jni.h>
#include <v8.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "FloorCallbacks.h"
#include "MallocCounter.h"
#include "ModuleFacts.h"
#include "bootstrap/TiModuleBindings.h"
#include "titanium/host/Runtime.h"

namespace {

using Clock = std::chrono::steady_clock;
using titanium::bindings::BindEntry;
using titanium::bindings::TiModuleBindings;
using titanium::testing::kModuleBindingName;
using titanium::testing::kViewBindingName;

constexpr char kModuleId[] = "com.velmora.ti.datacapture.core";

constexpr char kJson64[] =
    "{\"point\":{\"x\":1234.250,\"y\":456.750},\"frame\":{\"w\":1920,\"h\":1080}}";
static_assert(sizeof kJson64 - 1 == 64, "the short text is 64 bytes");

// 1024 UTF-16 units of JSON with Latin-1, BMP and non-BMP characters.
std::u16string makeJson1k() {
  const std::u16string piece = u"caf\u00e9 \U0001F600 \u4e2d\u6587 \U0001D11E ok; ";
  std::u16string text = u"{\"text\":\"";
  while (text.size() + piece.size() + 2 <= 1024) text += piece;
  while (text.size() + 2 < 1024) text += u'x';
  text += u"\"}";
  return text;
}

// Set-up failures and wrong loop results; any of them fails the run.
int failures = 0;

void fail(const std::string& what) {
  ++failures;
  std::fprintf(stderr, "ti-bench: %s\n", what.c_str());
}

// --- the shared set-up ---------------------------------------------------------

struct World {
  titanium::host::Runtime* runtime = nullptr;
  v8::Isolate* isolate = nullptr;
  v8::Global<v8::Object> module;
  v8::Global<v8::Object> bootstrap;
  v8::Global<v8::Object> bindingExports;
  v8::Global<v8::String> bindingName;
  v8::Global<v8::String> json64;
  v8::Global<v8::String> json1k;
  v8::Global<v8::Function> callback;
};

World world;

v8::Local<v8::String> v8String(const char* text) {
  return v8::String::NewFromUtf8(world.isolate, text, v8::NewStringType::kInternalized)
      .ToLocalChecked();
}

v8::Local<v8::String> v8String(const std::u16string& text) {
  return v8::String::NewFromTwoByte(world.isolate,
                                    reinterpret_cast<const uint16_t*>(text.data()),
                                    v8::NewStringType::kNormal,
                                    static_cast<int>(text.size()))
      .ToLocalChecked();
}

std::string describeException(v8::TryCatch& tryCatch) {
  if (!tryCatch.HasCaught()) return "no exception";
  v8::String::Utf8Value text(world.isolate, tryCatch.Exception());
  return *text != nullptr ? *text : "(unprintable exception)";
}

// --- interleaved pairs -------------------------------------------------------------
//
// The machine's speed drifts by tens of percent over seconds (a shared
// virtual machine), so the sides of a pair are never timed one after the
// other: they take turns, one block of calls each, in an order that rotates
// every round, and each figure is the median over the rounds. The ratio is
// the median of the per-round ratios, so drift cancels.

struct Side {
  std::function<bool()> run;  // one block of calls; false when a result was wrong
};

struct Pair {
  std::string name;
  int callsPerBlock = 1;
  // The empty loop, when the sides are JavaScript loops: its time is
  // subtracted from theirs.
  std::function<bool()> emptyLoop;
  Side bridge;
  Side floor;
};

std::vector<std::unique_ptr<Pair>> pairs;

double median(std::vector<double> values) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void runPair(benchmark::State& state, Pair* pair) {
  if (!pair->bridge.run || !pair->floor.run) {
    state.SkipWithError("set-up failed");
    return;
  }
  v8::HandleScope scope(world.isolate);
  enum { kEmpty, kBridge, kFloor, kSides };
  const std::function<bool()>* sides[kSides] = {pair->emptyLoop ? &pair->emptyLoop : nullptr,
                                                &pair->bridge.run, &pair->floor.run};
  std::vector<double> samples[kSides];
  std::vector<double> ratios;
  std::uint64_t allocations[kSides] = {};
  double round[kSides] = {};
  std::uint64_t rounds = 0;
  bool ok = true;
  for (auto _ : state) {
    for (int k = 0; k < kSides; ++k) {
      const int s = static_cast<int>((k + rounds) % kSides);
      if (sides[s] == nullptr) continue;
      bench::MallocCounter::start();
      const Clock::time_point start = Clock::now();
      if (!(*sides[s])()) ok = false;
      const Clock::time_point end = Clock::now();
      allocations[s] += bench::MallocCounter::stop().calls;
      round[s] = std::chrono::duration<double, std::nano>(end - start).count() /
                 pair->callsPerBlock;
    }
    const double base = sides[kEmpty] != nullptr ? round[kEmpty] : 0;
    samples[kEmpty].push_back(round[kEmpty]);
    samples[kBridge].push_back(round[kBridge] - base);
    samples[kFloor].push_back(round[kFloor] - base);
    ratios.push_back((round[kBridge] - base) / (round[kFloor] - base));
    ++rounds;
  }
  if (!ok) {
    fail(pair->name + ": a loop's result was wrong");
    state.SkipWithError("a loop's result was wrong");
    return;
  }
  const double calls = static_cast<double>(rounds) * pair->callsPerBlock;
  state.counters["bridge_ns"] = median(samples[kBridge]);
  state.counters["floor_ns"] = median(samples[kFloor]);
  state.counters["ratio"] = median(ratios);
  state.counters["bridge_allocs"] = static_cast<double>(allocations[kBridge]) / calls;
  state.counters["floor_allocs"] = static_cast<double>(allocations[kFloor]) / calls;
  if (sides[kEmpty] != nullptr) state.counters["empty_loop_ns"] = median(samples[kEmpty]);
}

Pair* addPair(const std::string& name, int callsPerBlock) {
  pairs.push_back(std::make_unique<Pair>());
  Pair* pair = pairs.back().get();
  pair->name = name;
  pair->callsPerBlock = callsPerBlock;
  benchmark::RegisterBenchmark(name.c_str(), runPair, pair)->Unit(benchmark::kMicrosecond);
  return pair;
}

// --- JavaScript loops -----------------------------------------------------------

// Calls per block of a JavaScript loop: enough that calling the loop from C++
// vanishes in the per-call figure, few enough that the sides take turns often.
constexpr int kCallsPerLoop = 200;

// How a loop folds a call's result into its checked sum.
enum class Fold { kLength, kUndefined, kTrue, kNumber, kSame };

const char* foldExpression(Fold fold) {
  switch (fold) {
    case Fold::kLength: return "r.length";
    case Fold::kUndefined: return "(r === undefined ? 1 : 0)";
    case Fold::kTrue: return "(r === true ? 1 : 0)";
    case Fold::kNumber: return "r";
    case Fold::kSame: return "(r === expect ? 1 : 0)";
  }
  return "0";
}

// What `a` (the argument) and `expect` (the result every call must give) are.
enum class Value { kNone, kJson64, kJson1k, kDefaults, kVersion, kZoom, kTrue, kExports };

v8::Local<v8::Value> valueOf(Value value) {
  v8::Isolate* isolate = world.isolate;
  switch (value) {
    case Value::kNone: return v8::Undefined(isolate);
    case Value::kJson64: return world.json64.Get(isolate);
    case Value::kJson1k: return world.json1k.Get(isolate);
    // What the benchmark's Java module answers
    // (bench/java/.../VelmoraTitaniumDataCaptureCoreModule.java).
    case Value::kDefaults:
      return v8String("{\"camera\":{\"zoom\":1.000,\"torch\":false},\"feedback\":{\"beep\":true}}");
    case Value::kVersion: return v8String("7.1.0");
    case Value::kZoom: return v8::Number::New(isolate, 1.5);
    case Value::kTrue: return v8::True(isolate);
    case Value::kExports: return world.bindingExports.Get(isolate);
  }
  return v8::Undefined(isolate);
}

struct Loop {
  v8::Global<v8::Function> function;
  double expectedSum = 0;
};

std::vector<std::unique_ptr<Loop>> loops;

// Compiles `(m, b, a, cb, name, expect) => (n) => sum of fold(call)`, binds it
// to the shared values and runs it once as a check (which also warms it up).
// Yields a block of kCallsPerLoop calls, or an empty function on failure.
std::function<bool()> makeLoop(const std::string& name, const std::string& call,
                               Fold fold, Value argument, Value expect) {
  v8::Isolate* isolate = world.isolate;
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::TryCatch tryCatch(isolate);

  const std::string source =
      std::string("(function (m, b, a, cb, name, expect) {\n"
                  "  return function (n) {\n"
                  "    let acc = 0;\n"
                  "    for (let i = 0; i < n; i++) {\n"
                  "      const r = ") + call + ";\n"
      "      acc += " + foldExpression(fold) + ";\n"
      "    }\n"
      "    return acc;\n"
      "  };\n"
      "})";
  v8::Local<v8::Value> factory;
  if (!world.runtime->run(source, "ti-bench " + name).ToLocal(&factory) ||
      !factory->IsFunction()) {
    fail(name + ": the loop does not compile: " + describeException(tryCatch));
    return {};
  }
  v8::Local<v8::Value> arguments[] = {
      world.module.Get(isolate), world.bootstrap.Get(isolate), valueOf(argument),
      world.callback.Get(isolate), world.bindingName.Get(isolate), valueOf(expect)};
  v8::Local<v8::Value> function;
  if (!factory.As<v8::Function>()
           ->Call(context, v8::Undefined(isolate), 6, arguments)
           .ToLocal(&function)) {
    fail(name + ": " + describeException(tryCatch));
    return {};
  }

  auto loop = std::make_unique<Loop>();
  loop->function.Reset(isolate, function.As<v8::Function>());
  v8::Local<v8::Value> expected = valueOf(expect);
  double perCall = 1;
  if (fold == Fold::kLength) perCall = expected.As<v8::String>()->Length();
  if (fold == Fold::kNumber) perCall = expected->NumberValue(context).FromJust();
  loop->expectedSum = perCall * kCallsPerLoop;

  v8::Local<v8::Value> n = v8::Integer::New(isolate, kCallsPerLoop);
  v8::Local<v8::Value> sum;
  bool ran = function.As<v8::Function>()->Call(context, v8::Undefined(isolate), 1, &n)
                 .ToLocal(&sum);
  if (!ran || !sum->IsNumber() || sum.As<v8::Number>()->Value() != loop->expectedSum) {
    fail(name + ": " + call + " summed to " +
         (ran ? std::to_string(sum->NumberValue(context).FromMaybe(NAN))
              : describeException(tryCatch)) +
         ", expected " + std::to_string(loop->expectedSum));
  }
  Loop* raw = loop.get();
  loops.push_back(std::move(loop));

  return [raw] {
    v8::Isolate* isolate = world.isolate;
    v8::HandleScope iteration(isolate);
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::Local<v8::Value> n = v8::Integer::New(isolate, kCallsPerLoop);
    v8::Local<v8::Value> sum;
    const bool ok = raw->function.Get(isolate)
                        ->Call(context, v8::Undefined(isolate), 1, &n)
                        .ToLocal(&sum) &&
                    sum->IsNumber() && sum.As<v8::Number>()->Value() == raw->expectedSum;
    // What an app's event loop does between turns: hand back the callbacks
    // Java has let go of. Timed (it is part of passing callbacks), but its
    // allocations are not the call's.
    bench::MallocCounter::pause();
    world.runtime->runPendingTasks();
    bench::MallocCounter::resume();
    return ok;
  };
}

// The empty loop: the same loop and fold, with the call replaced by the
// expected result.
Value emptyExpect(Fold fold) {
  switch (fold) {
    case Fold::kLength: return Value::kJson64;
    case Fold::kUndefined: return Value::kNone;
    case Fold::kTrue: return Value::kTrue;
    case Fold::kNumber: return Value::kZoom;
    case Fold::kSame: return Value::kExports;
  }
  return Value::kNone;
}

void addLoopPair(const std::string& name, const std::string& bridgeCall,
                 const std::string& floorCall, Fold fold, Value argument, Value expect) {
  Pair* pair = addPair(name, kCallsPerLoop);
  pair->emptyLoop =
      makeLoop(name + " empty loop", "expect", fold, Value::kNone, emptyExpect(fold));
  pair->bridge.run = makeLoop(name + " bridge", bridgeCall, fold, argument, expect);
  pair->floor.run = makeLoop(name + " floor", floorCall, fold, argument, expect);
}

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
  return TiModuleBindings::lookupGeneratedInit(name, 0);
}

void addLookupPair(const std::string& label, const char* bindingName) {
  // The name as a caller has it: its own copy of the text, never the record's.
  static std::vector<std::unique_ptr<std::string>> names;
  names.push_back(std::make_unique<std::string>(bindingName));
  const char* name = names.back()->c_str();

  BindEntry* found = TiModuleBindings::lookupGeneratedInit(name, 0);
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

// --- set-up ------------------------------------------------------------------------

std::vector<std::string> split(const std::string& list, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(separator, start);
    if (end == std::string::npos) end = list.size();
    if (end > start) parts.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool setUp(bool checkJni) {
  titanium::host::ProcessOptions options;
  // The benchmark's own module class comes first, so it shadows the real one.
  options.classPath = split(TI_BENCH_CLASS_PATH, ':');
  options.libraryPath = TI_BENCH_LIBRARY_DIR;
  if (checkJni) options.jvmOptions.push_back("-Xcheck:jni");
  // A JNI call waits at the safepoint of every Java collection; with the
  // parallel collectors' pauses landing at random the spread between
  // repetitions swamps a 10 % difference. One serial collector on a fixed
  // heap makes each collection short and the pauses regular.
  for (const char* option : {"-XX:+UseSerialGC", "-Xms1g", "-Xmx1g", "-Xmn256m"}) {
    options.jvmOptions.push_back(option);
  }
  if (const char* extra = std::getenv("TI_BENCH_JVM_OPTIONS")) {
    for (const std::string& option : split(extra, ' ')) options.jvmOptions.push_back(option);
  }
  std::string error;
  if (!titanium::host::Process::start(options, &error)) {
    std::fprintf(stderr, "ti-bench: cannot start the JVM and V8: %s\n", error.c_str());
    return false;
  }
  world.runtime = new titanium::host::Runtime();
  if (!world.runtime->bootstrapModule(&error)) {
    std::fprintf(stderr, "ti-bench: cannot bootstrap the module: %s\n", error.c_str());
    return false;
  }
  v8::Isolate* isolate = world.isolate = world.runtime->isolate();
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::TryCatch tryCatch(isolate);

  v8::Local<v8::Value> module;
  if (!world.runtime->requireModule(kModuleId).ToLocal(&module) || !module->IsObject()) {
    std::fprintf(stderr, "ti-bench: require of the module failed: %s\n",
                 describeException(tryCatch).c_str());
    return false;
  }
  world.module.Reset(isolate, module.As<v8::Object>());
  v8::Local<v8::Object> bootstrap;
  if (!world.runtime->binding(kModuleId).ToLocal(&bootstrap)) {
    std::fprintf(stderr, "ti-bench: no bootstrap binding: %s\n",
                 describeException(tryCatch).c_str());
    return false;
  }
  world.bootstrap.Reset(isolate, bootstrap);

  // The exports getBinding caches for the module class binding.
  v8::Local<v8::String> bindingName = v8String(kModuleBindingName);
  world.bindingName.Reset(isolate, bindingName);
  v8::Local<v8::Value> getBinding;
  v8::Local<v8::Value> exports;
  v8::Local<v8::Value> nameArgument = bindingName;
  if (!bootstrap->Get(context, v8String("getBinding")).ToLocal(&getBinding) ||
      !getBinding->IsFunction() ||
      !getBinding.As<v8::Function>()->Call(context, bootstrap, 1, &nameArgument)
           .ToLocal(&exports) ||
      !exports->IsObject()) {
    std::fprintf(stderr, "ti-bench: getBinding of the module class failed: %s\n",
                 describeException(tryCatch).c_str());
    return false;
  }
  world.bindingExports.Reset(isolate, exports.As<v8::Object>());

  world.json64.Reset(isolate, v8String(kJson64));
  world.json1k.Reset(isolate, v8String(makeJson1k()));
  v8::Local<v8::Value> callback;
  if (!world.runtime->run("(function callback(result) { return result; })", "ti-bench")
           .ToLocal(&callback)) {
    return false;
  }
  world.callback.Reset(isolate, callback.As<v8::Function>());

  return bench::installFloors(isolate, context, module.As<v8::Object>(), bootstrap,
                              bindingName, exports.As<v8::Object>());
}

void tearDown() {
  loops.clear();
  bench::disposeFloors();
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

void registerAll() {
  addLoopPair("getViewPointForFramePoint(json 64 ASCII, callback)",
              "m.getViewPointForFramePoint(a, cb)", "m.floor_getViewPointForFramePoint(a, cb)",
              Fold::kLength, Value::kJson64, Value::kJson64);
  addLoopPair("getViewPointForFramePoint(json 1 KiB non-BMP, callback)",
              "m.getViewPointForFramePoint(a, cb)", "m.floor_getViewPointForFramePoint(a, cb)",
              Fold::kLength, Value::kJson1k, Value::kJson1k);
  addLoopPair("getViewPointForFramePoint(json 64 ASCII, null)",
              "m.getViewPointForFramePoint(a, null)",
              "m.floor_getViewPointForFramePoint_nullCallback(a, null)", Fold::kLength,
              Value::kJson64, Value::kJson64);
  addLoopPair("emitFeedback(json 64 ASCII, callback)", "m.emitFeedback(a, cb)",
              "m.floor_emitFeedback(a, cb)", Fold::kUndefined, Value::kJson64, Value::kNone);
  addLoopPair("isTorchAvailable(json 64 ASCII, callback)", "m.isTorchAvailable(a, cb)",
              "m.floor_isTorchAvailable(a, cb)", Fold::kTrue, Value::kJson64, Value::kTrue);
  addLoopPair("defaults()", "m.defaults()", "m.floor_defaults()", Fold::kLength, Value::kNone,
              Value::kDefaults);
  addLoopPair("dataCaptureVersion (getter)", "m.dataCaptureVersion",
              "m.floor_dataCaptureVersion", Fold::kLength, Value::kNone, Value::kVersion);
  addLoopPair("selectZoomLevel(1.5)", "m.selectZoomLevel(1.5)", "m.floor_selectZoomLevel(1.5)",
              Fold::kNumber, Value::kNone, Value::kZoom);
  addLoopPair("getBinding(cached name)", "b.getBinding(name)", "b.floor_getBinding(name)",
              Fold::kSame, Value::kNone, Value::kExports);
  addLookupPair("module class name", kModuleBindingName);
  addLookupPair("view proxy name", kViewBindingName);
}

}  // namespace

int main(int argc, char** argv) {
  bool smoke = std::getenv("TI_BENCH_SMOKE") != nullptr;
  bool checkJni = false;
  bool userTiming = false;
  bool userTabular = false;
  std::vector<char*> args;
  args.push_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") == 0) {
      smoke = true;
    } else if (std::strcmp(argv[i], "--xcheck-jni") == 0) {
      checkJni = true;
    } else {
      if (std::strncmp(argv[i], "--benchmark_min_time", 20) == 0) userTiming = true;
      if (std::strncmp(argv[i], "--benchmark_counters_tabular", 28) == 0) userTabular = true;
      args.push_back(argv[i]);
    }
  }
  if (smoke) checkJni = true;
  // A full run gives each pair two seconds of rounds; the smoke run a few
  // rounds each. The counters are the figures, so they get columns.
  static char smokeTime[] = "--benchmark_min_time=0.005";
  static char fullTime[] = "--benchmark_min_time=2";
  static char tabular[] = "--benchmark_counters_tabular=true";
  if (!userTiming) args.push_back(smoke ? smokeTime : fullTime);
  if (!userTabular) args.push_back(tabular);
  int benchmarkArgc = static_cast<int>(args.size());
  args.push_back(nullptr);

  // Everything runs on the JavaScript thread, the counted allocations too.
  int status = 2;
  std::string error;
  const bool ran = titanium::host::JsThread::run(
      [&] {
        if (!setUp(checkJni)) return;
        {
          v8::HandleScope scope(world.isolate);
          registerAll();
          benchmark::Initialize(&benchmarkArgc, args.data());
          if (benchmark::ReportUnrecognizedArguments(benchmarkArgc, args.data())) return;
          benchmark::RunSpecifiedBenchmarks();
          benchmark::Shutdown();
        }
        tearDown();
        status = failures == 0 ? 0 : 1;
      },
      &error);
  if (!ran) {
    std::fprintf(stderr, "ti-bench: %s\n", error.c_str());
    return 2;
  }
  return status;
}

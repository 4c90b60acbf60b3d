// The interleaved pairs, the JavaScript loops they time and the readings of
// memory, as Bench.h describes them.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include "Bench.h"
#include "MallocCounter.h"
#include "MemoryUsage.h"

namespace bench {

// Loops are compiled from JavaScript text by makeLoop(), held by a Pair that addPair() registers,
// and timed by runPair(), which runs a pair's sides in turn within each round and publishes
// medians as counters. The world must hold its runtime, module and callback before a loop is made,
// since makeLoop() reads them and runs the loop once. The closures it returns point into `loops`,
// so releaseShared() may run only after the last benchmark.
World world;

namespace {

using Clock = std::chrono::steady_clock;

int failures = 0;

// Held by pointer because the registered benchmark and addPair()'s callers keep the raw Pair*,
// which must survive the vector's growth.
std::vector<std::unique_ptr<Pair>> pairs;

struct Loop {
  v8::Global<v8::Function> function;
  double expectedSum = 0;
  int calls = 0;
};

// Owns what makeLoop()'s closures point to; a Loop stays at its address when the vector grows.
std::vector<std::unique_ptr<Loop>> loops;

// JavaScript that turns one result `r` into a number for the loop to add up. Every result is thus
// used and checked through the sum; `expect` is the factory's parameter of that name.
const char* foldExpression(Fold fold) {
  switch (fold) {
    case Fold::kLength: return "r.length";
    case Fold::kUndefined: return "(r === undefined ? 1 : 0)";
    case Fold::kTrue: return "(r === true ? 1 : 0)";
    case Fold::kNumber: return "r";
    case Fold::kSame: return "(r === expect ? 1 : 0)";
    case Fold::kFunction: return "(typeof r === 'function' ? 1 : 0)";
  }
  return "0";
}

// One round runs each side once, back to back, so a slow spell of the machine tends to hit all of
// them. Times become medians over the rounds, allocations become means per call.
void runPair(benchmark::State& state, Pair* pair) {
  if (!pair->bridge.run || !pair->floor.run) {
    state.SkipWithError("set-up failed");
    return;
  }
  v8::HandleScope scope(world.isolate);
  enum { kEmpty, kBridge, kFloor, kStep, kSides };
  // A null entry marks a side this pair does not have; the bridge and the floor were checked
  // above.
  const std::function<bool()>* sides[kSides] = {pair->emptyLoop ? &pair->emptyLoop : nullptr,
                                                &pair->bridge.run, &pair->floor.run,
                                                pair->step.run ? &pair->step.run : nullptr};
  const std::function<bool()>* prepares[kSides] = {nullptr, &pair->bridge.prepare,
                                                   &pair->floor.prepare, &pair->step.prepare};
  std::vector<double> samples[kSides];
  std::vector<double> ratios;
  std::vector<double> stepAlone;
  std::vector<double> ratiosBeyondStep;
  std::uint64_t allocations[kSides] = {};
  std::uint64_t bytes[kSides] = {};
  long javaBytes[kSides] = {};
  double round[kSides] = {};
  std::uint64_t rounds = 0;
  bool ok = true;
  for (auto _ : state) {
    for (int k = 0; k < kSides; ++k) {
      // The starting side moves on by one each round, so that no side always runs first or after
      // the same warm-up: round 0 goes 0, 1, 2, 3 and round 1 goes 1, 2, 3, 0.
      const int s = static_cast<int>((k + rounds) % kSides);
      if (sides[s] == nullptr) continue;
      // Preparation comes before the clock and the counters start, so neither its time nor its
      // allocations are charged to the side.
      if (prepares[s] != nullptr && *prepares[s] && !(*prepares[s])()) ok = false;
      // Read outside the malloc count, so that native allocations made by the reading itself stay
      // out of it.
      const long javaBefore = pair->bytes ? javaBytesAllocated() : 0;
      MallocCounter::start();
      const Clock::time_point start = Clock::now();
      if (!(*sides[s])()) ok = false;
      const Clock::time_point end = Clock::now();
      const AllocationCount counted = MallocCounter::stop();
      if (pair->bytes) javaBytes[s] += javaBytesAllocated() - javaBefore;
      allocations[s] += counted.calls;
      bytes[s] += counted.bytes;
      // Nanoseconds per call: a block of 1000 calls that takes 50000 ns gives 50.
      round[s] = std::chrono::duration<double, std::nano>(end - start).count() /
                 pair->callsPerBlock;
    }
    // The loop's own cost, taken off each side. Without an empty loop nothing is taken off and the
    // figures include it.
    const double base = sides[kEmpty] != nullptr ? round[kEmpty] : 0;
    samples[kEmpty].push_back(round[kEmpty]);
    samples[kBridge].push_back(round[kBridge] - base);
    samples[kFloor].push_back(round[kFloor] - base);
    // Divided within the round, with the median taken later, so drift between rounds largely
    // cancels out. With 60 ns for the bridge, 30 for the floor and 10 for the empty loop, the
    // ratio is 50 / 20 = 2.5.
    ratios.push_back((round[kBridge] - base) / (round[kFloor] - base));
    if (sides[kStep] != nullptr) {
      samples[kStep].push_back(round[kStep] - base);
      // Both sides contain the loop's cost, so it cancels here without `base`.
      stepAlone.push_back(round[kStep] - round[kFloor]);
      ratiosBeyondStep.push_back((round[kBridge] - base) / (round[kStep] - base));
    }
    ++rounds;
  }
  // A wrong result does not end the rounds; it is reported once here, and no counters are
  // published.
  if (!ok) {
    fail(pair->name + ": a loop's result was wrong");
    state.SkipWithError("a loop's result was wrong");
    return;
  }
  const double calls = static_cast<double>(rounds) * pair->callsPerBlock;
  state.counters["bridge_ns"] = median(samples[kBridge]);
  state.counters["floor_ns"] = median(samples[kFloor]);
  state.counters["ratio"] = median(ratios);
  // Unlike the times, allocation counts have nothing subtracted for the empty loop.
  state.counters["bridge_allocs"] = static_cast<double>(allocations[kBridge]) / calls;
  state.counters["floor_allocs"] = static_cast<double>(allocations[kFloor]) / calls;
  if (pair->bytes) {
    state.counters["bridge_heap_B"] = static_cast<double>(bytes[kBridge]) / calls;
    state.counters["floor_heap_B"] = static_cast<double>(bytes[kFloor]) / calls;
    state.counters["bridge_java_B"] = static_cast<double>(javaBytes[kBridge]) / calls;
    state.counters["floor_java_B"] = static_cast<double>(javaBytes[kFloor]) / calls;
  }
  if (sides[kStep] != nullptr) {
    state.counters["step_ns"] = median(samples[kStep]);
    state.counters["step_alone_ns"] = median(stepAlone);
    state.counters["ratio_beyond_step"] = median(ratiosBeyondStep);
  }
  for (const auto& figure : pair->extra) state.counters[figure.first] = figure.second;
  if (sides[kEmpty] != nullptr) state.counters["empty_loop_ns"] = median(samples[kEmpty]);
}

// The empty loop's stand-in for a call: what every call gives.
v8::Local<v8::Value> emptyCallExpect(Fold fold, v8::Local<v8::Value> expect) {
  // The empty loop's call is just `expect`, so for kUndefined it must really be undefined or the
  // fold would add 0 per call and miss the expected sum.
  return fold == Fold::kUndefined ? v8::Undefined(world.isolate).As<v8::Value>() : expect;
}

}  // namespace

void fail(const std::string& what) {
  ++failures;
  std::fprintf(stderr, "ti-bench: %s\n", what.c_str());
}

int failureCount() { return failures; }

v8::Local<v8::String> v8String(const char* text) {
  return v8::String::NewFromUtf8(world.isolate, text, v8::NewStringType::kInternalized)
      .ToLocalChecked();
}

v8::Local<v8::String> v8String(const std::u16string& text) {
  return v8::String::NewFromTwoByte(world.isolate,
                                    reinterpret_cast<const uint16_t*>(text.data()),
                                    v8::NewStringType::kNormal, static_cast<int>(text.size()))
      .ToLocalChecked();
}

std::string describeException(v8::TryCatch& tryCatch) {
  if (!tryCatch.HasCaught()) return "no exception";
  v8::String::Utf8Value text(world.isolate, tryCatch.Exception());
  // The text is null when the exception cannot be converted to a string, for example because its
  // toString throws.
  return *text != nullptr ? *text : "(unprintable exception)";
}

// Calls the bootstrap object's JavaScript getBinding with `name`. The result is empty if any step
// fails; an exception it threw is left for the caller's TryCatch.
v8::MaybeLocal<v8::Object> getBinding(v8::Local<v8::Object> bootstrap,
                                      v8::Local<v8::String> name) {
  v8::Isolate* isolate = world.isolate;
  v8::EscapableHandleScope scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Value> function;
  v8::Local<v8::Value> argument = name;
  v8::Local<v8::Value> exports;
  if (!bootstrap->Get(context, v8String("getBinding")).ToLocal(&function) ||
      !function->IsFunction() ||
      !function.As<v8::Function>()->Call(context, bootstrap, 1, &argument).ToLocal(&exports) ||
      !exports->IsObject()) {
    return v8::MaybeLocal<v8::Object>();
  }
  return scope.Escape(exports.As<v8::Object>());
}

double median(std::vector<double> values) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  // For an even count this is the upper of the two middle values: 1, 2, 3, 4 gives 3. `values` is
  // a copy, so the sort leaves the caller's order alone.
  return values[values.size() / 2];
}

// Registers at once, before the sides are set; runPair() reads them only when the benchmark runs,
// so the caller fills in the returned Pair until then.
Pair* addPair(const std::string& name, int callsPerBlock) {
  pairs.push_back(std::make_unique<Pair>());
  Pair* pair = pairs.back().get();
  pair->name = name;
  pair->callsPerBlock = callsPerBlock;
  pair->registered =
      benchmark::RegisterBenchmark(name.c_str(), runPair, pair)->Unit(benchmark::kMicrosecond);
  return pair;
}

// Builds a block of `calls` calls and tries it once. If the source does not compile or the factory
// throws, the returned function is empty, which runPair() takes as a failed set-up for the bridge
// or the floor.
std::function<bool()> makeLoop(const std::string& name, const std::string& call, Fold fold,
                               v8::Local<v8::Value> argument, v8::Local<v8::Value> expect,
                               int calls) {
  v8::Isolate* isolate = world.isolate;
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::TryCatch tryCatch(isolate);

  // The outer function binds the short names that `call` may use, so the timed loop reads them as
  // closure variables instead of looking up globals.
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
      world.module.Get(isolate), world.bootstrap.Get(isolate), argument,
      world.callback.Get(isolate), world.bindingName.Get(isolate), expect};
  v8::Local<v8::Value> function;
  if (!factory.As<v8::Function>()
           ->Call(context, v8::Undefined(isolate), 6, arguments)
           .ToLocal(&function)) {
    fail(name + ": " + describeException(tryCatch));
    return {};
  }

  auto loop = std::make_unique<Loop>();
  loop->function.Reset(isolate, function.As<v8::Function>());
  loop->calls = calls;
  double perCall = 1;
  // kLength needs `expect` to be a string and kNumber a number; the other folds add 1 per matching
  // call. A 64-unit string over 1000 calls must sum to 64000.
  if (fold == Fold::kLength) perCall = expect.As<v8::String>()->Length();
  if (fold == Fold::kNumber) perCall = expect->NumberValue(context).FromJust();
  loop->expectedSum = perCall * calls;

  v8::Local<v8::Value> n = v8::Integer::New(isolate, calls);
  v8::Local<v8::Value> sum;
  bool ran = function.As<v8::Function>()->Call(context, v8::Undefined(isolate), 1, &n)
                 .ToLocal(&sum);
  // Compared exactly, so a kNumber value should add up without rounding: 1.5 over 1000 calls gives
  // exactly 1500, but 0.1 added 1000 times does not give 100.
  if (!ran || !sum->IsNumber() || sum.As<v8::Number>()->Value() != loop->expectedSum) {
    // The failure is recorded but the loop is still returned, so the other pairs go on being set
    // up.
    fail(name + ": " + call + " summed to " +
         (ran ? std::to_string(sum->NumberValue(context).FromMaybe(NAN))
              : describeException(tryCatch)) +
         ", expected " + std::to_string(loop->expectedSum));
  }
  Loop* raw = loop.get();
  loops.push_back(std::move(loop));

  return [raw] {
    v8::Isolate* isolate = world.isolate;
    // Frees the block's handles at its end; otherwise they would pile up in runPair()'s scope over
    // all rounds.
    v8::HandleScope iteration(isolate);
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::Local<v8::Value> n = v8::Integer::New(isolate, raw->calls);
    v8::Local<v8::Value> sum;
    const bool ok = raw->function.Get(isolate)
                        ->Call(context, v8::Undefined(isolate), 1, &n)
                        .ToLocal(&sum) &&
                    sum->IsNumber() && sum.As<v8::Number>()->Value() == raw->expectedSum;
    // What an app's event loop does between turns: hand back the callbacks
    // Java has let go of. Timed (it is part of passing callbacks), but its
    // allocations are not the call's.
    MallocCounter::pause();
    // The empty loop's block runs this too, so the cost of a turn with nothing to do is subtracted
    // with the base.
    world.runtime->runPendingTasks();
    MallocCounter::resume();
    return ok;
  };
}

// All sides share the fold, the call count and the expected sum, so they differ only in the call
// expression.
Pair* addLoopPair(const std::string& name, const std::string& bridgeCall,
                  const std::string& floorCall, Fold fold, v8::Local<v8::Value> argument,
                  v8::Local<v8::Value> expect, int calls) {
  Pair* pair = addPair(name, calls);
  pair->emptyLoop = makeLoop(name + " empty loop", "expect", fold, v8::Undefined(world.isolate),
                             emptyCallExpect(fold, expect), calls);
  pair->bridge.run = makeLoop(name + " bridge", bridgeCall, fold, argument, expect, calls);
  pair->floor.run = makeLoop(name + " floor", floorCall, fold, argument, expect, calls);
  return pair;
}

void addFigures(const std::string& name,
                std::function<std::map<std::string, double>()> measure) {
  // Lives as long as the process, because the registered benchmark captures only the pointer.
  auto* figures = new std::function<std::map<std::string, double>()>(std::move(measure));
  benchmark::RegisterBenchmark(name.c_str(),
                               [figures](benchmark::State& state) {
                                 std::map<std::string, double> counters;
                                 for (auto _ : state) counters = (*figures)();
                                 // An empty map is how `measure` says it has no figures.
                                 if (counters.empty()) {
                                   state.SkipWithError("not measured");
                                   return;
                                 }
                                 for (const auto& counter : counters) {
                                   state.counters[counter.first] = counter.second;
                                 }
                               })
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
}

namespace {

jobject threadBean = nullptr;  // global
jmethodID allocatedBytes = nullptr;

}  // namespace

// A running total for the current thread, so callers use differences. It gives 0 when the bean
// cannot be had or the call throws; a failed lookup is not remembered and is tried again on the
// next call.
long javaBytesAllocated() {
  JNIEnv* env = world.runtime->env();
  if (threadBean == nullptr) {
    // ManagementFactory.getThreadMXBean(), as com.sun.management's bean.
    jclass factory = env->FindClass("java/lang/management/ManagementFactory");
    jmethodID get = factory == nullptr ? nullptr
                                       : env->GetStaticMethodID(
                                             factory, "getThreadMXBean",
                                             "()Ljava/lang/management/ThreadMXBean;");
    jobject local = get == nullptr ? nullptr : env->CallStaticObjectMethod(factory, get);
    // JNI forbids FindClass while an exception is pending, so a failed step above skips it.
    jclass beanClass =
        env->ExceptionCheck() ? nullptr : env->FindClass("com/sun/management/ThreadMXBean");
    allocatedBytes = beanClass == nullptr ? nullptr
                                          : env->GetMethodID(beanClass,
                                                             "getCurrentThreadAllocatedBytes",
                                                             "()J");
    if (!env->ExceptionCheck() && local != nullptr && allocatedBytes != nullptr) {
      // The bean outlives this call in a static, which a local reference could not;
      // releaseShared() deletes it.
      threadBean = env->NewGlobalRef(local);
    }
    env->ExceptionClear();
    env->DeleteLocalRef(local);
    env->DeleteLocalRef(beanClass);
    env->DeleteLocalRef(factory);
    if (threadBean == nullptr) return 0;
  }
  const jlong bytes = env->CallLongMethod(threadBean, allocatedBytes);
  if (env->ExceptionCheck()) {
    env->ExceptionClear();
    return 0;
  }
  return static_cast<long>(bytes);
}

void releaseShared() {
  // Drops the V8 handles, so this has to happen while the isolate is still alive, and likewise the
  // JVM for the bean below.
  loops.clear();
  if (threadBean != nullptr) world.runtime->env()->DeleteGlobalRef(threadBean);
  threadBean = nullptr;
}

Held held() {
  // Asks V8 for a full collection first, so that garbage not yet collected does not count as held.
  world.isolate->LowMemoryNotification();
  v8::HeapStatistics heap;
  world.isolate->GetHeapStatistics(&heap);
  Held now;
  now.v8Heap = static_cast<double>(heap.used_heap_size());
  const struct mallinfo2 malloc = mallinfo2();
  // Bytes in use in the arenas plus those in blocks mapped on their own; large allocations appear
  // only in the second figure.
  now.nativeHeap = static_cast<double>(malloc.uordblks + malloc.hblkhd);
  // Kilobytes to bytes, the unit of the other two: 2048 becomes 2097152.
  now.resident = static_cast<double>(titanium::testing::residentKilobytes()) * 1024;
  return now;
}

}  // namespace bench

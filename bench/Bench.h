// What ti-bench's groups share: the one Runtime with the module required,
// the interleaved pairs (Pairs.cc), the JavaScript loops they time, and the
// figures reported through Google Benchmark.
#pragma once

#include <benchmark/benchmark.h>
#include <jni.h>
#include <v8.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "titanium/host/Runtime.h"

namespace bench {

struct World {
  titanium::host::Runtime* runtime = nullptr;
  v8::Isolate* isolate = nullptr;
  bool smoke = false;  // a few rounds of everything, for CI
  v8::Global<v8::Object> module;
  v8::Global<v8::Object> bootstrap;
  v8::Global<v8::Object> bindingExports;
  v8::Global<v8::String> bindingName;
  v8::Global<v8::String> json64;
  v8::Global<v8::String> json1k;
  v8::Global<v8::Function> callback;
};

extern World world;

// A set-up failure or a wrong loop result; any of them fails the run.
void fail(const std::string& what);
int failureCount();

v8::Local<v8::String> v8String(const char* text);
v8::Local<v8::String> v8String(const std::u16string& text);
std::string describeException(v8::TryCatch& tryCatch);

// What `getBinding(name)` of the bootstrap exports answers, when it is an
// object; empty otherwise.
v8::MaybeLocal<v8::Object> getBinding(v8::Local<v8::Object> bootstrap, v8::Local<v8::String> name);

// --- interleaved pairs ------------------------------------------------------------
//
// The machine's speed drifts by tens of percent over seconds (a shared
// virtual machine), so the sides of a pair are never timed one after the
// other: they take turns, one block of calls each, in an order that rotates
// every round, and each figure is the median over the rounds. The ratio is
// the median of the per-round ratios, so drift cancels.

struct Side {
  std::function<bool()> run;  // one block of calls; false when a result was wrong
  // Run untimed before each block, when set; false when it failed.
  std::function<bool()> prepare;
};

struct Pair {
  std::string name;
  int callsPerBlock = 1;
  // The empty loop, when the sides are JavaScript loops: its time is
  // subtracted from theirs.
  std::function<bool()> emptyLoop;
  Side bridge;
  Side floor;
  // When set: the floor plus a step the bridge's behaviour requires and the
  // floor leaves out (a handle scope, say), so that the step's cost shows
  // alone (step_alone_ns) and the bridge against floor and step together
  // (ratio_beyond_step).
  Side step;
  // Also reported: heap bytes per call (MallocCounter) and Java heap bytes
  // per call (Java's own count for this thread) on each side.
  bool bytes = false;
  // Reported beside the pair's own figures.
  std::map<std::string, double> extra;
  // Google Benchmark's entry, for a fixed count of rounds where a pair's
  // calls keep memory (Iterations).
  benchmark::internal::Benchmark* registered = nullptr;
};

Pair* addPair(const std::string& name, int callsPerBlock);

// --- JavaScript loops ---------------------------------------------------------------

// Calls per block of a JavaScript loop: enough that calling the loop from C++
// vanishes in the per-call figure, few enough that the sides take turns often.
constexpr int kCallsPerLoop = 200;

// How a loop folds a call's result into its checked sum.
enum class Fold { kLength, kUndefined, kTrue, kNumber, kSame, kFunction };

// A block of `calls` calls of `call`, a JavaScript expression over
// m (the module object), b (the bootstrap exports), a (`argument`),
// cb (a callback) and name (the module class binding's name); every call must
// give `expect` as `fold` reads it. Run once as a check (which also warms it
// up); empty on failure.
std::function<bool()> makeLoop(const std::string& name, const std::string& call, Fold fold,
                               v8::Local<v8::Value> argument, v8::Local<v8::Value> expect,
                               int calls = kCallsPerLoop);

// A pair of loops and the empty loop (the same loop and fold with the call
// replaced by the expected result).
Pair* addLoopPair(const std::string& name, const std::string& bridgeCall,
                  const std::string& floorCall, Fold fold, v8::Local<v8::Value> argument,
                  v8::Local<v8::Value> expect, int calls = kCallsPerLoop);

// --- figures that are not pairs ---------------------------------------------------

// A benchmark that runs once and reports `counters` (computed by `measure`
// when Google Benchmark gets to it) as its figures.
void addFigures(const std::string& name,
                std::function<std::map<std::string, double>()> measure);

// Java heap bytes this thread has allocated so far (HotSpot's own count).
long javaBytesAllocated();
// Drops what the loops and the counters above keep, before the Runtime goes.
void releaseShared();

// Median of `values`; NaN for none.
double median(std::vector<double> values);

// Memory this process holds: V8's heap in use (after a full collection),
// the native heap in use, and the resident set, in bytes.
struct Held {
  double v8Heap = 0;
  double nativeHeap = 0;
  double resident = 0;
};
Held held();

}  // namespace bench

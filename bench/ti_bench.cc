// ti-bench: the module's call paths against their floors.
//
// Each pair times one call the way an app makes it, from a JavaScript loop,
// through the module's own path (the "bridge") and through its floor, a
// hand-written callback in this binary that does only the unavoidable work of
// the same call (FloorCallbacks.cc). The empty loop's cost is measured and
// subtracted; every loop's result is checked, so nothing can be optimised
// away. Heap allocations are counted on this thread across the steady-state
// loop (MallocCounter.cc). The JNI calls and string conversions the pairs are
// made of are timed alone as well, the runtime's conversions next to every
// hand-written route (StringRoutes.cc), and the runtime's conversions are
// checked for exactness on awkward UTF-16 sequences.
//
//   ti-bench                 the full run (about a minute)
//   ti-bench --smoke         a few seconds, with -Xcheck:jni: for CI
//   ti-bench --xcheck-jni    the full run under -Xcheck:jni
// Any --benchmark_* flag is handed to Google Benchmark and replaces the
// defaults. Exit status 0 when set-up and every check passed.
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
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "FloorCallbacks.h"
#include "MallocCounter.h"
#include "StringRoutes.h"
#include "bootstrap/TiModuleBindings.h"
#include "module/VelmoraTitaniumDataCaptureCoreModule.h"
#include "titanium/JNIUtil.h"
#include "titanium/Proxy.h"
#include "titanium/TypeConverter.h"
#include "titanium/host/Runtime.h"

namespace {

using Clock = std::chrono::steady_clock;
using Module = com::velmora::ti::datacapture::core::VelmoraTitaniumDataCaptureCoreModule;
using titanium::TypeConverter;
using titanium::bindings::BindEntry;
using titanium::bindings::TiModuleBindings;

constexpr char kModuleId[] = "com.velmora.ti.datacapture.core";
constexpr char kModuleBindingName[] =
    "com.velmora.ti.datacapture.core.VelmoraTitaniumDataCaptureCoreModule";
constexpr char kViewBindingName[] =
    "com.velmora.ti.datacapture.core.ui.TitaniumDataCaptureViewProxy";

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

// --- checks -------------------------------------------------------------------

int checksPassed = 0;
int checksFailed = 0;

void check(bool ok, const std::string& what) {
  if (ok) {
    ++checksPassed;
  } else {
    ++checksFailed;
    std::fprintf(stderr, "ti-bench: check failed: %s\n", what.c_str());
  }
}

// Exactness of the runtime's string conversions is a target, reported in the
// summary; it does not decide the exit status.
int exactPassed = 0;
std::vector<std::string> exactFailures;

// --- the shared set-up ---------------------------------------------------------

struct World {
  titanium::host::Runtime* runtime = nullptr;
  v8::Isolate* isolate = nullptr;
  JNIEnv* env = nullptr;
  v8::Global<v8::Object> module;
  v8::Global<v8::Object> bootstrap;
  v8::Global<v8::Object> bindingExports;
  v8::Global<v8::String> bindingName;
  v8::Global<v8::String> json64;
  v8::Global<v8::String> json1k;
  v8::Global<v8::Function> callback;
  jobject javaModule = nullptr;  // global reference
  jstring javaJson64 = nullptr;  // global reference
  jstring javaJson1k = nullptr;  // global reference
  jmethodID defaultsId = nullptr;
  jmethodID emitFeedbackId = nullptr;
  jmethodID selectZoomLevelId = nullptr;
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

// --- interleaved groups -----------------------------------------------------------
//
// The machine's speed drifts by tens of percent over seconds (a shared
// virtual machine), so sides that are compared are never timed one after the
// other: a group's sides take turns, one block of calls each, in an order
// that rotates every round, and each figure is the median over the rounds. A
// pair's ratio is the median of the per-round ratios, so drift cancels.

struct Side {
  std::string label;
  std::function<bool()> run;  // one block of calls; false when a result was wrong
  double known = NAN;         // the figure known for this machine kind
  // Results of the last run of the group.
  double ns = NAN;
  double allocsPerCall = NAN;
};

struct Group {
  std::string name;
  int callsPerBlock = 1;
  std::vector<Side> sides;
  int baseline = -1;  // a side whose time is taken from the others (empty loop)
  bool pair = false;  // sides 1 and 2 (or 0 and 1 without baseline): bridge, floor
  std::string floorKind;
  double ratio = NAN;
};

std::vector<std::unique_ptr<Group>> groups;

double median(std::vector<double> values) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

int bridgeIndex(const Group& group) { return group.baseline >= 0 ? 1 : 0; }

void runGroup(benchmark::State& state, Group* group) {
  v8::HandleScope scope(world.isolate);
  const size_t n = group->sides.size();
  std::vector<std::vector<double>> samples(n);
  std::vector<double> ratios;
  std::vector<std::uint64_t> allocations(n, 0);
  std::vector<double> round(n);
  std::uint64_t rounds = 0;
  bool ok = true;
  for (auto _ : state) {
    for (size_t k = 0; k < n; ++k) {
      const size_t s = (k + rounds) % n;
      bench::MallocCounter::start();
      const Clock::time_point start = Clock::now();
      if (!group->sides[s].run()) ok = false;
      const Clock::time_point end = Clock::now();
      allocations[s] += bench::MallocCounter::stop().calls;
      round[s] = std::chrono::duration<double, std::nano>(end - start).count() /
                 group->callsPerBlock;
    }
    const double base = group->baseline >= 0 ? round[group->baseline] : 0;
    for (size_t s = 0; s < n; ++s) {
      samples[s].push_back(static_cast<int>(s) == group->baseline ? round[s]
                                                                  : round[s] - base);
    }
    if (group->pair) {
      const int b = bridgeIndex(*group);
      ratios.push_back((round[b] - base) / (round[b + 1] - base));
    }
    ++rounds;
  }
  if (!ok) {
    ++checksFailed;
    state.SkipWithError("a loop's result was wrong");
    return;
  }
  const double calls = static_cast<double>(rounds) * group->callsPerBlock;
  for (size_t s = 0; s < n; ++s) {
    group->sides[s].ns = median(samples[s]);
    group->sides[s].allocsPerCall = static_cast<double>(allocations[s]) / calls;
  }
  if (group->pair) {
    const int b = bridgeIndex(*group);
    group->ratio = median(ratios);
    state.counters["bridge_ns"] = group->sides[b].ns;
    state.counters["floor_ns"] = group->sides[b + 1].ns;
    state.counters["ratio"] = group->ratio;
    state.counters["bridge_allocs"] = group->sides[b].allocsPerCall;
  }
}

Group* addGroup(const std::string& name, int callsPerBlock) {
  groups.push_back(std::make_unique<Group>());
  Group* group = groups.back().get();
  group->name = name;
  group->callsPerBlock = callsPerBlock;
  benchmark::RegisterBenchmark(name.c_str(), runGroup, group)->Unit(benchmark::kMicrosecond);
  return group;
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
enum class Value { kNone, kJson64, kJson1k, kDefaults, kVersion, kZoom, kTrue, kExports, kOne };

v8::Local<v8::Value> valueOf(Value value) {
  v8::Isolate* isolate = world.isolate;
  switch (value) {
    case Value::kNone: return v8::Undefined(isolate);
    case Value::kJson64: return world.json64.Get(isolate);
    case Value::kJson1k: return world.json1k.Get(isolate);
    case Value::kDefaults:
      return v8String("{\"camera\":{\"zoom\":1.000,\"torch\":false},\"feedback\":{\"beep\":true}}");
    case Value::kVersion: return v8String("7.1.0");
    case Value::kZoom: return v8::Number::New(isolate, 1.5);
    case Value::kTrue: return v8::True(isolate);
    case Value::kExports: return world.bindingExports.Get(isolate);
    case Value::kOne: return v8::Integer::New(isolate, 1);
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
    check(false, name + ": the loop does not compile: " + describeException(tryCatch));
    return {};
  }
  v8::Local<v8::Value> arguments[] = {
      world.module.Get(isolate), world.bootstrap.Get(isolate), valueOf(argument),
      world.callback.Get(isolate), world.bindingName.Get(isolate), valueOf(expect)};
  v8::Local<v8::Value> function;
  if (!factory.As<v8::Function>()
           ->Call(context, v8::Undefined(isolate), 6, arguments)
           .ToLocal(&function)) {
    check(false, name + ": " + describeException(tryCatch));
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
  check(ran && sum->IsNumber() && sum.As<v8::Number>()->Value() == loop->expectedSum,
        name + ": " + call + " summed to " +
            (ran ? std::to_string(sum->NumberValue(context).FromMaybe(NAN))
                 : describeException(tryCatch)) +
            ", expected " + std::to_string(loop->expectedSum));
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

Group* addPair(const std::string& name, const std::string& bridgeCall,
               const std::string& floorCall, Fold fold, Value argument, Value expect) {
  Group* group = addGroup(name, kCallsPerLoop);
  group->pair = true;
  group->baseline = 0;
  group->floorKind = "hand-written callback";
  group->sides.push_back(
      Side{"empty loop", makeLoop(name + " empty loop", "expect", fold, Value::kNone,
                                  emptyExpect(fold))});
  group->sides.push_back(Side{"bridge", makeLoop(name + " bridge", bridgeCall, fold,
                                                 argument, expect)});
  group->sides.push_back(Side{"floor", makeLoop(name + " floor", floorCall, fold,
                                                argument, expect)});
  return group;
}

// --- direct C++ calls: the binding lookup ----------------------------------------

constexpr int kLookupsPerBlock = 1000;

// The floor of a lookup among two names: two strcmp.
__attribute__((noinline)) BindEntry* lookupByStrcmp(const char* name) {
  static BindEntry module{kModuleBindingName, nullptr, nullptr};
  static BindEntry view{kViewBindingName, nullptr, nullptr};
  if (std::strcmp(name, module.name) == 0) return &module;
  if (std::strcmp(name, view.name) == 0) return &view;
  return nullptr;
}

// The floor of the table lookup itself: the same two-element FNV-1a table,
// built beforehand, with no one-time guard in front of it.
__attribute__((noinline)) BindEntry* lookupByFnvTable(const char* name) {
  static BindEntry module{kModuleBindingName, nullptr, nullptr};
  static BindEntry view{kViewBindingName, nullptr, nullptr};
  static const std::unordered_map<const char*, BindEntry*, titanium::bindings::Hash,
                                  titanium::bindings::Compare>
      table = {{module.name, &module}, {view.name, &view}};
  auto found = table.find(name);
  return found == table.end() ? nullptr : found->second;
}

// What a std::string-keyed table costs: a std::string made from the name on
// every lookup.
__attribute__((noinline)) BindEntry* lookupByStdString(const char* name) {
  static BindEntry module{kModuleBindingName, nullptr, nullptr};
  static BindEntry view{kViewBindingName, nullptr, nullptr};
  static const std::unordered_map<std::string, BindEntry*> table = {
      {kModuleBindingName, &module}, {kViewBindingName, &view}};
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
  check(found != nullptr && std::strcmp(found->name, bindingName) == 0,
        "lookupGeneratedInit(" + label + ") finds its record");
  check(lookupByStrcmp(name) != nullptr && lookupByStdString(name) != nullptr &&
            lookupByFnvTable(name) != nullptr,
        "the lookup floors find " + label);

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
  Group* group = addGroup("lookupGeneratedInit(" + label + ")", kLookupsPerBlock);
  group->pair = true;
  group->floorKind = "the same FNV-1a table, hand-written";
  group->sides.push_back(Side{"bridge", block(&lookupInModule)});
  group->sides.push_back(Side{"floor", block(&lookupByFnvTable)});
  group->sides.push_back(Side{"2-entry strcmp", block(&lookupByStrcmp)});
  group->sides.push_back(Side{"std::unordered_map<std::string>::find", block(&lookupByStdString)});
}

// --- JNI calls and string conversions alone ---------------------------------------

constexpr int kPartsPerBlock = 200;

template <typename Body>
std::function<bool()> repeat(Body body) {
  return [body] {
    bool ok = true;
    for (int i = 0; i < kPartsPerBlock; ++i) {
      v8::HandleScope iteration(world.isolate);
      ok &= body();
    }
    return ok;
  };
}

void addComponents() {
  JNIEnv* env = world.env;
  Group* group = addGroup("parts: native call and JNI", kPartsPerBlock);
  // A JavaScript loop of 200 calls makes one block, like the pairs'.
  group->sides.push_back(Side{"empty loop",
                              makeLoop("empty call empty loop", "expect", Fold::kNumber,
                                       Value::kNone, Value::kOne)});
  group->baseline = 0;
  group->sides.push_back(Side{"JS -> native callback: internal field, Length, result",
                              makeLoop("empty call", "m.floor_emptyCall()", Fold::kNumber,
                                       Value::kNone, Value::kOne),
                              27});
  group->sides.push_back(Side{"CallObjectMethodA (String) + DeleteLocalRef + ExceptionCheck",
                              repeat([env] {
                                jobject result = env->CallObjectMethodA(
                                    world.javaModule, world.defaultsId, nullptr);
                                const bool threw = env->ExceptionCheck();
                                env->DeleteLocalRef(result);
                                return result != nullptr && !threw;
                              }),
                              145 + 10});
  group->sides.push_back(Side{"CallVoidMethodA + ExceptionCheck", repeat([env] {
                                jvalue args[2];
                                args[0].l = nullptr;
                                args[1].l = nullptr;
                                env->CallVoidMethodA(world.javaModule, world.emitFeedbackId,
                                                     args);
                                return !env->ExceptionCheck();
                              }),
                              49 + 10});
  group->sides.push_back(Side{"CallDoubleMethodA + ExceptionCheck", repeat([env] {
                                jvalue arg;
                                arg.d = 1.5;
                                const jdouble result = env->CallDoubleMethodA(
                                    world.javaModule, world.selectZoomLevelId, &arg);
                                return !env->ExceptionCheck() && result == 1.5;
                              }),
                              113 + 10});
  group->sides.push_back(Side{"ExceptionCheck", repeat([env] {
                                return env->ExceptionCheck() == JNI_FALSE;
                              }),
                              10});
}

void addConversions() {
  v8::Isolate* isolate = world.isolate;
  JNIEnv* env = world.env;
  using ToJava = jstring (*)(v8::Isolate*, JNIEnv*, v8::Local<v8::String>);
  struct ToJavaRoute {
    const char* label;
    double known64;
    ToJava convert;
    bool asciiOnly;
  };
  const ToJavaRoute toJava[] = {
      {"runtime: TypeConverter::jsValueToJavaString", NAN,
       [](v8::Isolate* i, JNIEnv* e, v8::Local<v8::String> s) {
         return TypeConverter::jsValueToJavaString(i, e, s);
       },
       false},
      {"String::Write to stack buffer + NewString", 237, &bench::routes::writeNewString, false},
      {"String::Value + NewString", 320, &bench::routes::valueNewString, false},
      {"WriteOneByte + NewStringUTF (exact for ASCII without NUL only)", 200,
       &bench::routes::oneByteNewStringUtf, true},
      {"fastest exact: NewStringUTF for one-byte ASCII, else Write + NewString", NAN,
       &bench::routes::fastestToJava, false},
  };
  for (const bool ascii : {true, false}) {
    Group* group = addGroup(std::string("string to Java, ") +
                                (ascii ? "64 ASCII" : "1 KiB non-BMP"),
                            kPartsPerBlock);
    for (const ToJavaRoute& route : toJava) {
      if (!ascii && route.asciiOnly) continue;
      ToJava convert = route.convert;
      group->sides.push_back(Side{route.label, repeat([isolate, env, convert, ascii] {
                                    v8::Local<v8::String> s = ascii ? world.json64.Get(isolate)
                                                                    : world.json1k.Get(isolate);
                                    jstring result = convert(isolate, env, s);
                                    env->DeleteLocalRef(result);
                                    return result != nullptr;
                                  }),
                                  ascii ? route.known64 : NAN});
    }
  }

  using ToJs = v8::Local<v8::Value> (*)(v8::Isolate*, JNIEnv*, jstring);
  struct ToJsRoute {
    const char* label;
    double known64;
    ToJs convert;
  };
  const ToJsRoute toJs[] = {
      {"runtime: TypeConverter::javaStringToJsString", NAN,
       [](v8::Isolate* i, JNIEnv* e, jstring s) {
         return TypeConverter::javaStringToJsString(i, e, s);
       }},
      {"GetStringRegion to stack buffer + NewFromTwoByte", 89,
       [](v8::Isolate* i, JNIEnv* e, jstring s) -> v8::Local<v8::Value> {
         return bench::routes::regionTwoByte(i, e, s);
       }},
      {"fastest exact: as above, NewFromOneByte when every unit < 0x100", 76,
       [](v8::Isolate* i, JNIEnv* e, jstring s) -> v8::Local<v8::Value> {
         return bench::routes::regionOneByte(i, e, s);
       }},
  };
  for (const bool ascii : {true, false}) {
    Group* group = addGroup(std::string("string to JS, ") +
                                (ascii ? "64 ASCII" : "1 KiB non-BMP"),
                            kPartsPerBlock);
    for (const ToJsRoute& route : toJs) {
      ToJs convert = route.convert;
      group->sides.push_back(Side{route.label, repeat([isolate, env, convert, ascii] {
                                    return !convert(isolate, env,
                                                    ascii ? world.javaJson64 : world.javaJson1k)
                                                .IsEmpty();
                                  }),
                                  ascii ? route.known64 : NAN});
    }
  }
}

// --- exactness of the runtime's string conversions --------------------------------

std::string describeUnits(const std::u16string& units) {
  std::string out;
  char hex[8];
  for (size_t i = 0; i < units.size() && i < 12; ++i) {
    std::snprintf(hex, sizeof hex, "%04x ", static_cast<unsigned>(units[i]));
    out += hex;
  }
  if (units.size() > 12) out += "... (" + std::to_string(units.size()) + " units)";
  return out;
}

void checkExact(const std::u16string& units) {
  v8::Isolate* isolate = world.isolate;
  JNIEnv* env = world.env;
  v8::HandleScope scope(isolate);
  v8::TryCatch tryCatch(isolate);
  const jsize length = static_cast<jsize>(units.size());

  // JavaScript -> Java
  jstring java = TypeConverter::jsValueToJavaString(isolate, env, v8String(units));
  bool exact = java != nullptr && env->GetStringLength(java) == length;
  if (exact) {
    std::u16string back(units.size(), u'\0');
    env->GetStringRegion(java, 0, length, reinterpret_cast<jchar*>(back.data()));
    exact = back == units;
  }
  if (java != nullptr) env->DeleteLocalRef(java);
  if (exact) {
    ++exactPassed;
  } else {
    exactFailures.push_back("jsValueToJavaString: " + describeUnits(units));
  }

  // Java -> JavaScript
  jstring source = env->NewString(reinterpret_cast<const jchar*>(units.data()), length);
  v8::Local<v8::Value> js = TypeConverter::javaStringToJsString(isolate, env, source);
  env->DeleteLocalRef(source);
  exact = !js.IsEmpty() && js->IsString() && js.As<v8::String>()->Length() == length;
  if (exact) {
    std::u16string back(units.size(), u'\0');
    js.As<v8::String>()->Write(isolate, reinterpret_cast<uint16_t*>(back.data()), 0,
                               length, v8::String::NO_NULL_TERMINATION);
    exact = back == units;
  }
  if (exact) {
    ++exactPassed;
  } else {
    exactFailures.push_back("javaStringToJsString: " + describeUnits(units));
  }
  if (env->ExceptionCheck()) env->ExceptionClear();
}

void checkConversionsExact() {
  std::vector<std::u16string> samples = {
      u"",
      u"a",
      std::u16string(1, u'\0'),
      std::u16string(u"a\0b", 3),
      u"\u00e9\u00ff\u0080",
      u"\u4e2d\u6587\uffff\ufffe",
      u"\U0001F600",
      std::u16string(1, char16_t(0xD800)),
      std::u16string(1, char16_t(0xDFFF)),
      std::u16string({char16_t(0xDC00), char16_t(0xD800)}),
      std::u16string({u'x', char16_t(0xD83D)}),
      std::u16string({char16_t(0xDE00), u'x'}),
      makeJson1k(),
  };
  samples.emplace_back(kJson64, kJson64 + 64);
  // Longer than any stack buffer a conversion might use.
  std::u16string longText;
  for (int i = 0; i < 5000; ++i) longText += static_cast<char16_t>(0x20 + (i * 37) % 0xD7C0);
  samples.push_back(longText);
  std::u16string longAscii(70000, u'a');
  samples.push_back(longAscii);
  // Random units, surrogates and NUL included.
  std::mt19937 random(20240611);
  for (int i = 0; i < 200; ++i) {
    std::u16string units(random() % 300, u'\0');
    for (char16_t& unit : units) {
      const unsigned kind = random() % 4;
      unit = kind == 0 ? static_cast<char16_t>(random() % 0x80)
             : kind == 1 ? static_cast<char16_t>(0xD800 + random() % 0x800)
                         : static_cast<char16_t>(random() % 0x10000);
    }
    samples.push_back(units);
  }
  for (const std::u16string& units : samples) checkExact(units);
}

// --- set-up and the summary -----------------------------------------------------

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
  JNIEnv* env = world.env = world.runtime->env();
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

  if (!bench::installFloors(isolate, context, module.As<v8::Object>(), bootstrap,
                            bindingName, exports.As<v8::Object>())) {
    return false;
  }

  // The Java side, for the JNI calls timed alone.
  auto* proxy = static_cast<titanium::Proxy*>(
      module.As<v8::Object>()->GetAlignedPointerFromInternalField(0));
  jobject javaObject = proxy != nullptr ? proxy->getJavaObject() : nullptr;
  if (javaObject == nullptr) {
    std::fprintf(stderr, "ti-bench: the module object has no Java object\n");
    return false;
  }
  world.javaModule = env->NewGlobalRef(javaObject);
  proxy->unreferenceJavaObject(javaObject);
  world.defaultsId = env->GetMethodID(Module::javaClass, "defaults", "()Ljava/lang/String;");
  world.emitFeedbackId = env->GetMethodID(
      Module::javaClass, "emitFeedback",
      "(Ljava/lang/String;Lorg/appcelerator/kroll/KrollFunction;)V");
  world.selectZoomLevelId = env->GetMethodID(Module::javaClass, "selectZoomLevel", "(D)D");
  const std::u16string json1k = makeJson1k();
  jstring java64 = env->NewStringUTF(kJson64);
  jstring java1k = env->NewString(reinterpret_cast<const jchar*>(json1k.data()),
                                  static_cast<jsize>(json1k.size()));
  world.javaJson64 = static_cast<jstring>(env->NewGlobalRef(java64));
  world.javaJson1k = static_cast<jstring>(env->NewGlobalRef(java1k));
  env->DeleteLocalRef(java64);
  env->DeleteLocalRef(java1k);
  if (world.defaultsId == nullptr || world.emitFeedbackId == nullptr ||
      world.selectZoomLevelId == nullptr) {
    env->ExceptionClear();
    std::fprintf(stderr, "ti-bench: the benchmark's Java module class is not first on "
                         "the class path\n");
    return false;
  }
  return true;
}

void tearDown() {
  JNIEnv* env = world.env;
  if (env != nullptr) {
    if (world.javaModule != nullptr) env->DeleteGlobalRef(world.javaModule);
    if (world.javaJson64 != nullptr) env->DeleteGlobalRef(world.javaJson64);
    if (world.javaJson1k != nullptr) env->DeleteGlobalRef(world.javaJson1k);
  }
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
  addPair("getViewPointForFramePoint(json 64 ASCII, callback)",
          "m.getViewPointForFramePoint(a, cb)", "m.floor_getViewPointForFramePoint(a, cb)",
          Fold::kLength, Value::kJson64, Value::kJson64);
  addPair("getViewPointForFramePoint(json 1 KiB non-BMP, callback)",
          "m.getViewPointForFramePoint(a, cb)", "m.floor_getViewPointForFramePoint(a, cb)",
          Fold::kLength, Value::kJson1k, Value::kJson1k);
  addPair("getViewPointForFramePoint(json 64 ASCII, null)",
          "m.getViewPointForFramePoint(a, null)",
          "m.floor_getViewPointForFramePoint_nullCallback(a, null)", Fold::kLength,
          Value::kJson64, Value::kJson64);
  addPair("emitFeedback(json 64 ASCII, callback)", "m.emitFeedback(a, cb)",
          "m.floor_emitFeedback(a, cb)", Fold::kUndefined, Value::kJson64, Value::kNone);
  addPair("isTorchAvailable(json 64 ASCII, callback)", "m.isTorchAvailable(a, cb)",
          "m.floor_isTorchAvailable(a, cb)", Fold::kTrue, Value::kJson64, Value::kTrue);
  addPair("defaults()", "m.defaults()", "m.floor_defaults()", Fold::kLength, Value::kNone,
          Value::kDefaults);
  addPair("dataCaptureVersion (getter)", "m.dataCaptureVersion", "m.floor_dataCaptureVersion",
          Fold::kLength, Value::kNone, Value::kVersion);
  Group* zoom = addPair("selectZoomLevel(1.5)", "m.selectZoomLevel(1.5)",
                        "m.floor_selectZoomLevel(1.5)", Fold::kNumber, Value::kNone,
                        Value::kZoom);
  for (const char* variant : {"todaysChecks", "fastPath"}) {
    const std::string call = std::string("m.prototype_selectZoomLevel_") + variant + "(1.5)";
    zoom->sides.push_back(Side{std::string("floor + ") +
                                   (variant[0] == 't' ? "the module's number checks today"
                                                      : "number checks with an IsNumber fast path"),
                               makeLoop(call, call, Fold::kNumber, Value::kNone, Value::kZoom)});
  }
  addPair("getBinding(cached name)", "b.getBinding(name)", "b.floor_getBinding(name)",
          Fold::kSame, Value::kNone, Value::kExports);
  addLookupPair("module class name", kModuleBindingName);
  addLookupPair("view proxy name", kViewBindingName);
  addComponents();
  addConversions();
}

std::string format(double value, const char* pattern) {
  if (std::isnan(value)) return "-";
  char text[32];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

void printSummary() {
  std::printf("\nPairs: ns per call with the empty loop subtracted; medians over "
              "interleaved rounds\n\n");
  std::printf("| call | bridge ns | floor ns | bridge/floor | bridge allocs/call | "
              "floor allocs/call | floor |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---|\n");
  int over = 0;
  int pairCount = 0;
  for (const auto& group : groups) {
    if (!group->pair) continue;
    ++pairCount;
    const int b = bridgeIndex(*group);
    const Side& bridge = group->sides[b];
    const Side& floor = group->sides[b + 1];
    if (!(group->ratio <= 1.10)) ++over;
    std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", group->name.c_str(),
                format(bridge.ns, "%.1f").c_str(), format(floor.ns, "%.1f").c_str(),
                format(group->ratio, "%.2f").c_str(),
                format(bridge.allocsPerCall, "%.3f").c_str(),
                format(floor.allocsPerCall, "%.3f").c_str(), group->floorKind.c_str());
  }
  for (const auto& group : groups) {
    if (!group->pair || group->sides.size() < 3 || group->baseline >= 0) continue;
    const Side& other = group->sides[2];
    std::printf("| %s, %s for comparison | %s | | | %s | | |\n", group->name.c_str(),
                other.label.c_str(), format(other.ns, "%.1f").c_str(),
                format(other.allocsPerCall, "%.3f").c_str());
  }
  for (const auto& group : groups) {
    if (!group->pair || group->baseline < 0) continue;
    for (size_t s = 3; s < group->sides.size(); ++s) {
      const Side& other = group->sides[s];
      std::printf("| %s, prototype: %s | %s | | %s | %s | | |\n", group->name.c_str(),
                  other.label.c_str(), format(other.ns, "%.1f").c_str(),
                  format(other.ns / group->sides[2].ns, "%.2f").c_str(),
                  format(other.allocsPerCall, "%.3f").c_str());
    }
  }
  std::printf("\nEmpty loops (ns per iteration, subtracted above):");
  for (const auto& group : groups) {
    if (group->pair && group->baseline >= 0) {
      std::printf(" %s", format(group->sides[group->baseline].ns, "%.2f").c_str());
    }
  }
  std::printf("\n");
  for (const auto& group : groups) {
    if (group->pair) continue;
    std::printf("\n%s (ns per call; known: the figure known for OpenJDK 17 HotSpot, "
                "V8 10.2, x86-64)\n\n",
                group->name.c_str());
    std::printf("| operation | ns | known ns | allocs/call |\n|---|---:|---:|---:|\n");
    for (size_t s = 0; s < group->sides.size(); ++s) {
      if (static_cast<int>(s) == group->baseline) continue;
      const Side& side = group->sides[s];
      std::printf("| %s | %s | %s | %s |\n", side.label.c_str(),
                  format(side.ns, "%.1f").c_str(), format(side.known, "%.0f").c_str(),
                  format(side.allocsPerCall, "%.3f").c_str());
    }
  }
  std::printf("\nRuntime string conversions exact: %d of %d cases", exactPassed,
              exactPassed + static_cast<int>(exactFailures.size()));
  for (const std::string& failure : exactFailures) {
    std::printf("\n  NOT EXACT %s", failure.c_str());
  }
  std::printf("\nPairs over 1.10: %d of %d\n", over, pairCount);
}

}  // namespace

int main(int argc, char** argv) {
  bool smoke = std::getenv("TI_BENCH_SMOKE") != nullptr;
  bool checkJni = false;
  bool userTiming = false;
  std::vector<char*> args;
  args.push_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") == 0) {
      smoke = true;
    } else if (std::strcmp(argv[i], "--xcheck-jni") == 0) {
      checkJni = true;
    } else {
      if (std::strncmp(argv[i], "--benchmark_min_time", 20) == 0) userTiming = true;
      args.push_back(argv[i]);
    }
  }
  if (smoke) checkJni = true;
  // A full run gives each group two seconds of rounds; the smoke run a few
  // rounds each.
  static char smokeTime[] = "--benchmark_min_time=0.005";
  static char fullTime[] = "--benchmark_min_time=2";
  if (!userTiming) args.push_back(smoke ? smokeTime : fullTime);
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
          checkConversionsExact();
          registerAll();
          benchmark::Initialize(&benchmarkArgc, args.data());
          if (benchmark::ReportUnrecognizedArguments(benchmarkArgc, args.data())) return;
          benchmark::RunSpecifiedBenchmarks();
          benchmark::Shutdown();
          printSummary();
          std::printf("checks: %d passed, %d failed\n", checksPassed, checksFailed);
          status = checksFailed == 0 ? 0 : 1;
        }
        tearDown();
      },
      &error);
  if (!ran) {
    std::fprintf(stderr, "ti-bench: %s\n", error.c_str());
    return 2;
  }
  return status;
}

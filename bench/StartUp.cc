#include "StartUp.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "Bench.h"
#include "FloorBinding.h"
#include "FloorCallbacks.h"
#include "ModuleFacts.h"
#include "ModuleLibrary.h"
#include "titanium/JNIUtil.h"

extern char** environ;

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;
using titanium::testing::kMembers;
using titanium::testing::kModuleId;
using titanium::testing::kModuleBindingName;
using titanium::testing::Member;
using titanium::testing::Takes;

constexpr char kBootstrapJavaClass[] = "com/velmora/ti/datacapture/core/TiModuleBootstrap";
constexpr char kFloorLibraryJavaClass[] = "com/velmora/ti/bench/FloorLibrary";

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

template <typename F>
double microseconds(F&& stage) {
  const Clock::time_point start = Clock::now();
  stage();
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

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

titanium::host::ProcessOptions processOptions(bool checkJni) {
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
  return options;
}

// Java's static start() of `javaClass`, as Runtime::bootstrapModule calls
// TiModuleBootstrap's.
bool callStart(JNIEnv* env, jclass javaClass) {
  jmethodID start = env->GetStaticMethodID(javaClass, "start", "()V");
  if (start != nullptr) env->CallStaticVoidMethod(javaClass, start);
  const bool ok = start != nullptr && !env->ExceptionCheck();
  if (env->ExceptionCheck()) {
    env->ExceptionDescribe();
    env->ExceptionClear();
  }
  return ok;
}

// Compiles `source` as the runtime compiles a bootstrap script (a function of
// kroll and exports) and runs it on `exports`.
bool runScript(v8::Local<v8::Context> context, v8::Local<v8::String> source,
               const char* name, v8::Local<v8::Object> exports) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::ScriptOrigin origin(isolate, v8String(name));
  v8::ScriptCompiler::Source compilerSource(source, origin);
  v8::Local<v8::String> parameters[] = {v8String("kroll"), v8String("exports")};
  v8::Local<v8::Function> body;
  v8::Local<v8::Value> kroll;
  v8::Local<v8::Value> ignored;
  if (!v8::ScriptCompiler::CompileFunctionInContext(context, &compilerSource, 2, parameters,
                                                    0, nullptr)
           .ToLocal(&body) ||
      !context->Global()->Get(context, v8String("kroll")).ToLocal(&kroll)) {
    return false;
  }
  v8::Local<v8::Value> args[] = {kroll, exports};
  return body->Call(context, v8::Undefined(isolate), 2, args).ToLocal(&ignored);
}

// Runs `first` then `second` when `inOrder`, else the other way round;
// yields their times in µs.
template <typename A, typename B>
std::pair<double, double> timedPair(bool inOrder, A&& a, B&& b) {
  if (inOrder) {
    const double first = microseconds(a);
    return {first, microseconds(b)};
  }
  const double second = microseconds(b);
  return {microseconds(a), second};
}

// A JavaScript function (m, a, cb, n) that calls `call` n times.
v8::Local<v8::Function> callLoop(const std::string& call) {
  v8::Local<v8::Value> function;
  if (!world.runtime
           ->run("(function (m, a, cb, n) { let r; for (let i = 0; i < n; i++) r = " + call +
                     "; return r; })",
                 "ti-bench first calls")
           .ToLocal(&function) ||
      !function->IsFunction()) {
    return v8::Local<v8::Function>();
  }
  return function.As<v8::Function>();
}

bool callTimes(v8::Local<v8::Function> loop, int times) {
  v8::Isolate* isolate = world.isolate;
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Value> args[] = {world.module.Get(isolate), world.json64.Get(isolate),
                                 world.callback.Get(isolate), v8::Integer::New(isolate, times)};
  v8::Local<v8::Value> ignored;
  return loop->Call(context, v8::Undefined(isolate), 4, args).ToLocal(&ignored);
}

constexpr int kWarmCalls = 200;
constexpr int kWarmBlocks = 7;

// The first call of every member, bridge and floor, and the same calls warm.
bool firstCalls(int index, Sample* sample) {
  v8::Isolate* isolate = world.isolate;
  v8::TryCatch tryCatch(isolate);
  for (size_t i = 0; i < sizeof kMembers / sizeof kMembers[0]; ++i) {
    const Member& member = kMembers[i];
    const std::string arguments = member.takes == Takes::kTextAndCallback ? "a, cb"
                                  : member.takes == Takes::kNumber        ? "1.5"
                                                                          : "";
    const std::string floorName = std::string("floor_") + member.name;
    v8::Local<v8::Function> bridge = callLoop(member.use(arguments, "m"));
    v8::Local<v8::Function> floor = callLoop(
        member.isAccessor ? "m." + floorName : "m." + floorName + "(" + arguments + ")");
    if (bridge.IsEmpty() || floor.IsEmpty()) {
      fail(std::string("first calls of ") + member.name + ": " + describeException(tryCatch));
      return false;
    }
    const bool bridgeFirst = (index + i) % 2 == 0;
    bool ok = true;
    const std::pair<double, double> first = timedPair(
        bridgeFirst, [&] { ok &= callTimes(bridge, 1); }, [&] { ok &= callTimes(floor, 1); });
    (*sample)[std::string(bridgeFirst ? "first_" : "first_floor_") + member.name + "_us"] =
        bridgeFirst ? first.first : first.second;
    if (i == 0) (*sample)["first_member_us"] = first.first;

    std::vector<double> warm, warmFloor;
    for (int block = 0; block < kWarmBlocks; ++block) {
      const std::pair<double, double> times =
          timedPair(block % 2 == 0, [&] { ok &= callTimes(bridge, kWarmCalls); },
                    [&] { ok &= callTimes(floor, kWarmCalls); });
      warm.push_back(times.first * 1000 / kWarmCalls);
      warmFloor.push_back(times.second * 1000 / kWarmCalls);
    }
    (*sample)[std::string("warm_") + member.name + "_ns"] = median(warm);
    (*sample)[std::string("warm_floor_") + member.name + "_ns"] = median(warmFloor);
    if (!ok) {
      fail(std::string("first calls of ") + member.name + ": " + describeException(tryCatch));
      return false;
    }
  }
  return true;
}

}  // namespace

bool startUp(bool checkJni, int index, Sample* sample) {
  const bool bridgeFirst = index % 2 == 0;
  std::string error;
  const titanium::host::ProcessOptions options = processOptions(checkJni);
  bool ok = false;
  (*sample)["process_us"] = microseconds([&] { ok = titanium::host::Process::start(options, &error); });
  if (!ok) {
    std::fprintf(stderr, "ti-bench: cannot start the JVM and V8: %s\n", error.c_str());
    return false;
  }
  (*sample)["runtime_us"] = microseconds([&] { world.runtime = new titanium::host::Runtime(); });
  v8::Isolate* isolate = world.isolate = world.runtime->isolate();
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::TryCatch tryCatch(isolate);
  JNIEnv* env = world.runtime->env();
  registerFloorBinding();

  // Java finds the class that loads the library: TiModuleBootstrap in the
  // app's jar, the floor's class in a jar of its own just before it on the
  // class path. The runtime's class cache keeps both, so the stage after it
  // finds them at once, as the floor does.
  jclass floorClass = nullptr;
  const std::pair<double, double> lookup = timedPair(
      bridgeFirst,
      [&] { ok = titanium::JNIUtil::findClass(kBootstrapJavaClass) != nullptr; },
      [&] { floorClass = titanium::JNIUtil::findClass(kFloorLibraryJavaClass); });
  if (!ok || floorClass == nullptr) {
    std::fprintf(stderr, "ti-bench: Java cannot find %s or %s\n", kBootstrapJavaClass,
                 kFloorLibraryJavaClass);
    return false;
  }

  // Java loads the module's library from disk (ti-bench is not linked
  // against it; the runtime's libraries are loaded already) and calls
  // nativeBootstrap; the floor loads a library of one empty native method
  // from the same folder and calls it.
  bool floorLoaded = false;
  const std::pair<double, double> load = timedPair(
      bridgeFirst, [&] { ok = world.runtime->bootstrapModule(&error); },
      [&] { floorLoaded = callStart(env, floorClass); });
  if (!ok || !floorLoaded) {
    std::fprintf(stderr, "ti-bench: cannot bootstrap the module or load the floor library: %s\n",
                 error.c_str());
    return false;
  }
  if (!findModuleLibrary()) return false;

  // The runtime binds the module id: the bootstrap binding; the floor's
  // bootstrap binding likewise.
  v8::Local<v8::Object> bootstrap;
  v8::Local<v8::Object> floorBootstrap;
  bool floorBound = false;
  const std::pair<double, double> bind = timedPair(
      bridgeFirst, [&] { ok = world.runtime->binding(kModuleId).ToLocal(&bootstrap); },
      [&] { floorBound = world.runtime->binding(kFloorBootstrapId).ToLocal(&floorBootstrap); });
  v8::Local<v8::Value> source;
  v8::Local<v8::Value> floorSource;
  if (!ok || !floorBound || !bootstrap->Get(context, v8String("bootstrap")).ToLocal(&source) ||
      !source->IsString() ||
      !floorBootstrap->Get(context, v8String("bootstrap")).ToLocal(&floorSource) ||
      !floorSource->IsString()) {
    std::fprintf(stderr, "ti-bench: no bootstrap binding or script: %s\n",
                 describeException(tryCatch).c_str());
    return false;
  }
  world.bootstrap.Reset(isolate, bootstrap);

  // Its script, compiled and run as the runtime does it; the floor's makes
  // the same runtime calls at its top.
  v8::Local<v8::Object> moduleExports = v8::Object::New(isolate);
  v8::Local<v8::Object> floorExports = v8::Object::New(isolate);
  bool floorRan = false;
  const std::pair<double, double> script = timedPair(
      bridgeFirst,
      [&] { ok = runScript(context, source.As<v8::String>(), "bootstrap.js", moduleExports); },
      [&] { floorRan = runScript(context, floorSource.As<v8::String>(), "floor.js", floorExports); });
  v8::Local<v8::Value> moduleBootstrap;
  v8::Local<v8::Value> floorModuleBootstrap;
  if (!ok || !floorRan ||
      !moduleExports->Get(context, v8String("bootstrap")).ToLocal(&moduleBootstrap) ||
      !moduleBootstrap->IsFunction() ||
      !floorExports->Get(context, v8String("bootstrap")).ToLocal(&floorModuleBootstrap) ||
      !floorModuleBootstrap->IsFunction()) {
    std::fprintf(stderr, "ti-bench: the bootstrap script failed: %s\n",
                 describeException(tryCatch).c_str());
    return false;
  }

  // The module's Java class, which both the module class and its floor are
  // bound to: the JVM's first lookup of it, timed on its own.
  const double moduleClass = microseconds(
      [&] { ok = titanium::JNIUtil::findClass(titanium::testing::kModuleJavaClass) != nullptr; });
  if (!ok) {
    std::fprintf(stderr, "ti-bench: Java cannot find the module class\n");
    return false;
  }

  // getBinding binds the module class (bindProxy: its template, the module
  // object and its Java object, published and cached); the floor's getBinding
  // binds the floor's class of the same shape.
  v8::Local<v8::Object> exports;
  v8::Local<v8::Object> floorBindingExports;
  bool floorClassBound = false;
  const std::pair<double, double> moduleBind = timedPair(
      bridgeFirst,
      [&] { ok = getBinding(bootstrap, v8String(kModuleBindingName)).ToLocal(&exports); },
      [&] {
        floorClassBound = getBinding(floorBootstrap, v8String(kFloorModuleBindingName))
                              .ToLocal(&floorBindingExports);
      });
  if (!ok || !floorClassBound) {
    std::fprintf(stderr, "ti-bench: binding the module class failed: %s\n",
                 describeException(tryCatch).c_str());
    return false;
  }

  // The script's bootstrap function, its binding now cached: the JavaScript
  // the script's text requires (the module object taken from getBinding's
  // exports, its invocation API, the view's lazy getter and factory); the
  // floor's runs the same statements on the floor's module object.
  v8::Local<v8::Value> module;
  v8::Local<v8::Value> floorModule;
  bool floorBootstrapped = false;
  const std::pair<double, double> bootstrapFunction = timedPair(
      bridgeFirst,
      [&] {
        v8::Local<v8::Value> args[] = {bootstrap};
        ok = moduleBootstrap.As<v8::Function>()
                 ->Call(context, v8::Undefined(isolate), 1, args)
                 .ToLocal(&module);
      },
      [&] {
        v8::Local<v8::Value> args[] = {floorBootstrap};
        floorBootstrapped = floorModuleBootstrap.As<v8::Function>()
                                ->Call(context, v8::Undefined(isolate), 1, args)
                                .ToLocal(&floorModule);
      });
  if (!ok || !module->IsObject() || !floorBootstrapped || !floorModule->IsObject()) {
    std::fprintf(stderr, "ti-bench: the bootstrap function failed: %s\n",
                 describeException(tryCatch).c_str());
    return false;
  }
  world.module.Reset(isolate, module.As<v8::Object>());

  // Each pair's first side, which paid what was cold for both.
  auto record = [&](const char* name, const std::pair<double, double>& times) {
    const std::string key = name;
    (*sample)[bridgeFirst ? key + "_us" : key + "_floor_us"] =
        bridgeFirst ? times.first : times.second;
  };
  record("lookup", lookup);
  record("load", load);
  record("bind", bind);
  record("script", script);
  record("module", moduleBind);
  record("function", bootstrapFunction);
  (*sample)["module_class_us"] = moduleClass;

  // What the pairs use, set up untimed.
  v8::Local<v8::String> bindingName = v8String(kModuleBindingName);
  world.bindingName.Reset(isolate, bindingName);
  world.bindingExports.Reset(isolate, exports);
  world.json64.Reset(isolate, v8String(kJson64));
  world.json1k.Reset(isolate, v8String(makeJson1k()));
  v8::Local<v8::Value> callback;
  if (!world.runtime->run("(function callback(result) { return result; })", "ti-bench")
           .ToLocal(&callback)) {
    return false;
  }
  world.callback.Reset(isolate, callback.As<v8::Function>());
  if (!installFloors(isolate, context, module.As<v8::Object>(), bootstrap, bindingName,
                     exports) ||
      !installInheritFloor(isolate, context, module.As<v8::Object>())) {
    std::fprintf(stderr, "ti-bench: the floors cannot be installed\n");
    return false;
  }

  if (!firstCalls(index, sample)) return false;
  if (bridgeFirst) {
    (*sample)["first_answer_us"] = lookup.first + load.first + bind.first + script.first +
                                   moduleClass + moduleBind.first + bootstrapFunction.first +
                                   (*sample)["first_member_us"];
  }
  return true;
}

void printSample(const Sample& sample) {
  for (const auto& figure : sample) {
    std::printf("sample %s %.3f\n", figure.first.c_str(), figure.second);
  }
  std::fflush(stdout);
}

void sampleInChildren(int count, bool checkJni, std::vector<Sample>* samples) {
  char self[4096];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) {
    fail("start-up samples: this executable cannot be found");
    return;
  }
  self[length] = '\0';
  for (int index = 1; index <= count; ++index) {
    int ends[2];
    if (::pipe(ends) != 0) {
      fail("start-up samples: no pipe");
      return;
    }
    std::string sampleArgument = "--start-up-sample=" + std::to_string(index);
    std::vector<char*> argv = {self, &sampleArgument[0]};
    std::string checkArgument = "--xcheck-jni";
    if (checkJni) argv.push_back(&checkArgument[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    std::string output;
    char buffer[4096];
    ssize_t got;
    while (spawned == 0 && (got = ::read(ends[0], buffer, sizeof buffer)) > 0) {
      output.append(buffer, static_cast<size_t>(got));
    }
    ::close(ends[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      fail("start-up sample " + std::to_string(index) + " failed");
      continue;
    }
    Sample sample;
    std::istringstream lines(output);
    std::string word, key;
    double value;
    while (lines >> word) {
      if (word == "sample" && lines >> key >> value) sample[key] = value;
    }
    samples->push_back(sample);
  }
}

void registerStartUp(const std::vector<Sample>& samples) {
  auto medianOf = [&samples](const std::string& key) {
    std::vector<double> values;
    for (const Sample& sample : samples) {
      auto found = sample.find(key);
      if (found != sample.end()) values.push_back(found->second);
    }
    return values;
  };
  // `bridge` and `floor` as counters, with their ratio and sample counts.
  auto figures = [&](const std::string& name, const std::string& bridge,
                     const std::string& floor, const char* unit) {
    const std::vector<double> bridgeValues = medianOf(bridge);
    const std::vector<double> floorValues = floor.empty() ? std::vector<double>() : medianOf(floor);
    const std::string suffix = std::string("_") + unit;
    addFigures(name, [=] {
      std::map<std::string, double> counters;
      if (!bridgeValues.empty()) {
        counters["bridge" + suffix] = median(bridgeValues);
        counters["samples"] = static_cast<double>(bridgeValues.size());
      }
      if (!floorValues.empty()) {
        counters["floor" + suffix] = median(floorValues);
        counters["floor_samples"] = static_cast<double>(floorValues.size());
        if (!bridgeValues.empty()) counters["ratio"] = median(bridgeValues) / median(floorValues);
      }
      return counters;
    });
  };
  figures("start-up: JVM and V8 (host)", "process_us", "", "us");
  figures("start-up: a Runtime (host)", "runtime_us", "", "us");
  figures("start-up: Java finds the bootstrap class", "lookup_us", "lookup_floor_us", "us");
  figures("start-up: Java loads the library, nativeBootstrap", "load_us", "load_floor_us", "us");
  figures("start-up: the bootstrap binding bound", "bind_us", "bind_floor_us", "us");
  figures("start-up: the bootstrap script compiled and run", "script_us", "script_floor_us",
          "us");
  figures("start-up: Java finds the module class (JVM)", "module_class_us", "", "us");
  figures("start-up: getBinding binds the module class", "module_us", "module_floor_us", "us");
  figures("start-up: the bootstrap function's JavaScript", "function_us", "function_floor_us",
          "us");
  figures("start-up: library load to the first call answered", "first_answer_us", "", "us");
  for (const Member& member : kMembers) {
    const std::vector<double> first = medianOf(std::string("first_") + member.name + "_us");
    const std::vector<double> firstFloor =
        medianOf(std::string("first_floor_") + member.name + "_us");
    const std::vector<double> warm = medianOf(std::string("warm_") + member.name + "_ns");
    const std::vector<double> warmFloor =
        medianOf(std::string("warm_floor_") + member.name + "_ns");
    addFigures(std::string("first call: ") + member.name, [=] {
      std::map<std::string, double> counters;
      if (!first.empty()) counters["first_us"] = median(first);
      if (!firstFloor.empty()) counters["floor_first_us"] = median(firstFloor);
      if (!warm.empty()) counters["warm_ns"] = median(warm);
      if (!warmFloor.empty()) counters["floor_warm_ns"] = median(warmFloor);
      if (!first.empty() && !warm.empty()) {
        counters["first_per_warm"] = median(first) * 1000 / median(warm);
      }
      return counters;
    });
  }
}

}  // namespace bench

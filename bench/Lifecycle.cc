#include "Lifecycle.h"

#include <string>

#include "Bench.h"
#include "FloorCallbacks.h"
#include "ModuleFacts.h"

namespace bench {

namespace {

using titanium::testing::kModuleBindingName;

constexpr char kModuleId[] = "com.velmora.ti.datacapture.core";

// What one side of a lifecycle pair does once; false on a wrong result.
using Operation = std::function<bool()>;

// A block of `count` operations.
std::function<bool()> repeated(Operation operation, int count) {
  return [operation, count] {
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) ok = operation();
    return ok;
  };
}

// Memory left behind per operation by `count` of each side, measured one
// side after the other (memory does not drift as time does), the side that
// goes first warmed up by the timed pair before it.
std::map<std::string, double> leftBehind(const Operation& bridge, const Operation& floor,
                                         int count) {
  std::map<std::string, double> figures;
  const char* sides[] = {"bridge", "floor"};
  const Operation* operations[] = {&bridge, &floor};
  for (int s = 0; s < 2; ++s) {
    v8::HandleScope scope(world.isolate);
    const Held before = held();
    for (int i = 0; i < count; ++i) {
      if (!(*operations[s])()) {
        fail(std::string(sides[s]) + ": an operation failed while memory was measured");
        return {};
      }
    }
    world.runtime->runPendingTasks();
    const Held after = held();
    const std::string side = sides[s];
    figures[side + "_v8_heap_B"] = (after.v8Heap - before.v8Heap) / count;
    figures[side + "_native_heap_B"] = (after.nativeHeap - before.nativeHeap) / count;
    figures[side + "_rss_B"] = (after.resident - before.resident) / count;
  }
  figures["operations"] = count;
  return figures;
}

// One dispose and rebind as an app's runtime makes it: every binding
// disposed, the module id bound again, and its module class bound through
// the new getBinding, the module object read from its exports.
bool rebind() {
  v8::Isolate* isolate = world.isolate;
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::TryCatch tryCatch(isolate);
  world.runtime->disposeBindings();
  v8::Local<v8::Object> bootstrap;
  v8::Local<v8::Value> getBinding;
  v8::Local<v8::Value> name = v8String(kModuleBindingName);
  v8::Local<v8::Value> exports;
  v8::Local<v8::Value> module;
  return world.runtime->binding(kModuleId).ToLocal(&bootstrap) &&
         bootstrap->Get(context, v8String("getBinding")).ToLocal(&getBinding) &&
         getBinding->IsFunction() &&
         getBinding.As<v8::Function>()->Call(context, bootstrap, 1, &name).ToLocal(&exports) &&
         exports->IsObject() &&
         exports.As<v8::Object>()
             ->Get(context, v8String("VelmoraTitaniumDataCaptureCore"))
             .ToLocal(&module) &&
         module->IsObject();
}

// Its floor: the runtime's module template built anew and a template of the
// module class's shape derived from it, with one instance.
bool floorRebind() {
  v8::HandleScope scope(world.isolate);
  return !floorBindModule(world.isolate, world.isolate->GetCurrentContext(), true).IsEmpty();
}

// One inherit call and its floor, from JavaScript: the derived constructor
// is dropped at once.
Operation inheritCall(const char* call) {
  v8::Isolate* isolate = world.isolate;
  v8::HandleScope scope(isolate);
  v8::Local<v8::Value> function;
  if (!world.runtime
           ->run(std::string("(function (m) { return typeof ") + call +
                     " === 'function'; })",
                 "ti-bench inherit")
           .ToLocal(&function) ||
      !function->IsFunction()) {
    fail(std::string("the loop of ") + call + " does not compile");
    return [] { return false; };
  }
  auto loop = std::make_shared<v8::Global<v8::Function>>(isolate, function.As<v8::Function>());
  return [loop] {
    v8::Isolate* isolate = world.isolate;
    v8::HandleScope scope(isolate);
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::Local<v8::Value> module = world.module.Get(isolate);
    v8::Local<v8::Value> answer;
    return loop->Get(isolate)->Call(context, v8::Undefined(isolate), 1, &module).ToLocal(&answer) &&
           answer->IsTrue();
  };
}

}  // namespace

void registerLifecycle() {
  const bool smoke = world.smoke;

  // inherit: a JavaScript loop, the derived constructor dropped each time.
  {
    v8::HandleScope scope(world.isolate);
    const int calls = 50;
    Pair* pair = addLoopPair("inherit(function Sub)",
                             "m.constructor.inherit(function Sub() {})",
                             "m.constructor.floor_inherit(function Sub() {})", Fold::kFunction,
                             v8::Undefined(world.isolate), world.callback.Get(world.isolate),
                             calls);
    pair->bytes = true;
    // Each call keeps what V8 keeps for a template: a fixed count of rounds.
    pair->registered->Iterations(smoke ? 3 : 200);
  }
  {
    const Operation bridge = inheritCall("m.constructor.inherit(function Sub() {})");
    const Operation floor = inheritCall("m.constructor.floor_inherit(function Sub() {})");
    const int count = smoke ? 200 : 20000;
    addFigures("inherit: memory left per call", [=] { return leftBehind(bridge, floor, count); });
  }

  // Dispose and rebind, from C++ as the runtime makes it. Last: it replaces
  // the module class the other groups call.
  {
    Pair* pair = addPair("dispose and rebind", 10);
    pair->bridge.run = repeated(rebind, 10);
    pair->floor.run = repeated(floorRebind, 10);
    pair->bytes = true;
    pair->registered->Iterations(smoke ? 2 : 100);
    const int count = smoke ? 20 : 1000;
    addFigures("dispose and rebind: memory left per rebind",
               [=] { return leftBehind(rebind, floorRebind, count); });
  }
}

}  // namespace bench

#include "Lifecycle.h"

#include <string>

#include "Bench.h"
#include "FloorBinding.h"
#include "FloorCallbacks.h"
#include "ModuleFacts.h"

namespace bench {

namespace {

using titanium::testing::kModuleBindingName;
using titanium::testing::kModuleClassName;
using titanium::testing::kModuleId;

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
// disposed (the bootstrap binding's dispose walks its cache and disposes the
// module class), the bootstrap binding bound again, and through its new
// getBinding the module class, whose object is read from the exports. The
// floor's rebind is the same through the floor's bootstrap binding
// (FloorBinding.h).
bool rebindThrough(const char* bootstrapId, const char* bindingName, const char* objectName) {
  v8::Isolate* isolate = world.isolate;
  v8::HandleScope scope(isolate);
  v8::TryCatch tryCatch(isolate);
  world.runtime->disposeBindings();
  v8::Local<v8::Object> bootstrap;
  v8::Local<v8::Object> exports;
  v8::Local<v8::Value> module;
  return world.runtime->binding(bootstrapId).ToLocal(&bootstrap) &&
         getBinding(bootstrap, v8String(bindingName)).ToLocal(&exports) &&
         exports->Get(isolate->GetCurrentContext(), v8String(objectName)).ToLocal(&module) &&
         module->IsObject();
}

bool rebind() { return rebindThrough(kModuleId, kModuleBindingName, kModuleClassName); }

bool floorRebind() {
  return rebindThrough(kFloorBootstrapId, kFloorModuleBindingName, kFloorModuleName);
}

// inherit from JavaScript, and its floor.
constexpr char kInherit[] = "m.constructor.inherit(function Sub() {})";
constexpr char kFloorInherit[] = "m.constructor.floor_inherit(function Sub() {})";

}  // namespace

void registerLifecycle() {
  const bool smoke = world.smoke;

  // inherit: a JavaScript loop, the derived constructor dropped each time.
  {
    v8::HandleScope scope(world.isolate);
    const int calls = 50;
    Pair* pair = addLoopPair("inherit(function Sub)", kInherit, kFloorInherit, Fold::kFunction,
                             v8::Undefined(world.isolate), world.callback.Get(world.isolate),
                             calls);
    pair->bytes = true;
    // Each call keeps what V8 keeps for a template: a fixed count of rounds.
    pair->registered->Iterations(smoke ? 3 : 200);
  }
  {
    // One call a block, the derived constructor dropped at once.
    v8::HandleScope scope(world.isolate);
    v8::Local<v8::Value> none = v8::Undefined(world.isolate);
    v8::Local<v8::Value> function = world.callback.Get(world.isolate);
    const Operation bridge = makeLoop("inherit memory bridge", kInherit, Fold::kFunction, none,
                                      function, 1);
    const Operation floor = makeLoop("inherit memory floor", kFloorInherit, Fold::kFunction,
                                     none, function, 1);
    const int count = smoke ? 200 : 20000;
    addFigures("inherit: memory left per call", [=] { return leftBehind(bridge, floor, count); });
  }

  // Dispose and rebind, from C++ as the runtime makes it. Last: it replaces
  // the module class the other groups call.
  {
    Pair* pair = addPair("dispose and rebind", 10);
    pair->bridge.run = repeated(rebind, 10);
    pair->floor.run = repeated(floorRebind, 10);
    // Each side's block starts from its own binding bound, so that no block
    // disposes the other side's.
    pair->bridge.prepare = rebind;
    pair->floor.prepare = floorRebind;
    pair->bytes = true;
    pair->registered->Iterations(smoke ? 2 : 100);
    const int count = smoke ? 20 : 1000;
    addFigures("dispose and rebind: memory left per rebind",
               [=] { return leftBehind(rebind, floorRebind, count); });
  }
}

}  // namespace bench

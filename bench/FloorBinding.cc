/*
 * Gives the runtime a second bootstrap binding and serves the one module class behind it. Binding
 * puts the script text and a native getBinding on the exports; the script's bootstrap function
 * calls getBinding, which binds the module class on a miss and answers from the cache afterwards.
 * The cache, the class template and the module object live in persistent handles shared by the
 * functions here. Disposing empties them, so a later getBinding builds the class anew.
 */
#include "FloorBinding.h"

#include <cstring>
#include <unordered_map>

#include "FloorCallbacks.h"
#include "titanium/KrollBindings.h"
#include "titanium/Proxy.h"

namespace bench {

namespace {

using titanium::bindings::BindEntry;

// The bootstrap script's text with the floor's names: the same three runtime
// calls at the top, and a bootstrap function of the same statements.
const char kFloorScript[] = R"JS(/**
 * ti-bench: the floor of the module's bootstrap script. The same statements,
 * run on the floor's binding.
 */
var bootstrap = kroll.NativeModule.require("bootstrap"),
	invoker = kroll.NativeModule.require("invoker"),
	Titanium = kroll.binding("Titanium").Titanium;

function moduleBootstrap(moduleBinding) {
	function lazyGet(object, binding, name, namespace) {
		return bootstrap.lazyGet(object, binding,
			name, namespace, moduleBinding.getBinding);
	}

	var module = moduleBinding.getBinding("ti-bench.floor.FloorModule")["FloorModule"];
	var invocationAPIs = module.invocationAPIs = [];
	module.apiName = "FloorModule";

	function addInvocationAPI(module, moduleNamespace, namespace, api) {
		invocationAPIs.push({ namespace: namespace, api: api });
	}

	addInvocationAPI(module, "FloorModule", "FloorModule", "createFloorView");

	if (!("__propertiesDefined__" in module)) {
		Object.defineProperties(module, {
			"FloorView": {
				get: function() {
					var FloorView = lazyGet(this, "ti-bench.floor.FloorView", "FloorView", "FloorView");
					return FloorView;
				},
				configurable: true
			}
		});
		module.constructor.prototype.createFloorView = function() {
			return new module["FloorView"](arguments);
		};
	}
	module.__propertiesDefined__ = true;
	return module;
}
exports.bootstrap = moduleBootstrap;
)JS";

// V8 reads the characters in place, so they must be one-byte text that outlives the string; the
// static script array does. V8 calls Dispose when it lets the string go, which frees this small
// wrapper and leaves the characters alone.
class StaticText : public v8::String::ExternalOneByteStringResource {
 public:
  StaticText(const char* data, size_t length) : data_(data), length_(length) {}
  const char* data() const override { return data_; }
  size_t length() const override { return length_; }
  void Dispose() override { delete this; }

 private:
  const char* data_;
  size_t length_;
};

// Made by the first getBinding and emptied by disposeBootstrap. Maps a binding name to its
// exports.
v8::Global<v8::Object> cache;
// Filled by floorBindModule through its `keep` argument. Being non-empty also marks that
// disposeModule still has work to do.
v8::Global<v8::FunctionTemplate> moduleTemplate;
v8::Global<v8::Object> moduleInstance;

// Opens no handle scope, so the instance lives in the caller's. When floorBindModule answers
// empty, the exports get no property and moduleInstance keeps its former state.
void bindModule(v8::Local<v8::Object> exports, v8::Local<v8::Context> context) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::Local<v8::Object> instance = floorBindModule(isolate, context, &moduleTemplate);
  if (instance.IsEmpty()) return;
  static_cast<void>(exports->CreateDataProperty(
      context,
      v8::String::NewFromUtf8(isolate, kFloorModuleName, v8::NewStringType::kInternalized)
          .ToLocalChecked(),
      instance));
  moduleInstance.Reset(isolate, instance);
}

void disposeModule(v8::Isolate* isolate) {
  moduleTemplate.Reset();
  moduleInstance.Reset();
  titanium::KrollModule::dispose(isolate);
}

BindEntry moduleBinding = {kFloorModuleBindingName, &bindModule, &disposeModule};

// FNV-1a over 32 bits, wrapping on overflow: "a" gives (0x811C9DC5 ^ 0x61) * 16777619 =
// 0xE40C292C. Bytes above 0x7F are sign-extended before the XOR, so 0xE9 enters as 0xFFFFFFE9 and
// flips the upper 24 bits too.
struct Hash {
  size_t operator()(const char* key) const noexcept {
    uint32_t hash = 2166136261u;
    for (const char* p = key; *p != '\0'; ++p) {
      hash ^= static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
      hash *= 16777619u;
    }
    return hash;
  }
};
// The keys are pointers, and a name arriving from JavaScript is a fresh copy, so equality must
// look at the text.
struct Compare {
  bool operator()(const char* a, const char* b) const noexcept { return std::strcmp(a, b) == 0; }
};

// The table is built on the first call and borrows the entry's name as its key, so that string
// must stay in place. An unknown name gives null.
BindEntry* lookup(const char* name) {
  static const std::unordered_map<const char*, BindEntry*, Hash, Compare> table = {
      {moduleBinding.name, &moduleBinding}};
  auto found = table.find(name);
  return found == table.end() ? nullptr : found->second;
}

// getBinding's floor: the same cache, lookup, bind and caching, for callers
// that pass a string.
void getBinding(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  // Other arguments, a missing one included, leave the return value undefined.
  if (!info[0]->IsString()) return;
  v8::Local<v8::String> name = info[0].As<v8::String>();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  if (cache.IsEmpty()) {
    // The null prototype matters: with an ordinary object, a name such as "constructor" would find
    // an inherited function, pass the IsObject test below and be answered as a cached binding.
    cache.Reset(isolate, v8::Object::New(isolate, v8::Null(isolate), nullptr, nullptr, 0));
  }
  v8::Local<v8::Object> bindings = cache.Get(isolate);
  v8::Local<v8::Value> cached;
  if (bindings->Get(context, name).ToLocal(&cached) && cached->IsObject()) {
    info.GetReturnValue().Set(cached);
    return;
  }
  v8::String::Utf8Value utf8(isolate, name);
  BindEntry* entry = *utf8 != nullptr ? lookup(*utf8) : nullptr;
  // An unknown name answers undefined and is not cached, so the cache holds names that lookup
  // knows.
  if (entry == nullptr) return;
  v8::Local<v8::Object> exports = v8::Object::New(isolate);
  entry->bind(exports, context);
  // From here on the same exports object is answered for this name, and the dispose walk will find
  // the name.
  static_cast<void>(bindings->CreateDataProperty(context, name, exports));
  info.GetReturnValue().Set(exports);
}

void bindBootstrap(v8::Local<v8::Object> exports, v8::Local<v8::Context> context) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::HandleScope scope(isolate);
  // The size leaves out the literal's closing NUL, which would otherwise become a character of the
  // script.
  v8::Local<v8::String> script =
      v8::String::NewExternalOneByte(isolate, new StaticText(kFloorScript, sizeof kFloorScript - 1))
          .ToLocalChecked();
  static_cast<void>(exports->CreateDataProperty(
      context, v8::String::NewFromUtf8(isolate, "bootstrap").ToLocalChecked(), script));
  static_cast<void>(exports->CreateDataProperty(
      context, v8::String::NewFromUtf8(isolate, "getBinding").ToLocalChecked(),
      v8::Function::New(context, getBinding).ToLocalChecked()));
}

// The dispose walk: every cached name looked up and its binding disposed, in
// the order cached, then the cache dropped.
void disposeBootstrap(v8::Isolate* isolate) {
  v8::HandleScope scope(isolate);
  // With no cache there are no names to walk. A second dispose ends here as well, having found
  // both handles empty.
  if (cache.IsEmpty()) {
    if (!moduleTemplate.IsEmpty()) disposeModule(isolate);
    return;
  }
  v8::Local<v8::Object> bindings = cache.Get(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Array> names;
  if (!bindings->GetPropertyNames(context).ToLocal(&names)) return;
  for (uint32_t i = 0; i < names->Length(); ++i) {
    v8::Local<v8::Value> name;
    if (!names->Get(context, i).ToLocal(&name)) continue;
    v8::String::Utf8Value utf8(isolate, name);
    if (*utf8 == nullptr) continue;
    BindEntry* entry = lookup(*utf8);
    if (entry != nullptr && entry->dispose != nullptr) entry->dispose(isolate);
  }
  cache.Reset();
  // The walk has normally emptied the template through the entry's dispose already; the test keeps
  // KrollModule::dispose from running a second time.
  if (!moduleTemplate.IsEmpty()) disposeModule(isolate);
}

BindEntry bootstrapBinding = {kFloorBootstrapId, &bindBootstrap, &disposeBootstrap};

}  // namespace

void registerFloorBinding() {
  titanium::KrollBindings::addExternalBinding(kFloorBootstrapId, &bootstrapBinding);
}

// Needs a live isolate, and an entered context if a cache is still held, since the walk reads its
// properties.
void disposeFloorBinding(v8::Isolate* isolate) { disposeBootstrap(isolate); }

}  // namespace bench

// The order in which the bootstrap binding disposes the class bindings: the
// order in which they were first bound. The runtime's base disposers are
// interposed here (this executable exports its own definitions, which the
// dynamic linker prefers), record the call and hand it on to the runtime's.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModuleDoubleTest.h"
#include "titanium/Proxy.h"

namespace {

std::vector<std::string>& disposed() {
  static std::vector<std::string> calls;
  return calls;
}

using Dispose = void (*)(v8::Isolate*);

void forward(const char* symbol, v8::Isolate* isolate) {
  auto runtimeDispose = reinterpret_cast<Dispose>(dlsym(RTLD_NEXT, symbol));
  ASSERT_NE(runtimeDispose, nullptr) << symbol;
  runtimeDispose(isolate);
}

}  // namespace

namespace titanium {

void KrollModule::dispose(v8::Isolate* isolate) {
  disposed().push_back("module");
  forward("_ZN8titanium11KrollModule7disposeEPN2v87IsolateE", isolate);
}

void TiViewProxy::dispose(v8::Isolate* isolate) {
  disposed().push_back("view");
  forward("_ZN8titanium11TiViewProxy7disposeEPN2v87IsolateE", isolate);
}

namespace testing {
namespace {

std::string joined(const std::vector<std::string>& calls) {
  std::string out;
  for (const std::string& call : calls) out += (out.empty() ? "" : ",") + call;
  return out;
}

using DisposeOrderTest = ModuleDoubleTest;

TEST_F(DisposeOrderTest, BindingsAreDisposedOnceEachInTheOrderFirstBound) {
  // The script bound the module class; the view binding follows it.
  RunJS("binding.getBinding(viewName); binding.getBinding(moduleName); binding.getBinding(viewName);");
  disposed().clear();
  runtime().disposeBindings();
  EXPECT_EQ(joined(disposed()), "module,view");

  // A fresh bootstrap binding, the view bound first this time.
  v8::HandleScope scope(isolate());
  v8::Local<v8::Object> exports;
  ASSERT_TRUE(runtime().binding(kModuleId).ToLocal(&exports));
  SetGlobal("binding", exports);
  RunJS("binding.getBinding(viewName); binding.getBinding(moduleName);");
  disposed().clear();
  runtime().disposeBindings();
  EXPECT_EQ(joined(disposed()), "view,module");
}

TEST_F(DisposeOrderTest, OnlyWhatWasBoundIsDisposed) {
  // Only the module class was bound (by the script).
  disposed().clear();
  runtime().disposeBindings();
  EXPECT_EQ(joined(disposed()), "module");
}

}  // namespace
}  // namespace testing
}  // namespace titanium

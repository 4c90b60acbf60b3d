// The view class: the view binding's exports, the views it makes and its
// template's life.

#include <gtest/gtest.h>

#include <string>

#include "ModuleDoubleTest.h"
#include "ui/TitaniumDataCaptureViewProxy.h"

namespace titanium {
namespace testing {
namespace {

using com::velmora::ti::datacapture::core::velmoratitaniumdatacapturecore::
    TitaniumDataCaptureViewProxy;

using ViewTest = ModuleDoubleTest;

TEST_F(ViewTest, TheViewBindingPublishesOneConstructorUnderBothKeys) {
  EXPECT_EQ(Str(RunJS("var e = binding.getBinding(viewName);"
                      "[typeof e.TitaniumDataCaptureView, e.TitaniumDataCaptureView === e[constructorKey],"
                      " e.TitaniumDataCaptureView.name, typeof e.TitaniumDataCaptureView[inheritKey]].join()")),
            "function,true,TitaniumDataCaptureView,function");
  EXPECT_EQ(Str(RunJS("module.TitaniumDataCaptureView === binding.getBinding(viewName).TitaniumDataCaptureView")),
            "true");
}

TEST_F(ViewTest, EachViewIsBackedByItsOwnJavaViewProxy) {
  // Indexed properties live on each view's Java object.
  EXPECT_EQ(Str(RunJS("var a = new module.TitaniumDataCaptureView({ width: 10 });"
                      "var b = module.createTitaniumDataCaptureView({ width: 20 }, 'x');"
                      "a[0] = 'first'; b[0] = 'second';"
                      "[a[0], b[0], a instanceof module.TitaniumDataCaptureView,"
                      " b instanceof module.TitaniumDataCaptureView].join()")),
            "first,second,true,true");
  EXPECT_EQ(java().viewsCreated(), 2);
  // The view class adds nothing to its prototype.
  EXPECT_EQ(Str(RunJS("Object.getOwnPropertyNames(module.TitaniumDataCaptureView.prototype).join()")),
            "constructor");
}

TEST_F(ViewTest, ASetterPlantedUnderTheViewsKeysCannotHideTheViewClass) {
  // The view binding is bound on the first read of the lazy property, after
  // the app's code has run.
  EXPECT_EQ(Str(RunJS("var received = [];"
                      "[viewName, 'TitaniumDataCaptureView', constructorKey].forEach(function (key) {"
                      "  Object.defineProperty(Object.prototype, key, { configurable: true,"
                      "    set: function (value) { received.push(typeof value); throw 'planted'; } });"
                      "});"
                      "var view = new module.TitaniumDataCaptureView();"
                      "[view instanceof module.TitaniumDataCaptureView, received.length].join()")),
            "true,0");
  EXPECT_EQ(java().viewsCreated(), 1);
}

TEST_F(ViewTest, TheViewTemplateIsCachedUntilDisposed) {
  RunJS("var first = binding.getBinding(viewName).TitaniumDataCaptureView;");
  v8::HandleScope scope(isolate());
  v8::Local<v8::Object> again;
  ASSERT_TRUE(runtime().binding(kModuleId).ToLocal(&again));
  // A second bind with another exports object, no dispose between.
  v8::Local<v8::Object> exports = v8::Object::New(isolate());
  TitaniumDataCaptureViewProxy::bindProxy(exports, context());
  SetGlobal("second", exports);
  EXPECT_EQ(Str(RunJS("second.TitaniumDataCaptureView === first")), "true");
}

}  // namespace
}  // namespace testing
}  // namespace titanium

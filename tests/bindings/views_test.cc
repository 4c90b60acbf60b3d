// The view class: the lazy property, the factory, the view binding's exports
// and the inherit functions of both classes.

#include <gtest/gtest.h>

#include <string>

#include "BindingFixture.h"
#include "ui/TitaniumDataCaptureViewProxy.h"

namespace titanium {
namespace testing {
namespace {

using com::velmora::ti::datacapture::core::velmoratitaniumdatacapturecore::
    TitaniumDataCaptureViewProxy;

using ViewTest = BindingTest;

TEST_F(ViewTest, TheViewBindingPublishesOneConstructorUnderBothKeys) {
  // The inherit function is read from the constructor, not from an instance, because
  // deriveProxyTemplate sets it on the function template itself.
  EXPECT_EQ(Str(RunJS("var e = binding.getBinding(viewName);"
                      "[typeof e.TitaniumDataCaptureView, e.TitaniumDataCaptureView === e[constructorKey],"
                      " e.TitaniumDataCaptureView.name, typeof e.TitaniumDataCaptureView[inheritKey]].join()")),
            "function,true,TitaniumDataCaptureView,function");
  // The module's lazy property and the binding lead to one constructor, so instanceof works
  // whichever way a view was made.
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

TEST_F(ViewTest, TheFactoryPassesItsArgumentsObjectAsOneValue) {
  // The lazy property is configurable, so it can be replaced by a getter that returns Spy. Spy
  // records five values per call: for ('a', 'b') one argument, which is an Arguments object of
  // length 2 holding a and b; for the empty call one Arguments object of length 0, whose two
  // missing elements join as empty strings and leave the trailing commas.
  EXPECT_EQ(Str(RunJS("var seen = [];"
                      "function Spy() { seen.push(arguments.length, Object.prototype.toString.call(arguments[0]),"
                      "  arguments[0].length, arguments[0][0], arguments[0][1]); }"
                      "Object.defineProperty(module, 'TitaniumDataCaptureView', { get: function() { return Spy; },"
                      "  configurable: true });"
                      "var made = module.createTitaniumDataCaptureView('a', 'b');"
                      "module.createTitaniumDataCaptureView();"
                      "[made instanceof Spy].concat(seen).join()")),
            "true,1,[object Arguments],2,a,b,1,[object Arguments],0,,");
}

TEST_F(ViewTest, TheLazyGetterPassesTheObjectItIsReadThrough) {
  // The wrapper records the object and passes the call on; it takes effect because the getter
  // looks lazyGet up on the shared bootstrap module at each read. The child is read first, so it
  // must come first in the list. A count of 2 also shows that this read did not replace the
  // module's own getter, for then the second read would have bypassed lazyGet.
  EXPECT_EQ(Str(RunJS("var bootstrap = kroll.NativeModule.require('bootstrap');"
                      "var lazyGet = bootstrap.lazyGet, objects = [];"
                      "bootstrap.lazyGet = function(o, b, n, ns, g) { objects.push(o); return lazyGet(o, b, n, ns, g); };"
                      "var child = Object.create(module);"
                      "var viaChild = child.TitaniumDataCaptureView;"
                      "var viaModule = module.TitaniumDataCaptureView;"
                      "bootstrap.lazyGet = lazyGet;"
                      "[objects.length, objects[0] === child, objects[1] === module, viaChild === viaModule].join()")),
            "2,true,true,true");
}

TEST_F(ViewTest, TheViewTemplateIsCachedUntilDisposed) {
  RunJS("var first = binding.getBinding(viewName).TitaniumDataCaptureView;");
  v8::HandleScope scope(isolate());
  v8::Local<v8::Object> again;
  ASSERT_TRUE(runtime().binding(kModuleId).ToLocal(&again));
  // A second bind with another exports object, no dispose between.
  v8::Local<v8::Object> exports = v8::Object::New(isolate());
  // Called directly, past getBinding and its cache. The class still holds its template, and V8
  // makes one function per template and context, so the new exports object receives the
  // constructor that already exists.
  TitaniumDataCaptureViewProxy::bindProxy(exports, context());
  SetGlobal("second", exports);
  EXPECT_EQ(Str(RunJS("second.TitaniumDataCaptureView === first")), "true");
}

TEST_F(ViewTest, InheritDerivesSubclassesOfEitherClass) {
  // Each call derives a new template, so A and B differ. The function passed in gives the subclass
  // its name and runs as its body on the new instance, which is how kind gets set. The final false
  // shows that the subclass instance's defaults() result is not the object the module returns.
  EXPECT_EQ(Str(RunJS("var inheritModule = module.constructor[inheritKey];"
                      "var A = inheritModule(function Scanner() { this.kind = 'scanner'; });"
                      "var B = inheritModule(function () {});"
                      "var s = new A();"
                      "[A !== B, A.name, s.kind, typeof s.defaults, s.defaults() === module.defaults()].join()")),
            "true,Scanner,scanner,function,false");
  // The subclass sets up no index handling of its own; v[1] works through the handlers on the
  // view's template, from which it derives.
  EXPECT_EQ(Str(RunJS("var V = module.TitaniumDataCaptureView[inheritKey](function Camera() {});"
                      "var v = new V(); v[1] = 'kept';"
                      "[V.name, v[1], v instanceof module.TitaniumDataCaptureView].join()")),
            "Camera,kept,true");
}

TEST_F(ViewTest, InheritRefusesAnythingButAFunction) {
  // With no argument at all, info[0] reads as undefined, so the missing case and the wrong types
  // take the same branch. That check has to precede the cast to a function, which is valid only
  // for a function. Both classes are tried because each has its own instantiation of inherit.
  const char* calls[] = {
      "module.constructor[inheritKey]()",
      "module.constructor[inheritKey](42)",
      "module.constructor[inheritKey]({})",
      "module.TitaniumDataCaptureView[inheritKey](null)",
  };
  for (const char* call : calls) {
    v8::HandleScope scope(isolate());
    v8::Local<v8::Value> thrown = Thrown(call);
    EXPECT_TRUE(thrown->IsString()) << call;
    EXPECT_EQ(Str(thrown),
              "inherit() requires 1 argument: the subclass constructor function")
        << call;
  }
}

}  // namespace
}  // namespace testing
}  // namespace titanium

// The bootstrap script: the text the bootstrap binding exports, what the
// script's function leaves on the module object, and the lazy property and
// factory through which the app reaches the view class.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ModuleDoubleTest.h"
#include "bootstrap/BootstrapScript.h"

namespace titanium {
namespace testing {
namespace {

using BootstrapScriptTest = ModuleDoubleTest;

TEST_F(BootstrapScriptTest, TheBootstrapExportIsTheExternalScriptText) {
  v8::HandleScope scope(isolate());
  v8::Local<v8::Value> value = RunJS("binding.bootstrap");
  ASSERT_TRUE(value->IsString());
  v8::Local<v8::String> text = value.As<v8::String>();
  // V8 reads an external string from a buffer outside its heap, so the script's characters must
  // stay in place, unchanged, while the string is in use.
  EXPECT_TRUE(text->IsExternalOneByte());
  ASSERT_EQ(static_cast<size_t>(text->Length()), bindings::bootstrapScriptLength);
  // The length leaves out the terminating NUL, and its equality with strlen also shows that no NUL
  // inside the text cuts it short.
  EXPECT_EQ(std::strlen(bindings::bootstrapScript), bindings::bootstrapScriptLength);
  EXPECT_EQ(Str(text), std::string(bindings::bootstrapScript));

  const std::string script = bindings::bootstrapScript;
  EXPECT_EQ(script.back(), '\n');
  EXPECT_EQ(script.find('\r'), std::string::npos);
  // V8 reads one-byte strings as Latin-1, which agrees with UTF-8 below 0x80. The loop variable is
  // unsigned because a signed char of 0x80 or more would be negative and pass.
  for (unsigned char c : script) ASSERT_LT(c, 0x80) << "non-ASCII byte in the script";
  EXPECT_NE(script.find(" * Warning: This file is GENERATED, and should not be modified\n"),
            std::string::npos);
}

TEST_F(BootstrapScriptTest, TheScriptLeavesExactlyItsPropertiesOnTheModule) {
  EXPECT_EQ(Str(RunJS("JSON.stringify(module.invocationAPIs)")),
            R"([{"namespace":"VelmoraTitaniumDataCaptureCore","api":"createTitaniumDataCaptureView"}])");
  EXPECT_EQ(Str(RunJS("module.apiName")), "VelmoraTitaniumDataCaptureCore");
  EXPECT_EQ(Str(RunJS("module.__propertiesDefined__")), "true");
  // join() writes undefined as an empty string, so the two commas in a row mean a getter without a
  // setter.
  EXPECT_EQ(Str(RunJS("var d = Object.getOwnPropertyDescriptor(module, 'TitaniumDataCaptureView');"
                      "[typeof d.get, d.set, d.configurable, d.enumerable].join()")),
            "function,,true,false");
  EXPECT_EQ(Str(RunJS("Object.keys(module).indexOf('TitaniumDataCaptureView')")), "-1");
  // The factory sits on the prototype: hasOwnProperty is false on the module and true one step up,
  // while typeof finds it through the chain.
  EXPECT_EQ(Str(RunJS("[module.hasOwnProperty('createTitaniumDataCaptureView'),"
                      " module.constructor.prototype.hasOwnProperty('createTitaniumDataCaptureView'),"
                      " typeof module.createTitaniumDataCaptureView].join()")),
            "false,true,function");
}

// Object.defineProperties is replaced by a counter during the second call and then put back. No
// call is counted, while invocationAPIs is a new array with one entry again: it is assigned
// afresh, not appended to.
TEST_F(BootstrapScriptTest, ASecondCallReusesTheModuleAndDefinesNothingAgain) {
  // The script evaluated again, as the runtime evaluates it.
  EXPECT_EQ(Str(RunJS("var scriptExports = {};"
                      "new Function('kroll', 'exports', binding.bootstrap)(kroll, scriptExports);"
                      "var firstAPIs = module.invocationAPIs;"
                      "var defines = 0, define = Object.defineProperties;"
                      "Object.defineProperties = function(o, p) { defines++; return define(o, p); };"
                      "var again = scriptExports.bootstrap(binding);"
                      "Object.defineProperties = define;"
                      "[again === module, defines, module.invocationAPIs !== firstAPIs,"
                      " module.invocationAPIs.length, module.invocationAPIs[0].api].join()")),
            "true,0,true,1,createTitaniumDataCaptureView");
  EXPECT_EQ(java().modulesCreated(), 1);
}

// Spy can replace the view class because the property is configurable. For ('a', 'b') it gets one
// argument, an Arguments object of length 2. Without arguments it still gets one, of length 0,
// whose two missing elements join as empty strings, hence the trailing "0,,".
TEST_F(BootstrapScriptTest, TheFactoryPassesItsArgumentsObjectAsOneValue) {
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

// Wrapping lazyGet after the script has run works because the getter looks it up on the bootstrap
// object when it is read. The read through child must not settle the property for the module: two
// calls are counted, each with its own object, and both give the same class.
TEST_F(BootstrapScriptTest, TheLazyGetterPassesTheObjectItIsReadThrough) {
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

}  // namespace
}  // namespace testing
}  // namespace titanium

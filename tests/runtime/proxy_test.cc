// Proxy templates: construction of the Java object, the native proxy in
// internal field 0, indexed properties and property changes forwarded to
// the Java KrollProxy, and the proxies' lifetime.

#include <gtest/gtest.h>

#include <string>

#include "Jni.h"
#include "RuntimeTest.h"
#include "titanium/Proxy.h"

namespace titanium {
namespace testing {
namespace {

constexpr char kProbeProxy[] = "com/velmora/ti/test/ProbeProxy";

class ProxyTest : public RuntimeTest {
 protected:
  // Publishes as `name` a constructor for `javaClass` derived from the
  // runtime's module template, with the indexed handlers and a "title"
  // property whose changes go to Java, the way a module binding does it.
  void Publish(const char* name, const char* javaClass, const char* body = nullptr) {
    v8::HandleScope scope(isolate());
    v8::Local<v8::Function> callback;
    if (body != nullptr) callback = RunJS(body).As<v8::Function>();
    v8::Local<v8::FunctionTemplate> templ = Proxy::inheritProxyTemplate(
        isolate(), KrollModule::getProxyTemplate(isolate()), JavaClass(javaClass),
        v8::String::NewFromUtf8(isolate(), name).ToLocalChecked(), callback);
    ASSERT_FALSE(templ.IsEmpty());
    templ->InstanceTemplate()->SetHandler(v8::IndexedPropertyHandlerConfiguration(
        Proxy::getIndexedProperty, Proxy::setIndexedProperty));
    templ->InstanceTemplate()->SetAccessor(
        v8::String::NewFromUtf8(isolate(), "title").ToLocalChecked(), nullptr,
        Proxy::onPropertyChanged);
    SetGlobal(name, templ->GetFunction(context()).ToLocalChecked());
  }

  jint JavaConstructed() {
    jclass probe = JavaClass(kProbeProxy);
    return env()->GetStaticIntField(probe, env()->GetStaticFieldID(probe, "constructed", "I"));
  }

  // The Java object behind the JavaScript object `global`.
  jobject JavaObjectOf(const char* global) {
    v8::HandleScope scope(isolate());
    v8::Local<v8::Object> object = RunJS(global).As<v8::Object>();
    EXPECT_EQ(object->InternalFieldCount(), 1);
    auto* proxy = static_cast<JavaObject*>(object->GetAlignedPointerFromInternalField(0));
    if (proxy == nullptr) return nullptr;
    // A reference of the test's own; the proxy's is handed back at once.
    jobject handedOut = proxy->getJavaObject();
    jobject java = env()->NewLocalRef(handedOut);
    proxy->unreferenceJavaObject(handedOut);
    return java;
  }
};

TEST_F(ProxyTest, NewCreatesTheJavaObjectBehindTheProxy) {
  Publish("Probe", kProbeProxy);
  const jint before = JavaConstructed();
  const long proxiesBefore = host::Stats::liveProxies();
  RunJS("var probe = new Probe();");
  EXPECT_EQ(JavaConstructed(), before + 1);
  EXPECT_EQ(host::Stats::liveProxies(), proxiesBefore + 1);
  jobject java = JavaObjectOf("probe");
  ASSERT_NE(java, nullptr);
  EXPECT_TRUE(env()->IsInstanceOf(java, JavaClass(kProbeProxy)));
  EXPECT_EQ(Str(RunJS("probe instanceof Probe")), "true");
}

TEST_F(ProxyTest, IndexedPropertiesLiveInJava) {
  Publish("Probe", kProbeProxy);
  RunJS("var probe = new Probe(); probe[3] = 'three'; probe[7] = [1, 'x'];");
  jobject java = JavaObjectOf("probe");
  jclass krollProxy = JavaClass("org/appcelerator/kroll/KrollProxy");
  jmethodID get = env()->GetMethodID(krollProxy, "getIndexedProperty", "(I)Ljava/lang/Object;");
  LocalRef three = CallObject(env(), java, get, 3);
  EXPECT_EQ(Describe(env(), three.get()), "String(three)");
  LocalRef seven = CallObject(env(), java, get, 7);
  EXPECT_EQ(Describe(env(), seven.get()), "[Double(1.0), String(x)]");
  EXPECT_EQ(Str(RunJS("JSON.stringify([probe[3], probe[7], probe[0]])")),
            "[\"three\",[1,\"x\"],null]");
  EXPECT_EQ(Str(RunJS("probe[0]")), "undefined");
}

TEST_F(ProxyTest, PropertyChangesReachJava) {
  Publish("Probe", kProbeProxy);
  RunJS("var probe = new Probe(); probe.title = 'Scan \\u00e9';");
  jobject java = JavaObjectOf("probe");
  jclass krollProxy = JavaClass("org/appcelerator/kroll/KrollProxy");
  jmethodID getProperty =
      env()->GetMethodID(krollProxy, "getProperty", "(Ljava/lang/String;)Ljava/lang/Object;");
  LocalRef name = Own(env(), env()->NewStringUTF("title"));
  LocalRef title = CallObject(env(), java, getProperty, name.get());
  EXPECT_EQ(Describe(env(), title.get()), "String(Scan \xC3\xA9)");
}

TEST_F(ProxyTest, TheCallbackRunsAsTheConstructorBody) {
  Publish("Sum", kProbeProxy, "(function (a, b) { this.sum = a + b; this.self = this; })");
  EXPECT_EQ(Str(RunJS("var s = new Sum(2, 3); s.sum + ':' + (s.self === s)")), "5:true");
  EXPECT_EQ(ThrownString("new Sum(1n, 1)"),
            "TypeError: Cannot mix BigInt and other types, use explicit conversions");
}

TEST_F(ProxyTest, ConstructorFailuresAreJsExceptions) {
  Publish("Probe", kProbeProxy);
  Publish("Throwing", "com/velmora/ti/test/ThrowingProxy");
  EXPECT_EQ(ThrownString("Probe()"), "Probe is a constructor: call it with 'new'");
  EXPECT_EQ(ThrownString("new Throwing()"),
            "Error: java.lang.IllegalArgumentException: no proxy for you");
  EXPECT_EQ(Str(RunJS("try { new Throwing(); } catch (e) { e.javaClass }")),
            "java.lang.IllegalArgumentException");
}

TEST_F(ProxyTest, NoJavaClassNoTemplate) {
  v8::HandleScope scope(isolate());
  EXPECT_TRUE(Proxy::inheritProxyTemplate(isolate(), KrollModule::getProxyTemplate(isolate()),
                                          nullptr, v8::String::Empty(isolate()),
                                          v8::Local<v8::Function>())
                  .IsEmpty());
}

TEST_F(ProxyTest, IndexedAccessWithoutANativeProxyIsNotIntercepted) {
  Publish("Probe", kProbeProxy);
  // An object inheriting from a proxy has no internal field of its own.
  EXPECT_EQ(Str(RunJS("var o = Object.create(new Probe()); o[1] = 'own'; o[1]")), "own");
}

TEST_F(ProxyTest, CollectedProxiesAndSurvivorsAreDeleted) {
  Publish("Probe", kProbeProxy);
  const long before = host::Stats::liveProxies();
  RunJS("(() => { for (let i = 0; i < 20; i++) new Probe(); })(); var kept = new Probe();");
  CollectGarbage();
  EXPECT_EQ(host::Stats::liveProxies(), before + 1);
  RestartRuntime();
  EXPECT_EQ(host::Stats::liveProxies(), 0);
}

// A script hands Java a new function over and over within one turn (a loop
// of calls with a callback), and Java lets each go at once: what Java has
// collected is released within the turn, so what V8 holds for Java stays
// bounded by what Java has not collected yet, not by the length of the loop.
TEST_F(ProxyTest, FunctionsJavaLetsGoAreReleasedWithinOneTurn) {
  constexpr int kCalls = 100000;
  constexpr int kCollectEvery = 10000;  // Java collects this often
  Publish("Dropping", "com/velmora/ti/test/DroppingProxy");
  RunJS("var dropping = new Dropping();");
  CollectGarbage();
  const long functionsBefore = host::Stats::liveFunctions();
  v8::HeapStatistics before;
  isolate()->GetHeapStatistics(&before);

  RunJS("for (let i = 0; i < " + std::to_string(kCalls) + "; i++) {"
        "  dropping[0] = () => i;"
        "  if (i % " + std::to_string(kCollectEvery) + " === 0) dropping[1] = 'collect';"
        "}");
  // Still the same turn: the runtime has run no pending tasks since.
  const long held = host::Stats::liveFunctions() - functionsBefore;
  CollectGarbage();
  v8::HeapStatistics after;
  isolate()->GetHeapStatistics(&after);
  const long heapGrowth = static_cast<long>(after.used_heap_size()) -
                          static_cast<long>(before.used_heap_size());
  const long handleGrowth = static_cast<long>(after.used_global_handles_size()) -
                            static_cast<long>(before.used_global_handles_size());
  RecordProperty("functions_held", static_cast<int>(held));
  RecordProperty("heap_growth_bytes", static_cast<int>(heapGrowth));
  // Held until the turn ended, every function would take about 100 bytes of
  // heap and 32 of global handles: 10 MB and 3 MB here.
  EXPECT_LT(held, kCalls / 2);
  EXPECT_LT(heapGrowth, 4L << 20);
  EXPECT_LT(handleGrowth, 1L << 20);
}

TEST_F(ProxyTest, BaseTemplatesAreBuiltOnceUntilDisposed) {
  v8::HandleScope scope(isolate());
  v8::Local<v8::FunctionTemplate> module = KrollModule::getProxyTemplate(isolate());
  EXPECT_EQ(KrollModule::getProxyTemplate(isolate()), module);
  v8::Local<v8::FunctionTemplate> view = TiViewProxy::getProxyTemplate(isolate());
  EXPECT_NE(view, module);
  KrollModule::dispose(isolate());
  EXPECT_NE(KrollModule::getProxyTemplate(isolate()), module);
  EXPECT_EQ(TiViewProxy::getProxyTemplate(isolate()), view);
}

TEST_F(ProxyTest, KeysAreSetWhileTheRuntimeLives) {
  v8::HandleScope scope(isolate());
  EXPECT_EQ(Str(v8::Local<v8::String>::New(isolate(), Proxy::inheritSymbol)), "inherit");
  EXPECT_EQ(Str(v8::Local<v8::String>::New(isolate(), Proxy::constructorSymbol)),
            "__constructor__");
}

}  // namespace
}  // namespace testing
}  // namespace titanium

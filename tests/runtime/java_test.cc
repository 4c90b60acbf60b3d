// The runtime's JNI services: Java exceptions as JavaScript Errors, the
// class cache and the environment of foreign threads.

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Jni.h"
#include "RuntimeTest.h"
#include "titanium/JNIUtil.h"
#include "titanium/JSException.h"

namespace titanium {
namespace testing {
namespace {

constexpr char kProbes[] = "com/velmora/ti/test/Probes";

class JavaTest : public RuntimeTest {
 protected:
  // Runs fromJavaException and exposes what it threw as the global `error`.
  void Translate(jthrowable throwable) {
    v8::HandleScope scope(isolate());
    v8::TryCatch tryCatch(isolate());
    JSException::fromJavaException(isolate(), throwable);
    EXPECT_TRUE(tryCatch.HasCaught());
    EXPECT_FALSE(env()->ExceptionCheck()) << "the Java exception is still pending";
    SetGlobal("error", tryCatch.Exception());
  }
};

TEST_F(JavaTest, PendingJavaExceptionBecomesAnErrorAndIsCleared) {
  LocalRef message = Own(env(), env()->NewStringUTF("boom"));
  jclass probes = JavaClass(kProbes);
  env()->CallStaticVoidMethod(probes, env()->GetStaticMethodID(probes, "fail", "(Ljava/lang/String;)V"),
                              message.get());
  ASSERT_TRUE(env()->ExceptionCheck());
  Translate(nullptr);
  EXPECT_EQ(Str(RunJS("error instanceof Error")), "true");
  EXPECT_EQ(Str(RunJS("error.message")), "java.lang.IllegalStateException: boom");
  EXPECT_EQ(Str(RunJS("error.javaClass")), "java.lang.IllegalStateException");
  EXPECT_EQ(Str(RunJS("error.nativeStack.split('\\n')[1].trim()")).rfind(
                "at com.velmora.ti.test.Probes.fail(Probes.java:", 0),
            0u);  // The Java stack trace for scripts that catch the Error, not enumerable.
  EXPECT_EQ(Str(RunJS("error.javaStack === error.nativeStack")), "true");
  EXPECT_EQ(Str(RunJS("error.javaStack.split('\\n')[0]")), "java.lang.IllegalStateException: boom");
  EXPECT_EQ(Str(RunJS("Object.keys(error).includes('javaStack')")), "false");
}

TEST_F(JavaTest, GivenThrowableBecomesAnError) {
  LocalRef message = Own(env(), env()->NewStringUTF("not thrown \xC3\xA9"));
  LocalRef throwable = CallStatic(env(), kProbes, "unthrown",
                                  "(Ljava/lang/String;)Ljava/lang/Throwable;", message.get());
  Translate(static_cast<jthrowable>(throwable.get()));
  EXPECT_EQ(Str(RunJS("error.message")),
            "java.lang.UnsupportedOperationException: not thrown \xC3\xA9");
  EXPECT_EQ(Str(RunJS("error.javaClass")), "java.lang.UnsupportedOperationException");
  EXPECT_EQ(Str(RunJS("typeof error.nativeStack")), "string");
}

TEST_F(JavaTest, NothingPendingGivesAnUnknownJavaException) {
  Translate(nullptr);
  EXPECT_EQ(Str(RunJS("String(error)")), "Error: Unknown Java exception");
}

// A function for scripts that calls Java, which throws, and translates the
// exception the way every caller of Java does.
void FailInJava(const v8::FunctionCallbackInfo<v8::Value>& info) {
  ThrowInJava(JNIUtil::getJNIEnv(), "thrown again");
  JSException::fromJavaException(info.GetIsolate(), nullptr);
}

// An accessor planted on Object.prototype under a property the translation
// sets runs while the translation is under way; it translates again, nested
// as deep as the script likes. No translation may hold local references
// while the script runs (-Xcheck:jni: "JNI local refs: 33, exceeds capacity").
TEST_F(JavaTest, NestedTranslationsHoldNoLocalReferencesWhileTheScriptRuns) {
  // Nested to a depth, or until the stack runs out (kDeepest), which takes
  // far more than 32 references' worth of nesting in every build.
  constexpr int kDeepest = 1000000;
  struct Case {
    const char* property;
    int depth;
  };
  const Case cases[] = {
      {"javaClass", 20}, {"javaClass", kDeepest}, {"nativeStack", 20}, {"nativeStack", kDeepest}};
  {
    v8::HandleScope scope(isolate());
    SetGlobal("failInJava", v8::Function::New(context(), FailInJava).ToLocalChecked());
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.property) + " " + std::to_string(c.depth));
    v8::HandleScope scope(isolate());
    RunJS(std::string("var depth = 0, inner = []; Object.defineProperty(Object.prototype, '") +
          c.property +
          "', { configurable: true, get() { return undefined; }, set(v) {"
          "  if (++depth < " + std::to_string(c.depth) + ") {"
          "    try { failInJava(); } catch (e) { if (inner.length < 2) inner.push(e.message); }"
          "  } } });");
    EXPECT_EQ(ThrownString("failInJava()"), "Error: java.lang.IllegalStateException: thrown again");
    const int depth =
        RunJS("delete Object.prototype." + std::string(c.property) + "; depth")
            ->Int32Value(context())
            .FromMaybe(0);
    if (c.depth == kDeepest) {
      EXPECT_GE(depth, 100);
    } else {
      EXPECT_EQ(depth, c.depth);
    }
    EXPECT_EQ(Str(RunJS("inner.join('|')")),
              "java.lang.IllegalStateException: thrown again|"
              "java.lang.IllegalStateException: thrown again");
  }
}

TEST_F(JavaTest, FindClassKeepsOneGlobalReferencePerClass) {
  const char* names[] = {"com/velmora/ti/test/ProbeProxy", "java/util/ArrayList"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const long before = host::Stats::globalReferences();
    jclass first = JNIUtil::findClass(name);
    ASSERT_NE(first, nullptr);
    const long afterFirst = host::Stats::globalReferences();
    EXPECT_LE(afterFirst, before + 1);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(JNIUtil::findClass(name), first);
    EXPECT_EQ(host::Stats::globalReferences(), afterFirst);
    EXPECT_EQ(env()->GetObjectRefType(first), JNIGlobalRefType);
  }
}

TEST_F(JavaTest, MissingClassIsNullWithNothingPending) {
  const long before = host::Stats::globalReferences();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(JNIUtil::findClass("com/velmora/ti/NoSuchClass"), nullptr);
    EXPECT_FALSE(env()->ExceptionCheck());
  }
  EXPECT_EQ(host::Stats::globalReferences(), before);
}

TEST_F(JavaTest, ForeignThreadsGetTheirOwnEnvironment) {
  EXPECT_EQ(JNIScope::current, env());
  EXPECT_EQ(JNIUtil::getJNIEnv(), env());
  JNIEnv* foreign = nullptr;
  bool foundClass = false;
  std::thread thread([&] {
    foreign = JNIUtil::getJNIEnv();
    foundClass = foreign != nullptr && JNIUtil::findClass("java/util/HashMap") != nullptr;
  });
  thread.join();
  EXPECT_NE(foreign, nullptr);
  EXPECT_NE(foreign, env());
  EXPECT_TRUE(foundClass);
}

}  // namespace
}  // namespace testing
}  // namespace titanium

// JavaScript functions handed to Java as KrollFunction and called back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Jni.h"
#include "RuntimeTest.h"
#include "titanium/TypeConverter.h"

namespace titanium {
namespace testing {
namespace {

using namespace std::string_literals;

constexpr char kCallbacks[] = "com/velmora/ti/test/Callbacks";
// JNI looks a method up by its exact signature. If the Java declaration changes and this does not,
// CallStatic reports the method as not found.
constexpr char kFunctionArgs[] =
    "(Lorg/appcelerator/kroll/KrollFunction;[Ljava/lang/Object;)Ljava/lang/String;";

class FunctionTest : public RuntimeTest {
 protected:
  // The Java form of a JavaScript value (a KrollFunction for a function).
  LocalRef ToJava(const std::string& source) {
    // The handles end with this scope, but the Java object outlives it, and a KrollFunction made
    // here can still be called later. Own also accepts the null that null or undefined converts
    // to.
    v8::HandleScope scope(isolate());
    bool isNew = false;
    jobject value = TypeConverter::jsValueToJavaObject(isolate(), env(), RunJS(source), &isNew);
    return Own(env(), value);
  }
};

TEST_F(FunctionTest, JavaCallsBackSynchronously) {
  struct Case {
    const char* function;
    const char* args;
    // A std::string because a plain C string would end at the NUL. The case that contains one is
    // written with the s suffix, which keeps the full length of the literal.
    std::string outcome;  // may hold a NUL
  };
  // Arguments and results go through the same conversions as other values, so 2 + 3 comes back as
  // Double(5.0). A result that cannot be converted, such as a symbol, reaches Java as an exception
  // although the function itself returned normally. If even the thrown value has no text, a fixed
  // placeholder takes its place.
  const Case cases[] = {
      {"(a, b) => a + b", "[2, 3]", "returned Double(5.0)"},
      {"(s) => s.toUpperCase() + '\\u00e9'", "['abc']", "returned String(ABC\xC3\xA9)"},
      {"(o) => o.k", "[{ k: [1, null] }]", "returned [Double(1.0), null]"},
      {"function () { return arguments.length; }", "[]", "returned Double(0.0)"},
      {"() => undefined", "[]", "returned null"},
      {"() => () => 1", "[]", "returned KrollFunction"},
      {"() => { throw new Error('boom'); }", "[]",
       "threw org.appcelerator.kroll.KrollException: Error: boom"},
      {"() => Symbol()", "[]",
       "threw org.appcelerator.kroll.KrollException: TypeError: Cannot convert a Symbol value "
       "to a string"},
      // The exception's text reaches Java character for character.
      {"() => { throw 'emoji \\ud83d\\ude00!'; }", "[]",
       "threw org.appcelerator.kroll.KrollException: emoji \xF0\x9F\x98\x80!"},
      {"() => { throw 'nul \\0 after'; }", "[]",
       "threw org.appcelerator.kroll.KrollException: nul \0 after"s},
      {"() => { throw new Error('caf\\u00e9 \\u4e2d'); }", "[]",
       "threw org.appcelerator.kroll.KrollException: Error: caf\xC3\xA9 \xE4\xB8\xAD"},
      {"() => { throw { toString() { throw 'no text'; } }; }", "[]",
       "threw org.appcelerator.kroll.KrollException: <unprintable>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    // The parentheses make the source an expression. Without them, `function () {...}` would be
    // parsed as a declaration, which needs a name.
    LocalRef function = ToJava(std::string("(") + c.function + ")");
    LocalRef args = ToJava(c.args);
    LocalRef outcome = CallStatic(env(), kCallbacks, "call", kFunctionArgs, function.get(), args.get());
    EXPECT_EQ(Utf8(env(), outcome.get()), c.outcome);
  }
}

TEST_F(FunctionTest, SynchronousCallsFromOtherThreadsAreRefused) {
  RunJS("var called = false;");
  LocalRef function = ToJava("(() => { called = true; })");
  LocalRef outcome = CallStatic(env(), kCallbacks, "callOnOtherThread",
                                "(Lorg/appcelerator/kroll/KrollFunction;)Ljava/lang/String;",
                                function.get());
  EXPECT_EQ(Utf8(env(), outcome.get()),
            "java.lang.IllegalStateException: KrollFunction.call must run on the JavaScript "
            "thread of a live runtime; use callAsync from other threads");
  // The message alone would not show that the refusal came before the call. The flag shows that
  // the function body did not run.
  EXPECT_EQ(Str(RunJS("called")), "false");
}

TEST_F(FunctionTest, AsynchronousCallsRunWhenTheRuntimeRunsItsTasks) {
  RunJS("var received = [];");
  LocalRef function = ToJava("((a, b) => { received.push(a, b); })");
  LocalRef args = ToJava("['later', 1]");
  LocalRef outcome = CallStatic(env(), kCallbacks, "callAsyncOnOtherThread",
                                "(Lorg/appcelerator/kroll/KrollFunction;[Ljava/lang/Object;)"
                                "Ljava/lang/String;",
                                function.get(), args.get());
  // "ok" means only that the call was accepted. The function runs later, on this thread, inside
  // runPendingTasks, which returns how many tasks it ran: one here, and none the second time
  // because the queue is empty again.
  EXPECT_EQ(Utf8(env(), outcome.get()), "ok");
  EXPECT_EQ(Str(RunJS("JSON.stringify(received)")), "[]");
  EXPECT_EQ(runtime().runPendingTasks(), 1);
  EXPECT_EQ(Str(RunJS("JSON.stringify(received)")), "[\"later\",1]");
  EXPECT_EQ(runtime().runPendingTasks(), 0);
}

TEST_F(FunctionTest, AsynchronousExceptionsAreLogged) {
  struct Case {
    const char* function;
    const char* args;
    const char* logged;
  };
  const Case cases[] = {
      {"(() => { throw new Error('async boom'); })", "[]",
       "Uncaught Error: async boom at <test>:1"},
      // Thrown by a built-in function that Java calls: no script position.
      {"BigInt", "['x']", "Uncaught SyntaxError: Cannot convert x to a BigInt"},
      {"JSON.parse", "['{']",
       "Uncaught SyntaxError: Unexpected end of JSON input"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    // Cleared for each case, so that the single entry expected below comes from this call.
    ClearLogs();
    LocalRef function = ToJava(c.function);
    LocalRef args = ToJava(c.args);
    CallStaticVoid(env(), kCallbacks, "callAsync",
                   "(Lorg/appcelerator/kroll/KrollFunction;[Ljava/lang/Object;)V", function.get(),
                   args.get());
    // Although the function throws, the task counts as run, and the exception is logged instead of
    // reaching the caller of runPendingTasks.
    EXPECT_EQ(runtime().runPendingTasks(), 1);
    // Must stop the test on a mismatch, since the lines below index the first entry.
    ASSERT_EQ(Logs().size(), 1u);
    EXPECT_EQ(Logs()[0].priority, 6);
    EXPECT_EQ(Logs()[0].tag, "TiRuntime");
    EXPECT_EQ(Logs()[0].text, c.logged);
  }
}

TEST_F(FunctionTest, AFunctionComesBackAsItself) {
  // One scope spans the whole test because the original handle and the one that comes back are
  // compared at the end. Converting the KrollFunction has to yield the very same function, not a
  // wrapper that merely calls it.
  v8::HandleScope scope(isolate());
  v8::Local<v8::Value> function = RunJS("(function original() {})");
  bool isNew = false;
  LocalRef java = Own(env(), TypeConverter::jsValueToJavaObject(isolate(), env(), function, &isNew));
  v8::Local<v8::Value> back = TypeConverter::javaObjectToJsValue(isolate(), env(), java.get());
  EXPECT_TRUE(back->StrictEquals(function));
}

TEST_F(FunctionTest, FunctionsJavaDropsAreReleased) {
  // The comparisons are relative to this count, so functions left alive by earlier work do not
  // disturb them.
  const long before = host::Stats::liveFunctions();
  // Held until counted: a collection meanwhile would let making the next
  // one hand back those Java has already dropped.
  std::vector<jobject> held;
  // The local reference from ToJava is deleted at the end of this statement, leaving the global
  // one as the test's only hold on the function.
  for (int i = 0; i < 100; ++i) held.push_back(env()->NewGlobalRef(ToJava("(() => 1)").get()));
  EXPECT_EQ(host::Stats::liveFunctions(), before + 100);
  for (jobject function : held) env()->DeleteGlobalRef(function);
  // Java's collector decides when the cleaner runs: ask, within a bound.
  for (int attempt = 0; attempt < 50 && host::Stats::liveFunctions() > before; ++attempt) {
    // Pending tasks are run after each request, so that a release waiting for the JavaScript
    // thread can take effect before the count is read again. If the functions are not released
    // within the bound, the final expectation fails instead of the test hanging.
    CallStaticVoid(env(), kCallbacks, "collect", "()V");
    runtime().runPendingTasks();
  }
  EXPECT_EQ(host::Stats::liveFunctions(), before);
}

TEST_F(FunctionTest, FunctionsOfAnEndedRuntimeRefuseCalls) {
  LocalRef function = ToJava("(() => 1)");
  // The Java side keeps the function across the restart, so the local reference can be dropped
  // first. It is fetched again below through `kept`.
  CallStaticVoid(env(), kCallbacks, "keep", "(Lorg/appcelerator/kroll/KrollFunction;)V",
                 function.get());
  function.reset();
  RestartRuntime();
  // Ending the runtime releases its functions even while Java still holds one, so the count is
  // zero and not relative to an earlier value.
  EXPECT_EQ(host::Stats::liveFunctions(), 0);

  LocalRef kept = CallStatic(env(), kCallbacks, "kept", "()Lorg/appcelerator/kroll/KrollFunction;");
  LocalRef outcome = CallStatic(env(), kCallbacks, "call", kFunctionArgs, kept.get(), nullptr);
  EXPECT_EQ(Utf8(env(), outcome.get()),
            "threw java.lang.IllegalStateException: KrollFunction belongs to a JavaScript runtime "
            "that has ended");
  // Unlike a call on a live runtime, where other threads may use callAsync, this is refused at
  // once and not queued.
  LocalRef asyncOutcome = CallStatic(env(), kCallbacks, "callAsyncOnOtherThread",
                                     "(Lorg/appcelerator/kroll/KrollFunction;[Ljava/lang/Object;)"
                                     "Ljava/lang/String;",
                                     kept.get(), nullptr);
  EXPECT_EQ(Utf8(env(), asyncOutcome.get()),
            "java.lang.IllegalStateException: KrollFunction belongs to a JavaScript runtime that "
            "has ended");
  // Opened only after the restart, because a HandleScope belongs to the isolate it was created on.
  v8::HandleScope scope(isolate());
  v8::TryCatch tryCatch(isolate());
  EXPECT_TRUE(TypeConverter::javaObjectToJsValue(isolate(), env(), kept.get()).IsEmpty());
  EXPECT_EQ(Str(tryCatch.Exception()),
            "Error: KrollFunction belongs to a JavaScript runtime that has ended");
  CallStaticVoid(env(), kCallbacks, "forget", "()V");
}

}  // namespace
}  // namespace testing
}  // namespace titanium

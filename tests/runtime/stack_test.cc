// The JavaScript thread: JavaScript runs on a stack the host sizes itself,
// with V8's limit a fixed margin above the JVM's guard zones, so native code
// called at the limit (logging, JNI, Java) has room in every build.

#include <gtest/gtest.h>
#include <jni.h>

#include <string>

#include "AndroidLog.h"
#include "Jni.h"
#include "RuntimeTest.h"
#include "TiLog.h"
#include "titanium/JNIUtil.h"
#include "titanium/JSException.h"

namespace titanium {
namespace testing {
namespace {

// What the module's members do on a failure, for scripts: formats a log line
// and calls Java, which throws.
void LogAndCallJava(const v8::FunctionCallbackInfo<v8::Value>& info) {
  char line[256];
  std::snprintf(line, sizeof line, "%s %d %f", "refused at depth", info.Length(), 1.5);
  __android_log_print(ANDROID_LOG_ERROR, "StackTest", "%s", line);
  ThrowInJava(JNIUtil::getJNIEnv(), "refused");
  JSException::fromJavaException(info.GetIsolate(), nullptr);
}

class StackTest : public RuntimeTest {};

TEST_F(StackTest, TestsRunOnTheJavaScriptThread) { EXPECT_TRUE(host::JsThread::current()); }

TEST_F(StackTest, AnotherJavaScriptThreadIsAttachedToTheJvmForItsLife) {
  bool current = false;
  bool attached = false;
  std::string error;
  ASSERT_TRUE(host::JsThread::run(
      [&] {
        current = host::JsThread::current();
        void* env = nullptr;
        attached = host::Process::vm()->GetEnv(&env, JNI_VERSION_1_6) == JNI_OK;
      },
      &error))
      << error;
  EXPECT_TRUE(current);
  EXPECT_TRUE(attached);
}

// Recursion until V8 stops it, then at every depth on the way back up,
// straight from the catch block, native code that logs and calls Java.
TEST_F(StackTest, NativeCodeCalledAtTheLimitHasRoom) {
  {
    v8::HandleScope scope(isolate());
    SetGlobal("logAndCallJava", v8::Function::New(context(), LogAndCallJava).ToLocalChecked());
  }
  // The lines are formatted all the same; only their thousands of copies
  // are spared.
  ti_log_set_sink([](int, const char*, const char*, void*) {}, nullptr);
  EXPECT_EQ(Str(RunJS("var answered = 0, other = '';"
                      "function descend() {"
                      "  try { descend(); } catch (e) {"
                      "    try { logAndCallJava(); } finally {"
                      "      if (String(e) === 'Error: java.lang.IllegalStateException: refused') {"
                      "        answered++;"
                      "      } else if (!(e instanceof RangeError)) { other = String(e); }"
                      "    }"
                      "  }"
                      "}"
                      "try { descend(); } catch (e) {}"
                      "[answered > 100, other].join()")),
            "true,");
}

}  // namespace
}  // namespace testing
}  // namespace titanium

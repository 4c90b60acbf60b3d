// The desktop liblog and the runtime's exception report.

#include <gtest/gtest.h>

#include <string>

#include "AndroidLog.h"
#include "RuntimeTest.h"
#include "TiLog.h"
#include "titanium/V8Util.h"

namespace titanium {
namespace testing {
namespace {

class LogTest : public RuntimeTest {};

TEST_F(LogTest, LinesAreLogcatStyleOnStderr) {
  struct Case {
    int priority;
    const char* line;
  };
  const Case cases[] = {
      {ANDROID_LOG_VERBOSE, "V/Tag: value 5\n"}, {ANDROID_LOG_DEBUG, "D/Tag: value 5\n"},
      {ANDROID_LOG_INFO, "I/Tag: value 5\n"},    {ANDROID_LOG_WARN, "W/Tag: value 5\n"},
      {ANDROID_LOG_ERROR, "E/Tag: value 5\n"},   {ANDROID_LOG_FATAL, "F/Tag: value 5\n"},
  };
  // Clearing the sink sends the lines to stderr, which this test reads; it must happen before the
  // first capture.
  ti_log_set_sink(nullptr, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ::testing::internal::CaptureStderr();
    __android_log_print(c.priority, "Tag", "value %d", 5);
    // The comparison is exact, so the one call must write a single line, newline included, and
    // nothing else: ANDROID_LOG_WARN with 5 gives "W/Tag: value 5\n".
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
  }
}

TEST_F(LogTest, TheSinkReceivesPriorityTagAndText) {
  __android_log_print(ANDROID_LOG_ERROR, "com.velmora.ti.datacapture.core",
                      "Couldn't find binding: %s, returning undefined", "x");
  // The text is matched after formatting, with "x" already in place of %s.
  EXPECT_TRUE(Logged(ANDROID_LOG_ERROR, "com.velmora.ti.datacapture.core",
                     "Couldn't find binding: x, returning undefined"));
}

TEST_F(LogTest, FatalExceptionReportsMessageAndPlace) {
  v8::HandleScope scope(isolate());
  // Must be in scope before the script runs, so that the exception is still held here when
  // fatalException reads it.
  v8::TryCatch tryCatch(isolate());
  EXPECT_TRUE(runtime().run("\n\nnull.property", "broken.js").IsEmpty());
  V8Util::fatalException(isolate(), tryCatch);
  EXPECT_TRUE(Logged(ANDROID_LOG_ERROR, "TiRuntime",
                     "Uncaught TypeError: Cannot read properties of null (reading 'property') "
                     "at broken.js:3"));
}

}  // namespace
}  // namespace testing
}  // namespace titanium

/*
 * Registers the object as the log's sink on construction and collects the lines handed to the
 * static callback, which finds its object again through the data pointer.
 */
#include "LogCapture.h"

#include "TiLog.h"

namespace titanium {
namespace testing {

LogCapture::LogCapture() { ti_log_set_sink(&LogCapture::capture, this); }

LogCapture::~LogCapture() { stop(); }

void LogCapture::stop() {
  // Without this check the destructor, running after an earlier stop(), would remove a sink that a
  // newer capture has set since.
  if (!capturing_) return;
  ti_log_set_sink(nullptr, nullptr);
  capturing_ = false;
}

bool LogCapture::contains(int priority, const std::string& tag, const std::string& text) const {
  for (const LogLine& line : lines_) {
    if (line.priority == priority && line.tag == tag && line.text == text) return true;
  }
  return false;
}

void LogCapture::capture(int priority, const char* tag, const char* text, void* data) {
  static_cast<LogCapture*>(data)->lines_.push_back(LogLine{priority, tag, text});
}

}  // namespace testing
}  // namespace titanium

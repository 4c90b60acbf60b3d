// The lines the module and the runtime write to the host's Android log,
// captured for a test or a fuzz run.
#pragma once

#include <string>
#include <vector>

namespace titanium {
namespace testing {

struct LogLine {
  int priority;
  std::string tag;
  std::string text;
};

// Takes every line the host liblog writes from construction until stop() or
// destruction. The log has one sink, so one capture at a time.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  void stop();

  const std::vector<LogLine>& lines() const { return lines_; }
  void clear() { lines_.clear(); }
  bool contains(int priority, const std::string& tag, const std::string& text) const;

 private:
  static void capture(int priority, const char* tag, const char* text, void* data);

  std::vector<LogLine> lines_;
  bool capturing_ = true;
};

}  // namespace testing
}  // namespace titanium

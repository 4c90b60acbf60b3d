#include "LogLines.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

#include "AndroidLog.h"
#include "JavaSignatures.h"
#include "TiLog.h"

namespace tihost {

namespace {

// The tag and prefix under which the runtime reports an exception it caught
// for nobody (V8Util::fatalException).
constexpr char kRuntimeTag[] = "TiRuntime";
constexpr char kUncaughtPrefix[] = "Uncaught ";

struct SinkState {
  std::mutex mutex;
  bool quiet = false;
  bool haveReport = false;
  std::string report;
  std::set<std::string> hintsGiven;  // each missing method's hint once
};

SinkState& sinkState() {
  static SinkState* state = new SinkState;  // logging may run at exit
  return *state;
}

void sink(int priority, const char* tag, const char* text, void* data) {
  auto* state = static_cast<SinkState*>(data);
  std::lock_guard<std::mutex> lock(state->mutex);
  const std::size_t prefixLength = sizeof kUncaughtPrefix - 1;
  if (priority == ANDROID_LOG_ERROR && std::strcmp(tag, kRuntimeTag) == 0 &&
      std::strncmp(text, kUncaughtPrefix, prefixLength) == 0) {
    if (!state->haveReport) {
      state->haveReport = true;
      state->report = text + prefixLength;
    }
    return;  // ti-host prints it as the script's failure
  }
  if (state->quiet) return;
  std::fflush(stdout);
  ti_log_write_line(priority, tag, text);
  const std::string hint = missingMethodHint(text);
  if (!hint.empty() && state->hintsGiven.insert(hint).second) {
    std::fprintf(stderr, "%s\n", hint.c_str());
  }
}

}  // namespace

void installLogSink(bool quiet) {
  SinkState& state = sinkState();
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    state.quiet = quiet;
  }
  ti_log_set_sink(sink, &state);
}

bool takeUncaughtReport(std::string* report) {
  SinkState& state = sinkState();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (!state.haveReport) return false;
  *report = state.report;
  state.haveReport = false;
  state.report.clear();
  return true;
}

}  // namespace tihost

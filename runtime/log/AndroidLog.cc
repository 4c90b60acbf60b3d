// Desktop liblog: __android_log_print as logcat-style lines on stderr, or
// handed to the sink installed with ti_log_set_sink.

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "AndroidLog.h"
#include "TiLog.h"

namespace {

std::mutex& sinkMutex() {
  static std::mutex* mutex = new std::mutex;  // never destroyed: logging may run at exit
  return *mutex;
}

TiLogSink gSink = nullptr;
void* gSinkData = nullptr;

char priorityLetter(int priority) {
  switch (priority) {
    case ANDROID_LOG_VERBOSE: return 'V';
    case ANDROID_LOG_DEBUG: return 'D';
    case ANDROID_LOG_INFO: return 'I';
    case ANDROID_LOG_WARN: return 'W';
    case ANDROID_LOG_ERROR: return 'E';
    case ANDROID_LOG_FATAL: return 'F';
    default: return '?';
  }
}

}  // namespace

extern "C" {

void ti_log_write_line(int priority, const char* tag, const char* text) {
  std::fprintf(stderr, "%c/%s: %s\n", priorityLetter(priority), tag, text);
  std::fflush(stderr);
}

void ti_log_set_sink(TiLogSink sink, void* data) {
  std::lock_guard<std::mutex> lock(sinkMutex());
  gSink = sink;
  gSinkData = data;
}

int __android_log_print(int prio, const char* tag, const char* fmt, ...) {
  // Lines longer than logcat's own limit are cut the way logcat cuts them.
  char text[4096] = "";
  int length = 0;
  if (fmt != nullptr) {
    va_list args;
    va_start(args, fmt);
    length = std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
  }
  if (length < 0) return length;
  if (tag == nullptr) tag = "";

  std::lock_guard<std::mutex> lock(sinkMutex());
  if (gSink != nullptr) {
    gSink(prio, tag, text, gSinkData);
  } else {
    ti_log_write_line(prio, tag, text);
  }
  return length;
}

}  // extern "C"

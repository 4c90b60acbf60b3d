// The Android log, as the library reaches it. On a device this is the NDK's
// <android/log.h>; on the desktop the host liblog.so provides the same symbol.
#pragma once

#if defined(__ANDROID__)
#include <android/log.h>
#else

extern "C" {

enum android_LogPriority {
  ANDROID_LOG_UNKNOWN = 0,
  ANDROID_LOG_DEFAULT,
  ANDROID_LOG_VERBOSE,
  ANDROID_LOG_DEBUG,
  ANDROID_LOG_INFO,
  ANDROID_LOG_WARN,
  ANDROID_LOG_ERROR,
  ANDROID_LOG_FATAL,
  ANDROID_LOG_SILENT,
};

__attribute__((visibility("default"), format(printf, 3, 4)))
int __android_log_print(int prio, const char* tag, const char* fmt, ...);

}  // extern "C"

#endif

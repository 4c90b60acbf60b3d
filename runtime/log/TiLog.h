// The desktop liblog: __android_log_print writes logcat-style lines
// ("E/<tag>: <text>") to stderr. A sink replaces stderr, for tests and for
// tools that silence the log.
#pragma once

extern "C" {

// Receives each line's priority, tag and formatted text (no newline).
typedef void (*TiLogSink)(int priority, const char* tag, const char* text,
                          void* data);

// Installs `sink` (null restores stderr). Not thread-safe against logging.
__attribute__((visibility("default"))) void ti_log_set_sink(TiLogSink sink,
                                                             void* data);

// Writes one line the way the log does without a sink ("E/<tag>: <text>" on
// stderr), for a sink that passes some lines on.
__attribute__((visibility("default"))) void ti_log_write_line(int priority,
                                                               const char* tag,
                                                               const char* text);

}  // extern "C"

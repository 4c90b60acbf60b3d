// ti-host's sink for the log: passes lines on to stderr in logcat style (with
// the Java declaration beside the library's report of a method the module
// class lacks, once per method), or drops them with --quiet, and picks out
// the runtime's report of an exception
// that a queued callback threw. The runtime catches such an exception itself
// and only logs it, so this report is how ti-host learns that the script
// failed after its last line had run.
#pragma once

#include <string>

namespace tihost {

// Installs the sink; `quiet` drops the lines that are not such reports.
void installLogSink(bool quiet);

// Takes the first uncaught-exception report logged since the last call, as
// "<text> at <file>:<line>". False when there was none.
bool takeUncaughtReport(std::string* report);

}  // namespace tihost

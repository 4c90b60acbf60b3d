// Command line of ti-host: what the user asked for, and the usage text.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace tihost {

struct Options {
  std::vector<std::string> classPath;   // --classpath, in the order given
  // The same as the JVM takes them: split, "folder/*" expanded.
  std::vector<std::string> classPathEntries;
  std::vector<std::string> jvmOptions;  // --jvm-option, in the order given
  bool quiet = false;                   // --quiet
  bool check = false;                   // --check: only the classes, no script
  // --inspect[=[HOST:]PORT], --inspect-brk, --inspect-wait
  bool inspect = false;
  bool inspectBreak = false;
  bool inspectWait = false;
  std::string inspectHost = "127.0.0.1";
  int inspectPort = 9229;
  double timeoutSeconds = 0;            // --timeout; 0: none
  // --app-root: what '/' and bare ids resolve against; "": the script's folder
  std::string appRoot;
  // --test [PATH]...: the test files, each run as a script of its own
  bool test = false;
  std::vector<std::string> testPaths;
  std::vector<std::string> testNamePatterns;  // --test-name-pattern, repeatable
  double testTimeoutMillis = 0;               // --test-timeout; 0: none
  bool testOnly = false;                      // --test-only
  std::string testReporter;                   // --test-reporter; "": by the terminal
  std::string testReporterDestination;        // --test-reporter-destination
  std::string script;                   // the app script
  std::vector<std::string> scriptArgs;  // everything after the script
};

enum class ParseResult { kRun, kCheck, kTest, kHelp, kVersion, kError };

// Reads argv. Options come before the script; the first argument that is not
// an option (or the one after "--") is the script, and all that follows it
// belongs to the script. On kError, `error` holds one sentence.
ParseResult parseOptions(int argc, const char* const* argv, Options* options,
                         std::string* error);

// The one-line usage, and the full help that --help prints.
void printUsage(std::FILE* out);
void printHelp(std::FILE* out);

}  // namespace tihost

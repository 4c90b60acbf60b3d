/*
 * Turns the argument list into an Options record plus a ParseResult that tells the caller which
 * kind of run was asked for. parseOptions walks the arguments once. isOption recognises an option
 * in its two spellings, takeValue fetches its value and may move the shared index on, and
 * parseInspectAddress splits a debugger address. The walk stops at the first argument that is no
 * option, and what is left there is read as a script with its arguments or as test paths,
 * depending on the flags seen. Options is filled in as the walk goes, so after an error it may
 * hold part of the command line. The help text is a separate hand-written copy of the same options
 * and has to be kept in step with the parser.
 */
#include "Options.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tihost {

namespace {

// An option that takes a value accepts it as the next argument or after '='.
bool takeValue(const char* name, int argc, const char* const* argv, int* i,
               std::string* value, std::string* error) {
  // The caller has already matched this argument with isOption, so it begins with `name` and the
  // character at `length` is either '=' or the terminator.
  const char* arg = argv[*i];
  const std::size_t length = std::strlen(name);
  // With '=', everything after that first '=' is the value, so "--jvm-option=-Da=b" gives "-Da=b".
  // Otherwise the next argument is consumed by advancing the caller's index, whatever it looks
  // like: in "--classpath --quiet" the value is "--quiet" and the quiet flag is not set.
  if (arg[length] == '=') {
    *value = arg + length + 1;
  } else if (*i + 1 < argc) {
    *value = argv[++*i];
  } else {
    *error = std::string("option '") + name + "' needs a value.";
    return false;
  }
  // Catches both "--app-root=" and an empty next argument. Several fields use an empty string to
  // mean "not given", so an empty value could not be told apart from the default.
  if (value->empty()) {
    *error = std::string("option '") + name + "' needs a non-empty value.";
    return false;
  }
  return true;
}

// True when `arg` is `name` or `name=...`.
bool isOption(const char* arg, const char* name) {
  const std::size_t length = std::strlen(name);
  // The character after the name decides the match, which keeps options that share a beginning
  // apart: "--test-reporter-destination" is not taken for "--test-reporter", because '-' follows
  // the shared part. A match of `length` characters also means `arg` is at least that long, so
  // reading the character at `length` stays within the string or on its terminator.
  return std::strncmp(arg, name, length) == 0 &&
         (arg[length] == '\0' || arg[length] == '=');
}

// "[HOST:]PORT" or "HOST" of an --inspect option, as Node takes it.
bool parseInspectAddress(const std::string& value, Options* options, std::string* error) {
  // Starts from the whole value being a host, which is how "localhost" comes through; the branches
  // below correct that for brackets, a colon or a bare number. A part left empty keeps what
  // Options already holds.
  std::string host = value;
  std::string port;
  const std::size_t colon = value.rfind(':');
  // Brackets are tested before the colon, since an IPv6 address has colons of its own that would
  // be mistaken for the one before the port.
  if (!value.empty() && value[0] == '[') {  // [::1]:9229
    const std::size_t close = value.find(']');
    if (close == std::string::npos) {
      *error = "option '--inspect' cannot read the address '" + value + "'.";
      return false;
    }
    // For "[::1]:9229" the closing bracket is at 4, so the host is the three characters from 1,
    // "::1", without brackets. The character at 5 must be ':', and the port is the text from 6,
    // "9229". With nothing after the bracket the port stays empty.
    host = value.substr(1, close - 1);
    if (close + 1 < value.size()) {
      if (value[close + 1] != ':') {
        *error = "option '--inspect' cannot read the address '" + value + "'.";
        return false;
      }
      port = value.substr(close + 2);
    }
  } else if (colon != std::string::npos) {
    // "localhost:9300" gives the host "localhost" and the port "9300"; ":9300" leaves the host
    // empty and "localhost:" leaves the port empty, so each sets only the other part.
    host = value.substr(0, colon);
    port = value.substr(colon + 1);
  } else if (value.find_first_not_of("0123456789") == std::string::npos) {
    // Digits alone are a port, not a host. An empty value, as in "--inspect=", also comes here
    // because it holds no character that is not a digit; both parts are then empty and the
    // defaults stay.
    host.clear();
    port = value;
  }
  // The host is stored before the port is checked, so it may already have changed when this
  // returns false.
  if (!host.empty()) options->inspectHost = host;
  if (!port.empty()) {
    char* end = nullptr;
    const long number = std::strtol(port.c_str(), &end, 10);
    // Text left after the number, as in "localhost:92x", is refused. A number too large for long
    // needs no check of its own: strtol then returns the largest or smallest long, which is
    // outside the range.
    if (*end != '\0' || number < 0 || number > 65535) {
      *error = "option '--inspect' needs a port from 0 to 65535, not '" + port + "'.";
      return false;
    }
    options->inspectPort = static_cast<int>(number);
  }
  return true;
}

}  // namespace

// Repeated options either add to a list, such as --classpath, or overwrite the earlier value, such
// as --timeout. Nothing is reset first, so `options` is expected to be freshly constructed.
ParseResult parseOptions(int argc, const char* const* argv, Options* options,
                         std::string* error) {
  // Starts past the program name. The index is declared outside the loop because its final value
  // marks where the script or the test paths begin.
  int i = 1;
  for (; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--") == 0) {
      // Steps over "--" itself, so that a script whose name begins with a dash can be given: "--
      // -x.js" runs "-x.js".
      ++i;
      break;
    }
    if (arg[0] != '-' || arg[1] == '\0') break;  // the script ("-" included)
    std::string value;
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      // Help and version return at once, without looking at later arguments or at whether options
      // conflict. An error in an earlier argument still wins, and after the script "--help" is
      // just a script argument.
      return ParseResult::kHelp;
    } else if (std::strcmp(arg, "--version") == 0) {
      return ParseResult::kVersion;
    } else if (isOption(arg, "--inspect") || isOption(arg, "--inspect-brk") ||
               isOption(arg, "--inspect-wait")) {
      // The name is cut off before '=' so that the three forms can share one branch:
      // "--inspect-brk=9300" gives the name "--inspect-brk" and the address "9300". The address is
      // only taken after '='; a following argument is left alone and may be the script.
      const char* equals = std::strchr(arg, '=');
      const std::string name(arg, equals == nullptr ? std::strlen(arg)
                                                     : static_cast<std::size_t>(equals - arg));
      options->inspect = true;
      // Pausing on the first line implies waiting for a debugger, so both flags are set. The flags
      // are never cleared, so a later plain --inspect does not undo them.
      if (name == "--inspect-brk") options->inspectBreak = options->inspectWait = true;
      if (name == "--inspect-wait") options->inspectWait = true;
      if (equals != nullptr && !parseInspectAddress(equals + 1, options, error)) {
        return ParseResult::kError;
      }
    } else if (std::strcmp(arg, "--check") == 0) {
      // Flags without a value are compared whole, so "--check=1" ends up as an unknown option.
      options->check = true;
    } else if (std::strcmp(arg, "--quiet") == 0) {
      options->quiet = true;
    } else if (isOption(arg, "--classpath")) {
      if (!takeValue("--classpath", argc, argv, &i, &value, error)) {
        return ParseResult::kError;
      }
      // Stored as given, "a:b" being one element; splitting and expanding into classPathEntries is
      // not done by the parser.
      options->classPath.push_back(value);
    } else if (isOption(arg, "--timeout")) {
      if (!takeValue("--timeout", argc, argv, &i, &value, error)) {
        return ParseResult::kError;
      }
      char* end = nullptr;
      const double seconds = std::strtod(value.c_str(), &end);
      // The pointer checks refuse text with no number and text after one, such as "5s". strtod
      // also reads "inf" and "nan", and the comparisons alone would let NaN through, hence
      // isfinite. Zero is refused because it stands for no timeout in Options, and values above
      // 2e6 are refused as well.
      if (end == value.c_str() || *end != '\0' || !std::isfinite(seconds) || seconds <= 0 ||
          seconds > 2e6) {
        *error = "option '--timeout' needs a number of seconds greater than 0, not '" + value +
                 "'.";
        return ParseResult::kError;
      }
      options->timeoutSeconds = seconds;
    } else if (isOption(arg, "--app-root")) {
      if (!takeValue("--app-root", argc, argv, &i, &value, error)) {
        return ParseResult::kError;
      }
      options->appRoot = value;
    } else if (std::strcmp(arg, "--test") == 0) {
      options->test = true;
    } else if (std::strcmp(arg, "--test-only") == 0) {
      // Does not switch on test mode: without --test the parser still goes on to expect a script.
      options->testOnly = true;
    } else if (isOption(arg, "--test-name-pattern")) {
      if (!takeValue("--test-name-pattern", argc, argv, &i, &value, error)) return ParseResult::kError;
      options->testNamePatterns.push_back(value);
    } else if (isOption(arg, "--test-reporter")) {
      if (!takeValue("--test-reporter", argc, argv, &i, &value, error)) return ParseResult::kError;
      // The default, an empty string, cannot be given here because takeValue has already refused
      // it. A new reporter has to be added to this test, its message and the help text.
      if (value != "spec" && value != "tap" && value != "junit") {
        *error = "option '--test-reporter' knows spec, tap and junit, not '" + value + "'.";
        return ParseResult::kError;
      }
      options->testReporter = value;
    } else if (isOption(arg, "--test-reporter-destination")) {
      if (!takeValue("--test-reporter-destination", argc, argv, &i, &value, error)) {
        return ParseResult::kError;
      }
      options->testReporterDestination = value;
    } else if (isOption(arg, "--test-timeout")) {
      if (!takeValue("--test-timeout", argc, argv, &i, &value, error)) return ParseResult::kError;
      char* end = nullptr;
      const double millis = std::strtod(value.c_str(), &end);
      // Unlike --timeout, zero is accepted and means no limit, and there is no upper bound beyond
      // being finite.
      if (end == value.c_str() || *end != '\0' || !std::isfinite(millis) || millis < 0) {
        *error = "option '--test-timeout' needs a number of milliseconds, not '" + value + "'.";
        return ParseResult::kError;
      }
      options->testTimeoutMillis = millis;
    } else if (isOption(arg, "--jvm-option")) {
      if (!takeValue("--jvm-option", argc, argv, &i, &value, error)) {
        return ParseResult::kError;
      }
      // Since takeValue does not look at the value, "--jvm-option -Xcheck:jni" works although the
      // value begins with a dash.
      options->jvmOptions.push_back(value);
    } else {
      *error = std::string("unknown option '") + arg + "'.";
      return ParseResult::kError;
    }
  }
  // The mode is settled only after the whole walk, so the order of the flags does not matter:
  // "--inspect --test" and "--test --inspect" fail alike. Test mode is looked at before check
  // mode, so that the pair is reported rather than one silently winning.
  if (options->test) {
    if (options->check || options->inspect) {
      *error = std::string(options->check ? "--check" : "--inspect") +
               " and --test cannot be given together.";
      return ParseResult::kError;
    }
    // All remaining arguments are paths, and options are no longer recognised among them. The list
    // is empty when none were given, which is not an error here.
    options->testPaths.assign(argv + i, argv + argc);
    return ParseResult::kTest;
  }
  if (options->check) {
    // Anything left after the options is refused, so a script given by mistake is not silently
    // ignored.
    if (i < argc) {
      *error = "--check runs no script, but '" + std::string(argv[i]) + "' was given.";
      return ParseResult::kError;
    }
    return ParseResult::kCheck;
  }
  if (i >= argc) {
    *error = "no script given.";
    return ParseResult::kError;
  }
  options->script = argv[i];
  // Copied without being interpreted: "--quiet app.js --quiet x" sets the quiet flag from the
  // first argument, and the script receives "--quiet" and "x".
  options->scriptArgs.assign(argv + i + 1, argv + argc);
  return ParseResult::kRun;
}

// Writes to the stream the caller picks. The text ends with a newline and its lines are indented
// for printHelp, which continues the same list.
void printUsage(std::FILE* out) {
  std::fputs(
      "usage: ti-host [--classpath PATH]... [--jvm-option OPTION]... "
      "[--timeout SECONDS] [--app-root DIR]\n"
      "               [--inspect[=[HOST:]PORT] | --inspect-brk[=...] | --inspect-wait[=...]]\n"
      "               [--quiet] SCRIPT [ARG]...\n"
      "       ti-host --check [--classpath PATH]... [--jvm-option OPTION]...\n"
      "       ti-host --version | --help\n",
      out);
}

// Prints the short usage first, then the --test form that the short usage leaves out, then the
// details.
void printHelp(std::FILE* out) {
  printUsage(out);
  std::fputs(
      "       ti-host --test [--test-reporter spec|tap|junit] [--test-name-pattern REGEX]...\n"
      "               [--test-timeout MS] [--classpath PATH]... [PATH]...\n",
      out);
  std::fputs(
      "\n"
      "Runs the app script SCRIPT against the module\n"
      "com.velmora.ti.datacapture.core, with the Java side in an in-process "
      "JVM.\n"
      "\n"
      "Options (before SCRIPT; '--' ends them):\n"
      "  --classpath PATH      put PATH (a folder or jar that exists) on the "
      "JVM class path\n"
      "                        before the bundled classes, so that e.g. "
      "your own\n"
      "                        com.velmora.ti.datacapture.core."
      "VelmoraTitaniumDataCaptureCoreModule\n"
      "                        replaces the demo one; taken as java -cp takes it:\n"
      "                        'a:b' is a and b, 'folder/*' the folder's jars in\n"
      "                        name order; repeatable\n"
      "  --jvm-option OPTION   pass OPTION to the JVM as it stands, e.g. "
      "-Xcheck:jni;\n"
      "                        repeatable\n"
      "  --app-root DIR        the app's root, which ids such as require(\"/lib/x\") and\n"
      "                        require(\"lib/x\") resolve against (Titanium's\n"
      "                        Resources/); the script's folder unless given\n"
      "  --timeout SECONDS     end a run that is still alive SECONDS after the script\n"
      "                        started (JavaScript that does not return included)\n"
      "                        with exit status 124 and a report of what kept it\n"
      "                        alive\n"
      "  --inspect[=[HOST:]PORT]\n"
      "                        serve the app's JavaScript to a debugger (Chrome\n"
      "                        DevTools, VS Code, node inspect) over the Chrome\n"
      "                        DevTools Protocol, on 127.0.0.1:9229 unless given;\n"
      "                        port 0 takes a free one\n"
      "  --inspect-brk[=[HOST:]PORT]\n"
      "                        the same, waiting for a debugger and pausing on the\n"
      "                        app script's first line\n"
      "  --inspect-wait[=[HOST:]PORT]\n"
      "                        the same, waiting for a debugger before the script\n"
      "  --quiet               drop the module's log lines (E/<tag>: ...) and the\n"
      "                        report of what the Java classes lack\n"
      "  --check               run no script: check that the module class and the\n"
      "                        view proxy class have every method and constructor\n"
      "                        the module's library looks up, report each mismatch\n"
      "                        with the declaration to write; exit 0 or 1 (1 also\n"
      "                        when only the bundled demo's classes were found)\n"
      "  --test [PATH]...      run the module's JavaScript tests as node --test does:\n"
      "                        the files given (a folder: the test files in it), else\n"
      "                        every **/*.test.js, **/test-*.js, **/*_test.js,\n"
      "                        **/test/**/*.js ... below the current folder\n"
      "                        (node_modules left out); each file in a ti-host of\n"
      "                        its own with the other options; the files require\n"
      "                        node:test and node:assert; exit 0 only when every\n"
      "                        test passed\n"
      "  --test-reporter spec|tap|junit\n"
      "                        how --test reports: spec on a terminal, tap otherwise\n"
      "  --test-reporter-destination stdout|stderr|FILE\n"
      "                        where the report goes (stdout unless given)\n"
      "  --test-name-pattern REGEX\n"
      "                        run only the tests whose name (or a suite's above\n"
      "                        them) matches; /REGEX/FLAGS too; repeatable\n"
      "  --test-timeout MS     fail a test still running after MS milliseconds\n"
      "  --test-only           run only the tests marked `only`\n"
      "  --version             print the module, its library, V8 and the JVM "
      "found, and exit\n"
      "  -h, --help            print this help and exit\n"
      "\n"
      "The script is a CommonJS module, as every file it requires:\n"
      "  require(\"com.velmora.ti.datacapture.core\")  the module object\n"
      "  require(\"./lib/x\"), require(\"../x.json\")   files beside the requiring one\n"
      "  require(\"/lib/x\"), require(\"lib/x\")        files under the app's root\n"
      "  require(\"pkg\")                              a package under node_modules\n"
      "                                              (package.json's main, index.js)\n"
      "  require(\"util\")                             util.format and util.inspect\n"
      "  module, exports, __filename, __dirname      as Node's\n"      "  an exception of the module's Java           an Error with javaClass,\n"
      "                                              javaStack, nativeStack and\n"
      "                                              its Java causes as cause\n"
      "  console.log(...), console.info(...)         a line on stdout\n"
      "  console.warn(...), console.error(...)       a line on stderr\n"
      "  console.dir, table, assert, trace, count, time, group, ...\n"
      "                                              the rest of Node's console\n"
      "  setTimeout, setInterval, clearTimeout, clearInterval, queueMicrotask\n"
      "                                              timers and microtasks, as Node's\n"
      "  ti.argv                                     an array of the ARGs "
      "after SCRIPT, as strings\n"
      "\n"
      "After the script the event loop (libuv's, as Node's) runs callbacks Java\n"
      "queued, timers and V8's own tasks as they come due, for as long as a timer\n"
      "is set, a call is queued, V8 has work pending (a WebAssembly compilation,\n"
      "say), or a Java thread the module started is alive and not a daemon.\n"
      "Waiting costs no CPU. SIGINT or SIGTERM ends the run, JavaScript that does\n"
      "not return included; a second SIGINT ends the process at once.\n"
      "\n"
      "Exit status:\n"
      "  0    the script and everything it left to run ended normally\n"
      "  1    an uncaught exception (in the script, a callback, a timer, a\n"
      "       microtask, a task of V8's), a promise rejected with no handler, an\n"
      "       exception a Java thread left uncaught, or a callback Java sent that\n"
      "       never ran (it reached the runtime after it ended, or was still queued\n"
      "       at the end)\n"
      "  2    a usage or set-up error (the JVM that cannot start included)\n"
      "  124  --timeout was reached\n"
      "  130  SIGINT, 143 SIGTERM\n"
      "  the status Java chose when the module's Java calls System.exit\n"
      "\n"
      "The library and the jars are taken from lib/ and java/ beside ti-host's "
      "folder; the JVM\n"
      "from JAVA_HOME, else from the java on PATH, else from the JDK ti-host "
      "was built with.\n",
      out);
}

}  // namespace tihost

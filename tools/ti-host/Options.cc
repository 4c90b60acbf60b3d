#include "Options.h"

#include <cstring>

namespace tihost {

namespace {

// An option that takes a value accepts it as the next argument or after '='.
bool takeValue(const char* name, int argc, const char* const* argv, int* i,
               std::string* value, std::string* error) {
  const char* arg = argv[*i];
  const std::size_t length = std::strlen(name);
  if (arg[length] == '=') {
    *value = arg + length + 1;
  } else if (*i + 1 < argc) {
    *value = argv[++*i];
  } else {
    *error = std::string("option '") + name + "' needs a value.";
    return false;
  }
  if (value->empty()) {
    *error = std::string("option '") + name + "' needs a non-empty value.";
    return false;
  }
  return true;
}

// True when `arg` is `name` or `name=...`.
bool isOption(const char* arg, const char* name) {
  const std::size_t length = std::strlen(name);
  return std::strncmp(arg, name, length) == 0 &&
         (arg[length] == '\0' || arg[length] == '=');
}

}  // namespace

ParseResult parseOptions(int argc, const char* const* argv, Options* options,
                         std::string* error) {
  int i = 1;
  for (; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--") == 0) {
      ++i;
      break;
    }
    if (arg[0] != '-' || arg[1] == '\0') break;  // the script ("-" included)
    std::string value;
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      return ParseResult::kHelp;
    } else if (std::strcmp(arg, "--version") == 0) {
      return ParseResult::kVersion;
    } else if (std::strcmp(arg, "--quiet") == 0) {
      options->quiet = true;
    } else if (isOption(arg, "--classpath")) {
      if (!takeValue("--classpath", argc, argv, &i, &value, error)) {
        return ParseResult::kError;
      }
      options->classPath.push_back(value);
    } else if (isOption(arg, "--jvm-option")) {
      if (!takeValue("--jvm-option", argc, argv, &i, &value, error)) {
        return ParseResult::kError;
      }
      options->jvmOptions.push_back(value);
    } else {
      *error = std::string("unknown option '") + arg + "'.";
      return ParseResult::kError;
    }
  }
  if (i >= argc) {
    *error = "no script given.";
    return ParseResult::kError;
  }
  options->script = argv[i];
  options->scriptArgs.assign(argv + i + 1, argv + argc);
  return ParseResult::kRun;
}

void printUsage(std::FILE* out) {
  std::fputs(
      "usage: ti-host [--classpath PATH]... [--jvm-option OPTION]... "
      "[--quiet] SCRIPT [ARG]...\n",
      out);
}

void printHelp(std::FILE* out) {
  printUsage(out);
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
      "                        replaces the demo one; repeatable\n"
      "  --jvm-option OPTION   pass OPTION to the JVM as it stands, e.g. "
      "-Xcheck:jni;\n"
      "                        repeatable\n"
      "  --quiet               drop the module's log lines (E/<tag>: ...)\n"
      "  --version             print the module, its library, V8 and the JVM "
      "found, and exit\n"
      "  -h, --help            print this help and exit\n"
      "\n"
      "The script sees:\n"
      "  require(\"com.velmora.ti.datacapture.core\")  the module object "
      "(any other id throws)\n"
      "  console.log(...), console.info(...)         a line on stdout\n"
      "  console.warn(...), console.error(...)       a line on stderr\n"
      "  ti.argv                                     an array of the ARGs "
      "after SCRIPT, as strings\n"
      "After the script, callbacks that Java queued are run until none are "
      "left.\n"
      "\n"
      "Exit status: 0 when the script ends normally; 1 on an uncaught "
      "exception, a promise\n"
      "rejected with no handler, or when queued callbacks keep queueing new "
      "ones without end;\n"
      "2 on a usage or set-up error (the JVM that cannot start included); "
      "the status Java\n"
      "chose when the module's Java calls System.exit.\n"
      "\n"
      "The library and the jars are taken from lib/ and java/ beside ti-host's "
      "folder; the JVM\n"
      "from JAVA_HOME, else from the java on PATH, else from the JDK ti-host "
      "was built with.\n",
      out);
}

}  // namespace tihost

// ti-host: runs an app's JavaScript against the module on the desktop, with
// the host runtime over V8 and the module's Java side in an in-process JVM,
// the way the module starts on a device:
//   parse the command line -> read the script -> start the JVM and V8 ->
//   on the JavaScript thread: bootstrap the module through Java -> require
//   it -> run the script, then the event loop (callbacks Java queued,
//   timers, V8's tasks) until nothing keeps the run alive -> dispose the
//   bindings; then shut down and report what never ran.

#include <jni.h>
#include <sys/stat.h>
#include <v8.h>

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "AppGlobals.h"
#include "JavaClasses.h"
#include "LogLines.h"
#include "ModuleCheck.h"
#include "Options.h"
#include "Paths.h"
#include "Report.h"
#include "TestRunner.h"
#include "Version.h"
#include "inspector/Inspector.h"
#include "titanium/host/CommonJs.h"
#include "titanium/host/EventLoop.h"
#include "titanium/host/Runtime.h"

namespace tihost {

namespace {

using titanium::host::CommonJs;
using titanium::host::EventLoop;
using titanium::host::JsThread;
using titanium::host::LoopEnd;
using titanium::host::LoopOutcome;
using titanium::host::LoopSettings;
using titanium::host::Process;
using titanium::host::ProcessOptions;
using titanium::host::Runtime;

// How long the Java threads that still run when a run has ended (after a
// timeout, a signal or an uncaught exception) get to end once interrupted,
// before the process ends without them.
constexpr long kInterruptGraceMillis = 2000;
// How long the JavaScript thread gets to come back to the loop after a stop
// (it is inside a Java call when it does not).
constexpr double kStopGraceSeconds = 5;

// Set when Java threads ignored the interrupt: the JVM would wait for them
// at shutdown for ever.
bool gAbandonJvm = false;
double gTimeoutSeconds = 0;

// The start of the report of a run that a timeout or a signal ended, by the
// status it ends with; the caller ends the sentence.
void printStopHeading(int status) {
  std::fflush(stdout);
  if (status == kExitTimedOut) {
    std::fprintf(stderr, "ti-host: the run was still alive after --timeout %g s", gTimeoutSeconds);
  } else {
    std::fprintf(stderr, "ti-host: ended by %s",
                 status == 128 + SIGINT    ? "SIGINT"
                 : status == 128 + SIGTERM ? "SIGTERM"
                                           : "a signal");
  }
}

// On the watching thread: the JavaScript thread did not come back after a
// stop.
void abandonedRun(int status) {
  printStopHeading(status);
  std::fprintf(stderr,
               ", and the JavaScript thread did not come back from a call within %g s; the "
               "process ends without it.\n",
               kStopGraceSeconds);
  std::fflush(nullptr);
  std::_Exit(status);
}

bool readAll(std::FILE* file, std::string* text) {
  char buffer[65536];
  std::size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    text->append(buffer, count);
  }
  return std::ferror(file) == 0;
}

// The script's text; "-" reads standard input.
bool readScript(const std::string& path, std::string* text,
                std::string* error) {
  if (path == "-") {
    if (readAll(stdin, text)) return true;
    *error = "cannot read the script from standard input.";
    return false;
  }
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    *error = "cannot read the script '" + path + "': " + std::strerror(errno) +
             ".";
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    *error = "cannot read the script '" + path + "': it is not a file.";
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *error = "cannot read the script '" + path + "': " + std::strerror(errno) +
             ".";
    return false;
  }
  const bool ok = readAll(file, text);
  const int readErrno = errno;
  std::fclose(file);
  if (!ok) {
    *error = "cannot read the script '" + path + "': " +
             std::strerror(readErrno) + ".";
  }
  return ok;
}

// The JVM gave up while starting, in the middle of JNI_CreateJavaVM: nothing
// can be taken down any more, so the process ends here, at once.
void jvmCannotStart(const std::string& reason) {
  setupError("the JVM cannot start: " + reason + ".");
  std::fflush(nullptr);
  std::_Exit(kExitSetupError);
}

// User class path entries first, so that their classes replace the bundled
// ones; then the runtime jar and the app jar.
ProcessOptions processOptions(const Options& options, const HostPaths& paths) {
  ProcessOptions process;
  process.startFailed = jvmCannotStart;
  process.classPath = options.classPathEntries;
  process.classPath.insert(process.classPath.end(), paths.jars.begin(),
                           paths.jars.end());
  process.libraryPath = paths.libraryDir;
  // SIGINT and SIGTERM are the loop's to handle, not the JVM's.
  process.jvmOptions.push_back("-Xrs");
  process.jvmOptions.insert(process.jvmOptions.end(), options.jvmOptions.begin(),
                            options.jvmOptions.end());
  return process;
}

// Binds the module the way the runtime does for require(); a failure is a
// set-up error, told with the exception's text.
bool requireModule(Runtime& runtime, v8::Local<v8::Value>* module,
                   std::string* error) {
  v8::Isolate* isolate = runtime.isolate();
  v8::TryCatch tryCatch(isolate);
  if (runtime.requireModule(kModuleId).ToLocal(module)) return true;
  // A binding that fails is reported by the runtime as it happens, and the
  // bootstrap script only trips over the missing object afterwards: the
  // report names the cause.
  std::string cause;
  v8::Local<v8::Value> fatal;
  const bool reported = takeUncaughtReport(&cause);
  if (runtime.takeFatalException(&fatal)) {
    // A Java exception while the module's class was bound: its constructor
    // threw, as a rule. Named for the class, with its Java stack; the
    // runtime's own JavaScript that bound it is no place of the app's.
    const std::string javaStack = describeThrown(isolate, runtime.context(), fatal);
    const std::size_t split = javaStack.find("\nJava stack trace:\n");
    if (split != std::string::npos) {
      std::string first = describeJsValue(isolate, runtime.context(), fatal);
      first = first.substr(0, first.find('\n'));
      *error = std::string("the module ") + kModuleId + " cannot be required (ti-host does so " +
               "before the script): its Java class " + kModuleClassName +
               " cannot be made: " + first + javaStack.substr(split);
      return false;
    }
  }
  if (!reported) {
    std::string where;
    cause = describeException(isolate, runtime.context(), tryCatch, &where);
  }
  *error = std::string("the module ") + kModuleId + " cannot be required: " +
           cause;
  return false;
}

// runScript's answer when a stop interrupted the script.
constexpr int kStoppedInScript = -1;

int runScript(Runtime& runtime, const std::string& source, const std::string& name,
              const std::string& folder, inspector::Inspector* debugger) {
  v8::Isolate* isolate = runtime.isolate();
  v8::TryCatch tryCatch(isolate);
  // Reported to V8's debugger as uncaught, so that it can pause on it; the
  // report is still ti-host's.
  if (debugger != nullptr) tryCatch.SetVerbose(true);
  bool stoppedBefore = false;
  // Right before the script's first statement: where a debugger pauses on
  // start.
  auto beforeBody = [&] {
    if (debugger == nullptr) return true;
    debugger->beforeScript();
    // A stop while it waited for a debugger: the script does not start.
    LoopOutcome stopped;
    stoppedBefore = EventLoop::stopped(runtime, &stopped);
    return !stoppedBefore;
  };
  if (!CommonJs::runMain(runtime, source, name, folder, beforeBody).IsEmpty()) {
    // The script's microtasks have run with it: a promise rejected by now
    // with no handler is a failure nobody will see otherwise.
    return reportUnhandledRejection(runtime) ? kExitScriptFailed : kExitOk;
  }
  if (stoppedBefore) return kStoppedInScript;
  if (tryCatch.HasTerminated()) return kStoppedInScript;
  if (tryCatch.HasCaught()) {
    if (debugger != nullptr) debugger->scriptThrew(tryCatch.Exception(), tryCatch.Message());
    return reportUncaught(isolate, runtime.context(), tryCatch);
  }
  std::fprintf(stderr, "ti-host: the script could not be run.\n");
  return kExitScriptFailed;
}

// A run that a timeout or a signal ended: what kept it alive, and the
// status.
int reportStopped(const LoopOutcome& outcome) {
  const int status = outcome.end == LoopEnd::kTimedOut ? kExitTimedOut : 128 + outcome.signal;
  printStopHeading(status);
  if (outcome.keptAlive.empty()) {
    std::fprintf(stderr, ".\n");
  } else {
    std::fprintf(stderr, "; what kept it alive:\n%s", outcome.keptAlive.c_str());
  }
  return status;
}

// An exception a Java thread left uncaught: told at once; the run goes on,
// and ends with status 1.
bool gJavaThreadFailed = false;
void reportJavaUncaught(const std::string& report) {
  gJavaThreadFailed = true;
  std::fflush(stdout);
  std::fprintf(stderr, "ti-host: uncaught exception in %s", report.c_str());
  if (report.empty() || report.back() != '\n') std::fputc('\n', stderr);
}

// The event loop after the script, until nothing keeps the run alive.
int runLoop(Runtime& runtime, inspector::Inspector* debugger) {
  LoopSettings settings;
  if (debugger != nullptr) settings.eachTurn = [debugger] { debugger->dispatchPending(); };
  settings.uncaught = [&runtime](const titanium::host::Uncaught& uncaught) {
    reportUncaughtIn(runtime.isolate(), runtime.context(), uncaught);
    return false;
  };
  settings.afterTurn = [&runtime] { return !reportUnhandledRejection(runtime); };
  settings.javaUncaught = reportJavaUncaught;
  const LoopOutcome outcome = EventLoop::run(runtime, settings);
  switch (outcome.end) {
    case LoopEnd::kIdle:
      return kExitOk;
    case LoopEnd::kFailed:
      return kExitScriptFailed;
    case LoopEnd::kTimedOut:
    case LoopEnd::kSignalled:
      break;
  }
  return reportStopped(outcome);
}

std::string absolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char here[PATH_MAX];
  if (::getcwd(here, sizeof here) == nullptr) return path;
  std::string folder = here;
  std::string rest = path;
  while (rest.compare(0, 2, "./") == 0) rest.erase(0, 2);
  return folder + (folder.back() == '/' ? "" : "/") + rest;
}

// The folder of an absolute path.
std::string parentFolder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// Everything that needs the runtime, with the JVM and V8 started. The
// Runtime's destructor, at the end of this scope, releases the isolate.
int runWithRuntime(const Options& options, const HostPaths& paths, const std::string& source) {
  std::string error;
  JNIEnv* env = nullptr;
  if (Process::vm()->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) !=
          JNI_OK ||
      env == nullptr) {
    return setupError("the JVM gave this thread no JNI environment.");
  }
  if (!checkModuleClasses(env, &error)) return setupError(error);
  // Every declaration the library will look up, at once; the library itself
  // still looks each up at its first call, and answers as it does.
  const std::string lacking = checkModuleDeclarations(env);
  if (!lacking.empty() && !options.quiet) {
    std::fflush(stdout);
    std::fputs(lacking.c_str(), stderr);
  }
  // A class folder without the package's folders, or a jar without the
  // class, leaves the bundled demo in place without a word from the JVM.
  if (!options.classPath.empty() && !options.quiet &&
      samePath(moduleClassOrigin(env), paths.jars.back()) &&
      // A class path that brings a view proxy class of its own means the
      // demo module class on purpose.
      samePath(viewProxyClassOrigin(env), paths.jars.back())) {
    std::fflush(stdout);
    std::fprintf(stderr,
                 "ti-host: %s comes from the bundled demo module, not from --classpath (its "
                 "class file belongs in com/velmora/ti/datacapture/core/ of a class folder or "
                 "jar).\n",
                 kModuleClassName);
  }

  Runtime runtime;
  v8::HandleScope handleScope(runtime.isolate());
  if (!runtime.bootstrapModule(&error)) return setupError(error);
  v8::Local<v8::Value> module;
  if (!requireModule(runtime, &module, &error)) return setupError(error);
  {
    v8::TryCatch tryCatch(runtime.isolate());
    if (!installAppGlobals(runtime.context(), options.scriptArgs) ||
        !installTestChannel(runtime.context())) {
      return setupError("the script's globals cannot be installed.");
    }
  }

  // The app script under its absolute path: where a debugger sets its
  // breakpoints, and what reports name.
  const std::string name = options.script == "-" ? "<stdin>" : absolutePath(options.script);
  const std::string folder = options.script == "-" ? absolutePath(".") : parentFolder(name);
  CommonJs::provide(runtime, kModuleId, module);
  CommonJs::setAppRoot(runtime, options.appRoot.empty() ? folder : absolutePath(options.appRoot));
  std::unique_ptr<inspector::Inspector> debugger;
  if (options.inspect) {
    inspector::InspectOptions inspect;
    inspect.host = options.inspectHost;
    inspect.port = options.inspectPort;
    inspect.breakOnStart = options.inspectBreak;
    inspect.waitForDebugger = options.inspectWait;
    debugger = inspector::Inspector::start(runtime, inspect, name, &error);
    if (!debugger) return setupError(error + ".");
  }
  // The time limit counts from here: how long a JVM takes to start is not
  // the app's.
  if (options.timeoutSeconds > 0) EventLoop::limitRun(options.timeoutSeconds);
  LoopOutcome stopped;
  int status = EventLoop::stopped(runtime, &stopped) ? reportStopped(stopped)
                                                      : runScript(runtime, source, name, folder, debugger.get());
  if (status == kStoppedInScript) {
    status = EventLoop::stopped(runtime, &stopped) ? reportStopped(stopped) : kExitScriptFailed;
  } else if (status == kExitOk) {
    status = runLoop(runtime, debugger.get());
  }
  if (debugger) {
    debugger->finish();
    // A signal while the debugger held the run on.
    if (status == kExitOk && EventLoop::stopped(runtime, &stopped)) status = reportStopped(stopped);
  }
  // The run is over: a signal from now on ends the process at once.
  EventLoop::runOver();
  runtime.disposeBindings();
  return status;
}

int runApp(const Options& options, const HostPaths& paths, const std::string& source) {
  int status = runWithRuntime(options, paths, source);
  EventLoop::runOver();  // also when the run never began (a set-up error)
  for (const std::string& report : EventLoop::takeJavaUncaught()) reportJavaUncaught(report);
  if (gJavaThreadFailed && status == kExitOk) status = kExitScriptFailed;
  // The JVM would wait at its end for the Java threads that still run (a
  // run that failed, timed out or was signalled, with an executor the
  // module never shut down): they are interrupted, and left behind when
  // they do not end.
  if (!EventLoop::endJavaThreads(kInterruptGraceMillis)) {
    std::fflush(stdout);
    std::fprintf(stderr,
                 "ti-host: Java threads still run after being interrupted; the process ends "
                 "without waiting for them.\n");
    gAbandonJvm = true;
  }
  return status;
}

// --check: the Java classes alone, no script. A check that found only the
// bundled demo's classes checked nothing of the author's, and fails, so
// that a module's CI step cannot pass on nothing.
int checkClasses(const HostPaths& paths) {
  JNIEnv* env = nullptr;
  if (Process::vm()->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK ||
      env == nullptr) {
    return setupError("the JVM gave this thread no JNI environment.");
  }
  std::string error;
  if (!checkModuleClasses(env, &error)) {
    std::fprintf(stderr, "ti-host: %s\n", error.c_str());
    return kExitScriptFailed;
  }
  if (samePath(moduleClassOrigin(env), paths.jars.back()) &&
      samePath(viewProxyClassOrigin(env), paths.jars.back())) {
    std::fprintf(stderr,
                 "ti-host: --check found no class of yours on the class path: %s and %s both come "
                 "from the bundled demo module, so nothing of yours was checked (give your "
                 "module's class folder or jar with --classpath; its class files belong in "
                 "com/velmora/ti/datacapture/core/).\n",
                 kModuleClassName, kViewProxyClassName);
    return kExitScriptFailed;
  }
  const std::string lacking = checkModuleDeclarations(env);
  if (!lacking.empty()) {
    std::fputs(lacking.c_str(), stderr);
    return kExitScriptFailed;
  }
  std::printf("ti-host: %s and %s have everything the module's library looks up.\n",
              kModuleClassName, kViewProxyClassName);
  return kExitOk;
}

int hostMain(int argc, const char* const* argv) {
  Options options;
  std::string error;
  switch (parseOptions(argc, argv, &options, &error)) {
    case ParseResult::kHelp:
      printHelp(stdout);
      return kExitOk;
    case ParseResult::kVersion:
      return printVersion(stdout);
    case ParseResult::kError:
      return setupError(error);
    case ParseResult::kRun:
    case ParseResult::kCheck:
    case ParseResult::kTest:
      break;
  }
  installLogSink(options.quiet);
  gTimeoutSeconds = options.timeoutSeconds;
  if (!EventLoop::handleSignals(kStopGraceSeconds, abandonedRun, &error)) return setupError(error + ".");

  if (!expandClassPath(options.classPath, &options.classPathEntries, &error)) {
    return setupError(error);
  }
  std::string source;
  if (!options.check && !options.test && !readScript(options.script, &source, &error)) {
    return setupError(error);
  }
  struct stat root;
  if (!options.appRoot.empty() &&
      (::stat(options.appRoot.c_str(), &root) != 0 || !S_ISDIR(root.st_mode))) {
    return setupError("option '--app-root' needs a folder, and '" + options.appRoot +
                      "' is none.");
  }
  HostPaths paths;
  if (!locateHostPaths(&paths, &error)) return setupError(error);
  // The runtime starts the JVM that the process has loaded.
  JvmLocation jvm;
  if (!locateJvm(&jvm, &error) || !loadJvm(jvm, &error)) return setupError(error);
  // A failed start may leave V8 or the JVM half up; shutdown takes down
  // whatever did start.
  int status = kExitSetupError;
  // --test: this process's JVM runs no module code; the JVM options and the
  // class path are the test files' (a debugger agent waits in theirs).
  Options processFor = options;
  if (options.test) {
    processFor.jvmOptions.clear();
    processFor.classPathEntries.clear();
  }
  if (!Process::start(processOptions(processFor, paths), &error)) {
    status = setupError("the JVM cannot start: " + error + ".");
  } else if (!JsThread::run(
                 [&] {
                   status = options.test    ? runTests(options)
                            : options.check ? checkClasses(paths)
                                            : runApp(options, paths, source);
                 },
                 &error)) {
    status = setupError(error + ".");
  }
  if (gAbandonJvm) {
    std::fflush(stdout);
    if (reportLostCallbacks() && status == kExitOk) status = kExitScriptFailed;
    std::fflush(nullptr);
    std::_Exit(status);
  }
  Process::shutdown();
  std::fflush(stdout);
  if (reportLostCallbacks() && status == kExitOk) status = kExitScriptFailed;
  return status;
}

}  // namespace

}  // namespace tihost

int main(int argc, char** argv) {
  // Nothing ti-host does throws by design; this only keeps an out-of-memory
  // std::bad_alloc from ending the process without a word.
  try {
    return tihost::hostMain(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ti-host: %s\n", e.what());
    return tihost::kExitSetupError;
  }
}

// ti-host --test, as `node --test` runs a project's tests:
//   the runner (this process) finds the test files -> for each, starts a
//   ti-host of its own on it (its own runtime and JVM, so a crash or a
//   System.exit ends that file alone), with the run's options and, in the
//   environment, the settings node:test reads -> reads what the file's
//   process prints: node:test's events, one a line behind a marker, and
//   everything else as the file's output -> hands both to the reporters
//   (runtime/js/test/reporters.js) running here -> prints the summary.
// Files run one after another, so that the output is the same from run to
// run.

#include "TestRunner.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AppGlobals.h"
#include "Report.h"
#include "titanium/host/CommonJs.h"
#include "titanium/host/Runtime.h"

extern char** environ;

namespace tihost {

namespace {

// What the runner hands the file's process in its environment (and the
// process takes out of it at once, so that nothing it starts inherits it).
constexpr char kChildVariable[] = "TI_HOST_TEST_CHILD";
// Under a user-mode emulator (qemu-user without binfmt_misc), the command
// that runs a binary of ti-host's architecture: the file's ti-host is
// started through it.
constexpr char kEmulatorVariable[] = "TI_HOST_EMULATOR";
// Before each event node:test writes: a record separator no test prints
// by chance.
constexpr char kEventMarker[] = "\x1eti-host-test ";

std::string jsonString(const std::string& value) {
  std::string out = "\"";
  for (unsigned char c : value) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// --- finding the files

bool endsWith(const std::string& name, const std::string& tail) {
  return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

// Node's patterns: test.js, test-*.js, *.test.js, *-test.js, *_test.js and
// every script below a folder named test (.js, .cjs, .mjs alike).
bool isTestFile(const std::string& name, bool belowTestFolder) {
  std::string stem;
  for (const char* extension : {".js", ".cjs", ".mjs"}) {
    if (endsWith(name, extension)) stem = name.substr(0, name.size() - std::strlen(extension));
  }
  if (stem.empty()) return false;
  if (belowTestFolder || stem == "test" || stem.compare(0, 5, "test-") == 0) return true;
  return endsWith(stem, ".test") || endsWith(stem, "-test") || endsWith(stem, "_test");
}

void findTests(const std::string& folder, bool belowTestFolder, std::vector<std::string>* found) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || name == "node_modules" || name[0] == '.') continue;
    names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string path = folder == "." ? name : folder + "/" + name;
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      findTests(path, belowTestFolder || name == "test", found);
    } else if (S_ISREG(info.st_mode) && isTestFile(name, belowTestFolder)) {
      found->push_back(path);
    }
  }
}

std::string absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char here[4096];
  if (::getcwd(here, sizeof here) == nullptr) return path;
  std::string rest = path;
  while (rest.compare(0, 2, "./") == 0) rest.erase(0, 2);
  return std::string(here) + "/" + rest;
}

bool collectFiles(const std::vector<std::string>& paths, std::vector<std::string>* files,
                  std::string* error) {
  if (paths.empty()) {
    findTests(".", false, files);
  }
  for (const std::string& path : paths) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
      *error = "Could not find '" + absolute(path) + "'";
      return false;
    }
    if (S_ISDIR(info.st_mode)) {
      findTests(path, false, files);
    } else {
      files->push_back(path);
    }
  }
  for (std::string& file : *files) file = absolute(file);
  return true;
}

// --- a file's process

std::string selfPath() {
  char path[4096];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return std::string();
  return std::string(path, static_cast<std::size_t>(length));
}

std::vector<std::string> emulatorWords() {
  std::vector<std::string> words;
  const char* value = std::getenv(kEmulatorVariable);
  if (value == nullptr) return words;
  std::string word;
  for (const char* c = value;; ++c) {
    if (*c == '\0' || *c == ' ') {
      if (!word.empty()) words.push_back(word);
      word.clear();
      if (*c == '\0') break;
    } else {
      word += *c;
    }
  }
  return words;
}

// The command line of a file's ti-host: the options of the run that apply
// to each file, then the file.
std::vector<std::string> childCommand(const Options& options, const std::string& self,
                                      const std::string& file) {
  std::vector<std::string> command = emulatorWords();
  command.push_back(self);
  for (const std::string& entry : options.classPath) {
    command.push_back("--classpath");
    command.push_back(entry);
  }
  for (const std::string& option : options.jvmOptions) {
    command.push_back("--jvm-option");
    command.push_back(option);
  }
  if (options.timeoutSeconds > 0) {
    char seconds[64];
    std::snprintf(seconds, sizeof seconds, "%.17g", options.timeoutSeconds);
    command.push_back("--timeout");
    command.push_back(seconds);
  }
  if (!options.appRoot.empty()) {
    command.push_back("--app-root");
    command.push_back(options.appRoot);
  }
  if (options.quiet) command.push_back("--quiet");
  command.push_back("--");
  command.push_back(file);
  return command;
}

std::string childSettings(const Options& options) {
  std::string json = "{\"namePatterns\":[";
  for (std::size_t i = 0; i < options.testNamePatterns.size(); ++i) {
    if (i > 0) json += ",";
    json += jsonString(options.testNamePatterns[i]);
  }
  json += "],\"timeout\":";
  json += std::to_string(options.testTimeoutMillis);
  json += ",\"only\":";
  json += options.testOnly ? "true" : "false";
  return json + "}";
}

const char* signalName(int signal) {
  switch (signal) {
    case SIGABRT: return "SIGABRT";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGINT: return "SIGINT";
    case SIGKILL: return "SIGKILL";
    case SIGSEGV: return "SIGSEGV";
    case SIGTERM: return "SIGTERM";
    default: return "SIGNAL";
  }
}

// The JavaScript side of the run: reporters.js's Run.
struct Reporter {
  v8::Isolate* isolate;
  v8::Local<v8::Context> context;
  v8::Local<v8::Object> run;

  bool call(const char* method, int argc, v8::Local<v8::Value>* argv,
            v8::Local<v8::Value>* result = nullptr) {
    v8::TryCatch tryCatch(isolate);
    v8::Local<v8::Value> function;
    v8::Local<v8::Value> value;
    if (!run->Get(context, newString(isolate, method)).ToLocal(&function) || !function->IsFunction() ||
        !function.As<v8::Function>()->Call(context, run, argc, argv).ToLocal(&value)) {
      if (tryCatch.HasCaught()) reportUncaught(isolate, context, tryCatch);
      return false;
    }
    if (result != nullptr) *result = value;
    return true;
  }
};

// Hands every whole line in `buffer` to the reporter; at the end of the
// stream (`last`) the rest too.
bool passLines(Reporter& reporter, std::string* buffer, bool fromStderr, bool last) {
  std::size_t start = 0;
  bool ok = true;
  for (;;) {
    const std::size_t end = buffer->find('\n', start);
    if (end == std::string::npos) break;
    v8::HandleScope scope(reporter.isolate);
    v8::Local<v8::Value> args[] = {newString(reporter.isolate, buffer->substr(start, end - start)),
                                   v8::Boolean::New(reporter.isolate, fromStderr)};
    ok = reporter.call("line", 2, args) && ok;
    start = end + 1;
  }
  buffer->erase(0, start);
  if (last && !buffer->empty()) {
    v8::HandleScope scope(reporter.isolate);
    v8::Local<v8::Value> args[] = {newString(reporter.isolate, *buffer),
                                   v8::Boolean::New(reporter.isolate, fromStderr)};
    ok = reporter.call("line", 2, args) && ok;
    buffer->clear();
  }
  return ok;
}

struct ChildEnd {
  int exitCode = 0;
  int signal = 0;
};

// Runs one file's process to its end, its output going to the reporter as
// it comes. False when it could not be started.
bool runFile(Reporter& reporter, const std::vector<std::string>& command,
             const std::string& settings, ChildEnd* end, std::string* error) {
  int out[2];
  int err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) {
    *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  if (::pipe2(err, O_CLOEXEC) != 0) {
    *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    ::close(out[0]);
    ::close(out[1]);
    return false;
  }
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  // Made before the fork: a child of a process with a JVM running may only
  // do async-signal-safe things.
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (std::strncmp(*variable, kChildVariable, std::strlen(kChildVariable)) == 0 &&
        (*variable)[std::strlen(kChildVariable)] == '=') {
      continue;
    }
    environment.push_back(*variable);
  }
  environment.push_back(std::string(kChildVariable) + "=" + settings);
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(&variable[0]);
  envp.push_back(nullptr);

  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    *error = std::string("cannot start a process: ") + std::strerror(errno);
    for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
    return false;
  }
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // The runner ignores nothing the file's process should see; its signal
    // mask was the JVM's.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(argv[0], argv.data(), envp.data());
    const int failure = errno;
    const char* reason = std::strerror(failure);
    const char* head = "ti-host: cannot start the test file's process: ";
    // Under a user-mode emulator without binfmt_misc the kernel cannot run
    // ti-host's own binary.
    const char* hint = failure == ENOEXEC
                           ? " (under an emulator, set TI_HOST_EMULATOR to its command line)"
                           : "";
    ssize_t ignored = ::write(2, head, std::strlen(head));
    ignored = ::write(2, reason, std::strlen(reason));
    ignored = ::write(2, hint, std::strlen(hint));
    ignored = ::write(2, "\n", 1);
    static_cast<void>(ignored);
    ::_exit(kExitSetupError);
  }
  ::close(out[1]);
  ::close(err[1]);
  std::string outText;
  std::string errText;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char chunk[65536];
      const ssize_t count = ::read(fds[i].fd, chunk, sizeof chunk);
      if (count < 0 && errno == EINTR) continue;
      std::string& buffer = i == 0 ? outText : errText;
      if (count <= 0) {
        passLines(reporter, &buffer, i == 1, true);
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
        continue;
      }
      buffer.append(chunk, static_cast<std::size_t>(count));
      passLines(reporter, &buffer, i == 1, false);
    }
  }
  for (pollfd& fd : fds) {
    if (fd.fd >= 0) ::close(fd.fd);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      *error = std::string("cannot wait for the test file's process: ") + std::strerror(errno);
      return false;
    }
  }
  if (WIFSIGNALED(status)) {
    end->signal = WTERMSIG(status);
  } else {
    end->exitCode = WEXITSTATUS(status);
  }
  return true;
}

double millisSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// What the reporters write: to standard output, or to the file of
// --test-reporter-destination.
std::FILE* gDestination = nullptr;

void writeReport(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::String::Utf8Value value(info.GetIsolate(), info[0]);
  if (*value == nullptr) return;
  std::fwrite(*value, 1, static_cast<std::size_t>(value.length()), gDestination);
  std::fflush(gDestination);
}

// The file's side: node:test's events.
void emitEvent(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::String::Utf8Value value(info.GetIsolate(), info[0]);
  if (*value == nullptr) return;
  std::fflush(stdout);
  std::fputs(kEventMarker, stdout);
  std::fwrite(*value, 1, static_cast<std::size_t>(value.length()), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void monotonicNow(const v8::FunctionCallbackInfo<v8::Value>& info) {
  using namespace std::chrono;
  info.GetReturnValue().Set(duration<double, std::milli>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

bool installTestChannel(v8::Local<v8::Context> context) {
  const char* settings = std::getenv(kChildVariable);
  if (settings == nullptr) return true;
  const std::string json = settings;
  ::unsetenv(kChildVariable);
  v8::Isolate* isolate = context->GetIsolate();
  v8::HandleScope scope(isolate);
  v8::Local<v8::Value> parsed;
  if (!v8::JSON::Parse(context, newString(isolate, json)).ToLocal(&parsed) || !parsed->IsObject()) {
    return false;
  }
  v8::Local<v8::Object> channel = parsed.As<v8::Object>();
  v8::Local<v8::Function> emit;
  v8::Local<v8::Function> now;
  if (!v8::Function::New(context, emitEvent).ToLocal(&emit) ||
      !v8::Function::New(context, monotonicNow).ToLocal(&now) ||
      !channel->Set(context, newString(isolate, "emit"), emit).FromMaybe(false) ||
      !channel->Set(context, newString(isolate, "now"), now).FromMaybe(false)) {
    return false;
  }
  return context->Global()
      ->DefineOwnProperty(context, newString(isolate, "__tiHostTestChild"), channel, v8::DontEnum)
      .FromMaybe(false);
}

int runTests(const Options& options) {
  const auto started = std::chrono::steady_clock::now();
  std::string error;
  std::vector<std::string> files;
  if (!collectFiles(options.testPaths, &files, &error)) {
    std::fflush(stdout);
    std::fprintf(stderr, "ti-host: %s.\n", error.c_str());
    return kExitScriptFailed;
  }
  const std::string self = selfPath();
  if (self.empty()) return setupError("cannot tell where this ti-host is (/proc/self/exe).");

  gDestination = stdout;
  if (!options.testReporterDestination.empty() && options.testReporterDestination != "stdout") {
    if (options.testReporterDestination == "stderr") {
      gDestination = stderr;
    } else {
      gDestination = std::fopen(options.testReporterDestination.c_str(), "w");
      if (gDestination == nullptr) {
        return setupError("cannot write the report to '" + options.testReporterDestination +
                          "': " + std::strerror(errno) + ".");
      }
    }
  }
  std::string reporterName = options.testReporter;
  if (reporterName.empty()) reporterName = ::isatty(1) ? "spec" : "tap";

  titanium::host::Runtime runtime;
  v8::Isolate* isolate = runtime.isolate();
  v8::HandleScope handleScope(isolate);
  v8::Local<v8::Context> context = runtime.context();
  Reporter reporter{isolate, context, v8::Local<v8::Object>()};
  int status = kExitScriptFailed;
  {
    v8::TryCatch tryCatch(isolate);
    v8::Local<v8::Value> module;
    v8::Local<v8::Value> runClass;
    v8::Local<v8::Function> write;
    char host[256] = "localhost";
    ::gethostname(host, sizeof host - 1);
    char here[4096] = "";
    if (::getcwd(here, sizeof here) == nullptr) here[0] = '\0';
    v8::Local<v8::Object> settings = v8::Object::New(isolate);
    v8::Local<v8::Value> made;
    if (!titanium::host::CommonJs::requireBuiltin(runtime, "internal/test/reporters").ToLocal(&module) ||
        !module->IsObject() ||
        !module.As<v8::Object>()->Get(context, newString(isolate, "Run")).ToLocal(&runClass) ||
        !runClass->IsFunction() || !v8::Function::New(context, writeReport).ToLocal(&write) ||
        !settings->Set(context, newString(isolate, "cwd"), newString(isolate, here)).FromMaybe(false) ||
        !settings->Set(context, newString(isolate, "hostname"), newString(isolate, host)).FromMaybe(false)) {
      if (tryCatch.HasCaught()) reportUncaught(isolate, context, tryCatch);
      return setupError("the test reporters cannot be loaded.");
    }
    v8::Local<v8::Value> args[] = {newString(isolate, reporterName), write, settings};
    if (!runClass.As<v8::Function>()->NewInstance(context, 3, args).ToLocal(&made) || !made->IsObject()) {
      if (tryCatch.HasCaught()) reportUncaught(isolate, context, tryCatch);
      return setupError("the test reporter cannot be made.");
    }
    reporter.run = made.As<v8::Object>();
  }
  const std::string settings = childSettings(options);
  int stopped = 0;
  for (const std::string& file : files) {
    v8::HandleScope scope(isolate);
    const auto fileStarted = std::chrono::steady_clock::now();
    v8::Local<v8::Value> path = newString(isolate, file);
    reporter.call("fileStarted", 1, &path);
    ChildEnd end;
    if (!runFile(reporter, childCommand(options, self, file), settings, &end, &error)) {
      return setupError(error + ".");
    }
    v8::Local<v8::Value> args[] = {
        v8::Integer::New(isolate, end.exitCode),
        end.signal == 0 ? v8::Null(isolate).As<v8::Value>()
                        : newString(isolate, signalName(end.signal)).As<v8::Value>(),
        v8::Number::New(isolate, millisSince(fileStarted))};
    reporter.call("fileEnded", 3, args);
    // Ctrl-C or a SIGTERM reached the file's process too: the run stops
    // there, with its status, after the report of what ran.
    const int stopSignal = end.signal != 0 ? end.signal : end.exitCode > 128 ? end.exitCode - 128 : 0;
    if (stopSignal == SIGINT || stopSignal == SIGTERM) {
      stopped = 128 + stopSignal;
      break;
    }
  }
  v8::Local<v8::Value> ms = v8::Number::New(isolate, millisSince(started));
  v8::Local<v8::Value> result;
  if (reporter.call("end", 1, &ms, &result) && result->IsInt32()) status = result.As<v8::Int32>()->Value();
  if (stopped != 0) status = stopped;
  std::fflush(gDestination);
  if (gDestination != stdout && gDestination != stderr) std::fclose(gDestination);
  gDestination = nullptr;
  return status;
}

}  // namespace tihost

// The desktop host: V8 and the JVM in one process (Process), and one isolate
// with the runtime's JavaScript entered on the calling thread (Runtime).

#include "titanium/host/Runtime.h"

#include <libplatform/libplatform.h>

#include <errno.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "AndroidLog.h"
#include "Internal.h"
#include "titanium/JNIUtil.h"
#include "titanium/JSException.h"
#include "titanium/KrollBindings.h"
#include "titanium/Proxy.h"
#include "titanium/TypeConverter.h"

namespace titanium {
namespace host {

namespace internal {

std::atomic<long> liveProxies{0};
std::atomic<long> liveFunctions{0};

namespace {

std::atomic<v8::Isolate*> gLiveIsolate{nullptr};
std::atomic<std::uint64_t> gLiveGeneration{0};
std::atomic<std::thread::id> gJsThread{};

}  // namespace

LiveRuntime liveRuntime() {
  LiveRuntime runtime;
  runtime.generation = gLiveGeneration.load();
  runtime.isolate = gLiveIsolate.load();
  return runtime;
}

bool onJsThread() {
  return gLiveGeneration.load() != 0 && gJsThread.load() == std::this_thread::get_id();
}

void setLiveRuntime(v8::Isolate* isolate, std::uint64_t generation) {
  if (generation != 0) {
    gLiveIsolate = isolate;
    gJsThread = std::this_thread::get_id();
    gLiveGeneration = generation;
  } else {
    gLiveGeneration = 0;
    gLiveIsolate = nullptr;
    gJsThread = std::thread::id();
  }
}

}  // namespace internal

namespace {

struct ProcessState {
  bool started = false;
  bool v8Started = false;
  bool v8Disposed = false;
  bool ownsVm = false;
  std::unique_ptr<v8::Platform> platform;
  JavaVM* vm = nullptr;

  // What the JVM prints while JNI_CreateJavaVM runs, held back until it is
  // known whether the start failed: then it is the reason, else it is
  // printed as the JVM meant to.
  std::mutex outputMutex;
  bool starting = false;
  std::vector<std::pair<std::FILE*, std::string>> startOutput;
  void (*startFailed)(const std::string& reason) = nullptr;
  // Agents print their own reasons to stderr, past the JVM's hook
  // (-javaagent: "Error opening zip file or JAR manifest missing"); with a
  // startFailed handler, stderr is read through a pipe while the JVM starts.
  int savedStderr = -1;
  int stderrPipe = -1;  // the write end, on fd 2 meanwhile
  std::thread stderrReader;
  std::string stderrText;
};

ProcessState& process() {
  static ProcessState* state = new ProcessState;  // read by threads at exit
  return *state;
}

// The JVM's start-up output as one line: its lines joined, without the
// heading the JVM puts before every start-up failure.
std::string startReason(const std::vector<std::pair<std::FILE*, std::string>>& output) {
  std::string all;
  for (const auto& piece : output) all += piece.second;
  std::string reason;
  std::size_t start = 0;
  while (start <= all.size()) {
    std::size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty() && line != "Error occurred during initialization of VM") {
      if (!reason.empty()) reason += "; ";
      reason += line;
    }
    start = end + 1;
  }
  while (!reason.empty() && reason.back() == '.') reason.pop_back();
  return reason;
}

// The JVM's hooks (JavaVMOption "vfprintf", "exit", "abort"). Every line the
// JVM prints goes through jvmPrint; it gives up while starting through
// jvmAbort (or jvmExit), and ends the process for System.exit through
// jvmExit.
jint JNICALL jvmPrint(std::FILE* stream, const char* format, va_list args) {
  ProcessState& state = process();
  {
    std::lock_guard<std::mutex> lock(state.outputMutex);
    if (state.starting) {
      va_list copy;
      va_copy(copy, args);
      const int length = std::vsnprintf(nullptr, 0, format, copy);
      va_end(copy);
      if (length <= 0) return length;
      std::string text(static_cast<std::size_t>(length) + 1, '\0');
      std::vsnprintf(&text[0], text.size(), format, args);
      text.pop_back();
      state.startOutput.emplace_back(stream, std::move(text));
      return length;
    }
  }
  const int length = std::vfprintf(stream, format, args);
  std::fflush(stream);
  return length;
}

void captureStderr(ProcessState& state) {
  int ends[2];
  if (::pipe(ends) != 0) return;
  const int saved = ::dup(STDERR_FILENO);
  if (saved < 0 || ::dup2(ends[1], STDERR_FILENO) < 0) {
    if (saved >= 0) ::close(saved);
    ::close(ends[0]);
    ::close(ends[1]);
    return;
  }
  std::fflush(stderr);
  state.savedStderr = saved;
  state.stderrPipe = ends[1];
  const int readEnd = ends[0];
  state.stderrReader = std::thread([&state, readEnd] {
    char buffer[4096];
    ssize_t count;
    while ((count = ::read(readEnd, buffer, sizeof buffer)) != 0) {
      if (count < 0) {
        if (errno == EINTR) continue;
        break;
      }
      std::lock_guard<std::mutex> lock(state.outputMutex);
      state.stderrText.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(readEnd);
  });
}

// Puts stderr back and yields what was written to it meanwhile.
std::string releaseStderr(ProcessState& state) {
  if (state.savedStderr < 0) return std::string();
  std::fflush(stderr);
  ::dup2(state.savedStderr, STDERR_FILENO);
  ::close(state.savedStderr);
  ::close(state.stderrPipe);  // the reader sees the end
  state.savedStderr = state.stderrPipe = -1;
  if (state.stderrReader.joinable()) state.stderrReader.join();
  std::lock_guard<std::mutex> lock(state.outputMutex);
  std::string text;
  text.swap(state.stderrText);
  return text;
}

// The JVM gave up while starting: the host's handler reports it and ends the
// process. Without one, what the JVM printed is printed after all and the
// JVM ends the process its own way.
void startGaveUp() {
  ProcessState& state = process();
  std::vector<std::pair<std::FILE*, std::string>> output;
  {
    std::lock_guard<std::mutex> lock(state.outputMutex);
    if (!state.starting) return;
    state.starting = false;
    output.swap(state.startOutput);
  }
  output.emplace(output.begin(), stderr, releaseStderr(state));
  if (state.startFailed != nullptr) {
    std::string reason = startReason(output);
    if (reason.empty()) reason = "the JVM stopped without saying why";
    state.startFailed(reason);
  }
  for (const auto& piece : output) {
    std::fputs(piece.second.c_str(), piece.first);
    std::fflush(piece.first);
  }
}

void JNICALL jvmAbort() {
  // Also called when the JVM crashes after it started; it then goes on to
  // abort as it would have.
  startGaveUp();
}

void JNICALL jvmExit(jint status) {
  startGaveUp();
  // System.exit: Java has run its shutdown hooks and chosen the status. The
  // process ends at once, as the JVM's own halt does, with what stdio holds
  // flushed but without the exit handlers: V8 and the Runtime are still in
  // use on the JavaScript thread, and LeakSanitizer's check at exit would
  // report what they hold (the bootstrap script's string resource, which V8
  // owns) and end the process with its own status instead of Java's.
  std::fflush(nullptr);
  std::_Exit(status);
}

std::uint64_t gGenerations = 0;

v8::Local<v8::String> text(v8::Isolate* isolate, const char* value) {
  return v8::String::NewFromUtf8(isolate, value).ToLocalChecked();
}

void throwError(v8::Isolate* isolate, const std::string& message) {
  isolate->ThrowException(v8::Exception::Error(text(isolate, message.c_str())));
}

// The runtime's own bindings, found before anything registered.
void bindTitanium(v8::Local<v8::Object> exports, v8::Local<v8::Context> context) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::Local<v8::Object> titanium = v8::Object::New(isolate);
  static_cast<void>(titanium->Set(context, text(isolate, "name"), text(isolate, "Titanium")));
  static_cast<void>(exports->Set(context, text(isolate, "Titanium"), titanium));
}

bindings::BindEntry gTitaniumBinding = {"Titanium", &bindTitanium, nullptr};

bindings::BindEntry* builtinBinding(const char* name) {
  return std::string(name) == gTitaniumBinding.name ? &gTitaniumBinding : nullptr;
}

// kroll and console. The natives it is handed: binding(name),
// writeOut(text), writeErr(text).
constexpr char kRuntimeScript[] = R"JS(
(function (global, nativeBinding, writeOut, writeErr) {
  'use strict';
  var nativeModules = {
    bootstrap: {
      lazyGet: function lazyGet(object, binding, name, namespace, getBinding) {
        return getBinding(binding)[name];
      }
    },
    invoker: {}
  };
  var kroll = {
    binding: function binding(name) { return nativeBinding(String(name)); },
    NativeModule: {
      require: function require(id) {
        if (Object.prototype.hasOwnProperty.call(nativeModules, id)) {
          return nativeModules[id];
        }
        throw new Error('No such native module: ' + id);
      }
    }
  };
  function format(args) {
    return Array.prototype.map.call(args, function (arg) { return String(arg); }).join(' ');
  }
  global.kroll = kroll;
  global.console = {
    log: function log() { writeOut(format(arguments)); },
    info: function info() { writeOut(format(arguments)); },
    warn: function warn() { writeErr(format(arguments)); },
    error: function error() { writeErr(format(arguments)); }
  };
  return kroll;
})
)JS";

void writeTo(const v8::FunctionCallbackInfo<v8::Value>& info, FILE* stream) {
  v8::String::Utf8Value line(info.GetIsolate(), info[0]);
  if (*line == nullptr) return;
  std::fwrite(*line, 1, static_cast<size_t>(line.length()), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

void writeOut(const v8::FunctionCallbackInfo<v8::Value>& info) { writeTo(info, stdout); }
void writeErr(const v8::FunctionCallbackInfo<v8::Value>& info) { writeTo(info, stderr); }

// Text of a Java exception for a host error message; clears it.
std::string takeJavaException(v8::Isolate* isolate) {
  v8::HandleScope scope(isolate);
  v8::TryCatch tryCatch(isolate);
  JSException::fromJavaException(isolate, nullptr);
  return internal::toUtf8(isolate, tryCatch.Exception());
}

}  // namespace

bool Process::start(const ProcessOptions& options, std::string* error) {
  ProcessState& state = process();
  if (state.started) return true;
  std::string ignored;
  if (error == nullptr) error = &ignored;

  if (!state.v8Started) {
    if (state.v8Disposed) {
      *error = "V8 cannot be started again after Process::shutdown";
      return false;
    }
    // ICU data is built into Debian's libnode (system libicu), so no data
    // file needs to be located.
    state.platform = v8::platform::NewDefaultPlatform(2);
    v8::V8::InitializePlatform(state.platform.get());
    if (!v8::V8::Initialize()) {
      *error = "V8 failed to initialize";
      return false;
    }
    state.v8Started = true;
  }

  JavaVM* existing = nullptr;
  jsize count = 0;
  JNIEnv* env = nullptr;
  if (JNI_GetCreatedJavaVMs(&existing, 1, &count) == JNI_OK && count > 0) {
    state.vm = existing;
    state.ownsVm = false;
    env = JNIUtil::getJNIEnv();
    if (env == nullptr) {
      *error = "could not attach to the running JVM";
      return false;
    }
  } else {
    std::vector<std::string> texts;
    std::string classPath = "-Djava.class.path=";
    for (size_t i = 0; i < options.classPath.size(); ++i) {
      if (i > 0) classPath += ':';
      classPath += options.classPath[i];
    }
    texts.push_back(classPath);
    texts.push_back("-Djava.library.path=" + options.libraryPath);
    texts.insert(texts.end(), options.jvmOptions.begin(), options.jvmOptions.end());
    // The hooks first: the JVM reads its options in order and reports a bad
    // one as it reads it.
    std::vector<JavaVMOption> jvmOptions = {
        {const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&jvmPrint)},
        {const_cast<char*>("exit"), reinterpret_cast<void*>(&jvmExit)},
        {const_cast<char*>("abort"), reinterpret_cast<void*>(&jvmAbort)},
    };
    for (const std::string& text : texts) {
      jvmOptions.push_back({const_cast<char*>(text.c_str()), nullptr});
    }
    JavaVMInitArgs args;
    args.version = JNI_VERSION_10;
    args.nOptions = static_cast<jint>(jvmOptions.size());
    args.options = jvmOptions.data();
    args.ignoreUnrecognized = JNI_FALSE;
    {
      std::lock_guard<std::mutex> lock(state.outputMutex);
      state.starting = true;
      state.startFailed = options.startFailed;
    }
    if (options.startFailed != nullptr) captureStderr(state);
    JavaVM* vm = nullptr;
    const jint status = JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args);
    std::vector<std::pair<std::FILE*, std::string>> output;
    {
      std::lock_guard<std::mutex> lock(state.outputMutex);
      state.starting = false;
      output.swap(state.startOutput);
    }
    output.emplace(output.begin(), stderr, releaseStderr(state));
    if (status != JNI_OK) {
      // Refused without ending the process (an option it does not know):
      // what it printed is the reason.
      *error = startReason(output);
      if (error->empty()) *error = "JNI_CreateJavaVM failed with code " + std::to_string(status);
      return false;
    }
    for (const auto& piece : output) {
      std::fputs(piece.second.c_str(), piece.first);
      std::fflush(piece.first);
    }
    state.vm = vm;
    state.ownsVm = true;
  }

  if (!internal::initJavaTypes(env, error) ||
      !internal::registerFunctionNatives(env, error)) {
    return false;
  }
  state.started = true;
  return true;
}

void Process::shutdown() {
  ProcessState& state = process();
  if (state.vm != nullptr) {
    if (state.ownsVm) {
      // DestroyJavaVM waits for the app's Java threads, and they may call
      // into the runtime meanwhile (a worker answering late, a shutdown
      // hook): what those calls use stays until the JVM is gone, and its
      // references go with the JVM.
      state.vm->DestroyJavaVM();
      internal::forgetJavaTypes();
    } else if (JNIEnv* env = JNIUtil::getJNIEnv()) {
      internal::releaseJavaTypes(env);
    }
    state.vm = nullptr;
  }
  if (state.v8Started) {
    v8::V8::Dispose();
    v8::V8::DisposePlatform();
    state.platform.reset();
    state.v8Started = false;
    state.v8Disposed = true;
  }
  state.started = false;
}

bool Process::started() { return process().started; }
JavaVM* Process::vm() { return process().vm; }
v8::Platform* Process::platform() { return process().platform.get(); }

struct Runtime::State {
  // Entered for the Runtime's whole life; members so that they close in
  // reverse order when the Runtime goes.
  struct Scopes {
    explicit Scopes(v8::Isolate* isolate)
        : isolateScope(isolate),
          handleScope(isolate),
          context(v8::Context::New(isolate)),
          contextScope(context) {}
    v8::Isolate::Scope isolateScope;
    v8::HandleScope handleScope;
    v8::Local<v8::Context> context;
    v8::Context::Scope contextScope;
  };

  struct Bound {
    std::string name;
    bindings::BindEntry* entry;
    v8::Global<v8::Object> exports;
  };

  std::unique_ptr<v8::ArrayBuffer::Allocator> allocator;
  v8::Isolate* isolate = nullptr;
  JNIEnv* env = nullptr;
  std::optional<JNIScope> jniScope;
  std::optional<Scopes> scopes;
  v8::Global<v8::Context> context;
  v8::Global<v8::Object> kroll;
  std::vector<Bound> bound;  // in bind order
  // Bindings disposed while the Runtime ran on. What they hand out (a
  // getBinding, say) may have been used since, so the end disposes them once
  // more; disposers are safe to run again.
  std::vector<bindings::BindEntry*> disposedEarlier;

  // Promises rejected while no handler was attached, in order, until a
  // handler comes or the host takes them.
  struct Rejection {
    v8::Global<v8::Promise> promise;
    v8::Global<v8::Value> reason;
    std::string where;
  };
  std::vector<Rejection> rejections;
};

namespace {

void nativeBinding(const v8::FunctionCallbackInfo<v8::Value>& info) {
  auto* runtime = static_cast<Runtime*>(info.Data().As<v8::External>()->Value());
  v8::Isolate* isolate = info.GetIsolate();
  v8::String::Utf8Value name(isolate, info[0]);
  if (*name == nullptr) return;
  // "a\0b" must not bind "a".
  if (std::strlen(*name) != static_cast<size_t>(name.length())) {
    throwError(isolate, "No such binding: a binding name has no NUL inside");
    return;
  }
  v8::Local<v8::Object> exports;
  if (runtime->binding(*name).ToLocal(&exports)) info.GetReturnValue().Set(exports);
}

// The isolate's data slot that leads V8's callbacks to the Runtime's state.
constexpr uint32_t kStateSlot = 0;

// "file:line" of `message`, or "" when V8 knows no script position (a throw
// from a built-in function called straight from native code).
std::string position(v8::Isolate* isolate, v8::Local<v8::Message> message) {
  if (message.IsEmpty()) return std::string();
  v8::Local<v8::Value> resource = message->GetScriptResourceName();
  const int line = message->GetLineNumber(isolate->GetCurrentContext()).FromMaybe(0);
  if (!resource->IsString() || resource.As<v8::String>()->Length() == 0 || line <= 0) {
    return std::string();
  }
  return internal::toUtf8(isolate, resource) + ":" + std::to_string(line);
}

void onPromiseReject(v8::PromiseRejectMessage message) {
  v8::Local<v8::Promise> promise = message.GetPromise();
  v8::Isolate* isolate = promise->GetIsolate();
  auto* state = static_cast<Runtime::State*>(isolate->GetData(kStateSlot));
  if (state == nullptr) return;
  std::vector<Runtime::State::Rejection>& rejections = state->rejections;
  switch (message.GetEvent()) {
    case v8::kPromiseRejectWithNoHandler: {
      v8::HandleScope scope(isolate);
      v8::Local<v8::Value> reason = message.GetValue();
      if (reason.IsEmpty()) reason = v8::Undefined(isolate);
      // Where an Error was made, or else where the promise was rejected.
      std::string where = position(isolate, v8::Exception::CreateMessage(isolate, reason));
      rejections.push_back(Runtime::State::Rejection{v8::Global<v8::Promise>(isolate, promise),
                                                     v8::Global<v8::Value>(isolate, reason),
                                                     std::move(where)});
      break;
    }
    case v8::kPromiseHandlerAddedAfterReject:
      rejections.erase(std::remove_if(rejections.begin(), rejections.end(),
                                      [&](const Runtime::State::Rejection& rejection) {
                                        return rejection.promise == promise;
                                      }),
                       rejections.end());
      break;
    default:  // resolved or rejected again after it settled: nothing new
      break;
  }
}

}  // namespace

Runtime::Runtime() : state_(new State) {
  if (!Process::started()) {
    std::fprintf(stderr, "titanium::host::Runtime: Process::start() must succeed first\n");
    std::abort();
  }
  if (internal::liveRuntime().generation != 0) {
    std::fprintf(stderr, "titanium::host::Runtime: only one Runtime may live at a time\n");
    std::abort();
  }
  const std::uintptr_t stackLimit = internal::jsStackLimit();
  if (stackLimit == 0) {
    std::fprintf(stderr,
                 "titanium::host::Runtime: must be made on a JavaScript thread "
                 "(titanium::host::JsThread::run)\n");
    std::abort();
  }
  State& s = *state_;
  s.allocator.reset(v8::ArrayBuffer::Allocator::NewDefaultAllocator());
  v8::Isolate::CreateParams params;
  params.array_buffer_allocator = s.allocator.get();
  params.constraints.set_stack_limit(reinterpret_cast<std::uint32_t*>(stackLimit));
  s.isolate = v8::Isolate::New(params);
  s.isolate->SetData(kStateSlot, &s);
  s.isolate->SetPromiseRejectCallback(onPromiseReject);
  s.scopes.emplace(s.isolate);
  s.context.Reset(s.isolate, s.scopes->context);
  s.env = JNIUtil::getJNIEnv();
  s.jniScope.emplace(s.env);

  internal::setLiveRuntime(s.isolate, ++gGenerations);
  internal::beginRuntimeFunctions(gGenerations);
  Proxy::inheritSymbol.Reset(s.isolate, text(s.isolate, "inherit"));
  Proxy::constructorSymbol.Reset(s.isolate, text(s.isolate, "__constructor__"));

  v8::HandleScope scope(s.isolate);
  v8::Local<v8::Context> context = s.scopes->context;
  v8::Local<v8::Function> factory =
      v8::Script::Compile(context, text(s.isolate, kRuntimeScript))
          .ToLocalChecked()
          ->Run(context)
          .ToLocalChecked()
          .As<v8::Function>();
  auto native = [&](v8::FunctionCallback callback) -> v8::Local<v8::Value> {
    return v8::Function::New(context, callback, v8::External::New(s.isolate, this))
        .ToLocalChecked();
  };
  v8::Local<v8::Value> args[] = {context->Global(), native(nativeBinding),
                                 native(writeOut), native(writeErr)};
  v8::Local<v8::Value> kroll =
      factory->Call(context, v8::Undefined(s.isolate), 4, args).ToLocalChecked();
  s.kroll.Reset(s.isolate, kroll.As<v8::Object>());
}

Runtime::~Runtime() {
  State& s = *state_;
  {
    v8::HandleScope scope(s.isolate);
    std::vector<bindings::BindEntry*> earlier;
    earlier.swap(s.disposedEarlier);
    disposeBindings();
    for (bindings::BindEntry* entry : earlier) {
      const bool justDisposed =
          std::find(s.disposedEarlier.begin(), s.disposedEarlier.end(), entry) !=
          s.disposedEarlier.end();
      if (!justDisposed && entry->dispose != nullptr) entry->dispose(s.isolate);
    }
    internal::endRuntimeFunctions(s.env);
    internal::deleteAttachedJavaObjects();
    internal::releaseProxyTemplates();
    Proxy::inheritSymbol.Reset();
    Proxy::constructorSymbol.Reset();
    s.rejections.clear();
    s.kroll.Reset();
    s.context.Reset();
  }
  internal::setLiveRuntime(nullptr, 0);
  s.scopes.reset();
  s.isolate->Dispose();
  s.jniScope.reset();
}

v8::Isolate* Runtime::isolate() const { return state_->isolate; }

v8::Local<v8::Context> Runtime::context() const {
  return v8::Local<v8::Context>::New(state_->isolate, state_->context);
}

JNIEnv* Runtime::env() const { return state_->env; }

bool Runtime::bootstrapModule(std::string* error) {
  std::string ignored;
  if (error == nullptr) error = &ignored;
  JNIEnv* env = state_->env;
  jclass bootstrap = JNIUtil::findClass("com/velmora/ti/datacapture/core/TiModuleBootstrap");
  if (bootstrap == nullptr) {
    *error = "com.velmora.ti.datacapture.core.TiModuleBootstrap is not on the class path";
    return false;
  }
  jmethodID start = env->GetStaticMethodID(bootstrap, "start", "()V");
  if (start == nullptr) {
    env->ExceptionClear();
    *error = "TiModuleBootstrap has no static void start()";
    return false;
  }
  env->CallStaticVoidMethod(bootstrap, start);
  if (env->ExceptionCheck()) {
    *error = "TiModuleBootstrap.start() threw " + takeJavaException(state_->isolate);
    return false;
  }
  return true;
}

v8::MaybeLocal<v8::Object> Runtime::binding(const char* name) {
  v8::Isolate* isolate = state_->isolate;
  v8::EscapableHandleScope scope(isolate);
  if (name == nullptr) name = "";
  for (const State::Bound& bound : state_->bound) {
    if (bound.name == name) {
      return scope.Escape(v8::Local<v8::Object>::New(isolate, bound.exports));
    }
  }
  bindings::BindEntry* entry = builtinBinding(name);
  if (entry == nullptr) entry = internal::findBinding(name);
  if (entry == nullptr || entry->bind == nullptr) {
    throwError(isolate, std::string("No such binding: ") + name);
    return v8::MaybeLocal<v8::Object>();
  }
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Object> exports = v8::Object::New(isolate);
  // Recorded before bind runs, so a binding that binds others is disposed
  // before them.
  state_->bound.push_back(State::Bound{name, entry, v8::Global<v8::Object>(isolate, exports)});
  v8::TryCatch tryCatch(isolate);
  entry->bind(exports, context);
  if (tryCatch.HasCaught()) {
    tryCatch.ReThrow();
    return v8::MaybeLocal<v8::Object>();
  }
  return scope.Escape(exports);
}

v8::MaybeLocal<v8::Value> Runtime::requireModule(const char* moduleId) {
  v8::Isolate* isolate = state_->isolate;
  v8::EscapableHandleScope scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Object> exports;
  if (!binding(moduleId).ToLocal(&exports)) return v8::MaybeLocal<v8::Value>();

  v8::Local<v8::Value> source;
  if (!exports->Get(context, text(isolate, "bootstrap")).ToLocal(&source)) {
    return v8::MaybeLocal<v8::Value>();
  }
  if (!source->IsString()) {
    throwError(isolate, std::string("The binding ") + moduleId + " has no bootstrap script");
    return v8::MaybeLocal<v8::Value>();
  }
  v8::ScriptOrigin origin(isolate, text(isolate, (std::string(moduleId) + "/bootstrap.js").c_str()));
  v8::ScriptCompiler::Source compilerSource(source.As<v8::String>(), origin);
  v8::Local<v8::String> parameters[] = {text(isolate, "kroll"), text(isolate, "exports")};
  v8::Local<v8::Function> body;
  if (!v8::ScriptCompiler::CompileFunctionInContext(context, &compilerSource, 2, parameters,
                                                    0, nullptr)
           .ToLocal(&body)) {
    return v8::MaybeLocal<v8::Value>();
  }
  v8::Local<v8::Object> moduleExports = v8::Object::New(isolate);
  v8::Local<v8::Value> bodyArgs[] = {v8::Local<v8::Object>::New(isolate, state_->kroll),
                                     moduleExports};
  v8::Local<v8::Value> ignored;
  if (!body->Call(context, v8::Undefined(isolate), 2, bodyArgs).ToLocal(&ignored)) {
    return v8::MaybeLocal<v8::Value>();
  }
  v8::Local<v8::Value> bootstrap;
  if (!moduleExports->Get(context, text(isolate, "bootstrap")).ToLocal(&bootstrap)) {
    return v8::MaybeLocal<v8::Value>();
  }
  if (!bootstrap->IsFunction()) {
    throwError(isolate, std::string("The bootstrap script of ") + moduleId +
                            " exports no bootstrap function");
    return v8::MaybeLocal<v8::Value>();
  }
  v8::Local<v8::Value> bootstrapArgs[] = {exports};
  v8::Local<v8::Value> module;
  if (!bootstrap.As<v8::Function>()
           ->Call(context, v8::Undefined(isolate), 1, bootstrapArgs)
           .ToLocal(&module)) {
    return v8::MaybeLocal<v8::Value>();
  }
  return scope.Escape(module);
}

v8::MaybeLocal<v8::Value> Runtime::run(const std::string& source, const std::string& name) {
  v8::Isolate* isolate = state_->isolate;
  v8::EscapableHandleScope scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::String> code;
  if (!v8::String::NewFromUtf8(isolate, source.data(), v8::NewStringType::kNormal,
                               static_cast<int>(source.size()))
           .ToLocal(&code)) {
    throwError(isolate, "Script too long");
    return v8::MaybeLocal<v8::Value>();
  }
  v8::ScriptOrigin origin(isolate, text(isolate, name.c_str()));
  v8::Local<v8::Script> script;
  v8::Local<v8::Value> result;
  if (!v8::Script::Compile(context, code, &origin).ToLocal(&script) ||
      !script->Run(context).ToLocal(&result)) {
    return v8::MaybeLocal<v8::Value>();
  }
  return scope.Escape(result);
}

void Runtime::disposeBindings() {
  v8::HandleScope scope(state_->isolate);
  std::vector<State::Bound> bound;
  bound.swap(state_->bound);
  for (State::Bound& binding : bound) {
    if (binding.entry->dispose != nullptr) binding.entry->dispose(state_->isolate);
    std::vector<bindings::BindEntry*>& disposed = state_->disposedEarlier;
    if (std::find(disposed.begin(), disposed.end(), binding.entry) == disposed.end()) {
      disposed.push_back(binding.entry);
    }
  }
}

int Runtime::runPendingTasks() {
  v8::Isolate* isolate = state_->isolate;
  while (v8::platform::PumpMessageLoop(Process::platform(), isolate)) {
  }
  const int ran = internal::runQueuedCalls(isolate, state_->env);
  internal::releaseCollectedFunctions();
  return ran;
}

bool Runtime::takeUnhandledRejection(v8::Local<v8::Value>* reason, std::string* where) {
  std::vector<State::Rejection>& rejections = state_->rejections;
  if (rejections.empty()) return false;
  *reason = rejections.front().reason.Get(state_->isolate);
  *where = rejections.front().where;
  rejections.erase(rejections.begin());
  return true;
}

long Stats::globalReferences() { return internal::globalReferenceCount(); }
long Stats::liveProxies() { return internal::liveProxies.load(); }
long Stats::liveFunctions() { return internal::liveFunctions.load(); }

}  // namespace host
}  // namespace titanium

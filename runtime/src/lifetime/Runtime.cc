// A Runtime's lifetime: one isolate and context, entered on the JavaScript
// thread that made it, with the runtime's JavaScript in it; at its end,
// everything it bound, made or kept is released before the isolate goes.

#include "titanium/host/Runtime.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lifetime/Builtins.h"
#include "lifetime/PromiseRejections.h"
#include "lifetime/RuntimeBindings.h"
#include "jni/Exceptions.h"
#include "conversions/KrollFunctions.h"
#include "base/LiveRuntime.h"
#include "AndroidLog.h"
#include "loop/HostPlatform.h"
#include "loop/JsLoop.h"
#include "loop/Observed.h"
#include "loop/Timers.h"
#include "loop/Watchdog.h"
#include "proxies/Proxies.h"
#include "base/RuntimeState.h"
#include "base/StackLimit.h"
#include "titanium/Proxy.h"

namespace titanium {
namespace host {

namespace {

[[noreturn]] void misuse(const char* message) {
  std::fprintf(stderr, "titanium::host::Runtime: %s\n", message);
  std::abort();
}

// The live Runtime's state (one Runtime lives at a time).
Runtime::State* gLiveState = nullptr;

// V8 reports an exception itself when no TryCatch of the runtime's stands
// around it: a FinalizationRegistry's cleanup callback that throws. It is
// kept for the loop, which reports it as uncaught.
void keepReported(v8::Local<v8::Message> message, v8::Local<v8::Value> exception) {
  if (gLiveState == nullptr || !gLiveState->loop || internal::LoopTryCatch::active()) return;
  gLiveState->loop->keepReported(exception, internal::whereThrown(message->GetIsolate(), message),
                                 "task");
}

// Outside a host's own loop, what a callback, timer or task throws is
// reported as V8Util::fatalException reports it, and the next one runs.
const internal::LoopHooks& loggingHooks() {
  static const internal::LoopHooks* hooks = [] {
    auto* made = new internal::LoopHooks;
    made->uncaught = [](v8::Local<v8::Value> exception, const std::string& where, const char*) {
      v8::Isolate* isolate = v8::Isolate::GetCurrent();
      internal::keepFatalException(isolate, exception);
      const std::string text = internal::toUtf8(isolate, exception);
      if (where.empty()) {
        __android_log_print(ANDROID_LOG_ERROR, "TiRuntime", "Uncaught %s", text.c_str());
      } else {
        __android_log_print(ANDROID_LOG_ERROR, "TiRuntime", "Uncaught %s at %s", text.c_str(),
                            where.c_str());
      }
      return true;
    };
    return made;
  }();
  return *hooks;
}

}  // namespace

Runtime::State::State() = default;
Runtime::State::~State() = default;

Runtime::Runtime() : state_(new State) {
  if (!Process::started()) misuse("Process::start() must succeed first");
  if (internal::liveRuntime().generation != 0) misuse("only one Runtime may live at a time");
  const std::uintptr_t stackLimit = internal::jsStackLimit();
  if (stackLimit == 0) {
    misuse("must be made on a JavaScript thread (titanium::host::JsThread::run)");
  }
  State& s = *state_;
  s.allocator.reset(v8::ArrayBuffer::Allocator::NewDefaultAllocator());
  v8::Isolate::CreateParams params;
  params.array_buffer_allocator = s.allocator.get();
  params.constraints.set_stack_limit(reinterpret_cast<std::uint32_t*>(stackLimit));
  s.isolate = v8::Isolate::New(params);
  s.rejections = std::make_unique<internal::PromiseRejections>();
  s.bindings = std::make_unique<internal::RuntimeBindings>();
  s.rejections->watch(s.isolate);
  s.scopes.emplace(s.isolate);
  s.context.Reset(s.isolate, s.scopes->context);
  s.env = JNIUtil::getJNIEnv();
  s.jniScope.emplace(s.env);

  internal::beginRuntimeFunctions(internal::beginLiveRuntime(s.isolate));
  Proxy::inheritSymbol.Reset(s.isolate, internal::newText(s.isolate, "inherit"));
  Proxy::constructorSymbol.Reset(s.isolate, internal::newText(s.isolate, "__constructor__"));

  s.loop = std::make_unique<internal::JsLoop>(s.isolate, s.env);
  JNIEnv* env = s.env;
  s.loop->everyPass([env] { internal::releaseCollectedFunctions(env); });
  internal::Watchdog::watch(s.isolate);

  v8::HandleScope scope(s.isolate);
  v8::Local<v8::Object> modules;
  s.kroll.Reset(s.isolate, internal::runRuntimeScript(s.scopes->context, this, &modules));
  s.modules.Reset(s.isolate, modules);
  if (!s.loop->timers().install(s.scopes->context)) misuse("the timers could not be installed");
  gLiveState = &s;
  s.isolate->AddMessageListenerWithErrorLevel(keepReported, v8::Isolate::kMessageError);
}

Runtime::~Runtime() {
  State& s = *state_;
  {
    v8::HandleScope scope(s.isolate);
    s.bindings->disposeAtEnd(s.isolate);
    internal::endRuntimeFunctions(s.env);
    internal::deleteAttachedJavaObjects();
    internal::releaseProxyTemplates();
    Proxy::inheritSymbol.Reset();
    Proxy::constructorSymbol.Reset();
    s.rejections->clear();
    s.loop.reset();
    s.lastFatal.Reset();
    gLiveState = nullptr;
    s.kroll.Reset();
    s.modules.Reset();
    s.context.Reset();
  }
  internal::endLiveRuntime();
  internal::Watchdog::watch(nullptr);
  s.scopes.reset();
  internal::forgetIsolate(Process::platform(), s.isolate);
  s.isolate->Dispose();
  s.jniScope.reset();
}

namespace internal {

void keepFatalException(v8::Isolate* isolate, v8::Local<v8::Value> exception) {
  if (gLiveState != nullptr && gLiveState->isolate == isolate) {
    gLiveState->lastFatal.Reset(isolate, exception);
  }
}

}  // namespace internal

int Runtime::runPendingTasks() { return state_->loop->runOnce(loggingHooks()); }

bool Runtime::takeFatalException(v8::Local<v8::Value>* exception) {
  State& s = *state_;
  if (s.lastFatal.IsEmpty()) return false;
  *exception = s.lastFatal.Get(s.isolate);
  s.lastFatal.Reset();
  return true;
}

v8::Isolate* Runtime::isolate() const { return state_->isolate; }

v8::Local<v8::Context> Runtime::context() const {
  return v8::Local<v8::Context>::New(state_->isolate, state_->context);
}

JNIEnv* Runtime::env() const { return state_->env; }

}  // namespace host
}  // namespace titanium

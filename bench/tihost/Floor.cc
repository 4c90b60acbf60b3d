// ti-host-floor: the floors of ti-host's jobs (TiHostJobs.cc), each the
// least a program must do for the same job, written without ti-host:
//
//   ti-host-floor start CLASSPATH LIBRARY_DIR SCRIPT
//       a JVM made on a thread of its own (as ti-host makes it) with the same
//       class path, which loads a JNI library that needs what the module's
//       library needs (FloorLibrary), and V8 with an isolate and a context
//       that runs SCRIPT; then V8 and the JVM are shut down.
//   ti-host-floor loop SCRIPT
//       V8 alone on a libuv loop, with the globals the floor scripts use:
//         setTimeout(f, ms), clearTimeout(id)  a libuv timer per timer, as
//                                               ti-host's (ms below 1 is 1)
//         flood(n, f)   a native thread queues 0..n-1 for f, waking the loop
//                       with uv_async_send (which coalesces wake-ups)
//         ask(f)        a native thread answers f once, with the time it sent
//                       the answer (the same queue and wake-up)
//         now()         the monotonic clock in ns
//         print(text)   a line on stdout
// Exit status 0 when the script ran without an exception.

#include <jni.h>
#include <libplatform/libplatform.h>
#include <pthread.h>
#include <time.h>
#include <uv.h>
#include <v8.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <set>
#include <tuple>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>

namespace {

double nowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

std::string readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

v8::Local<v8::String> text(v8::Isolate* isolate, const std::string& value) {
  return v8::String::NewFromUtf8(isolate, value.data(), v8::NewStringType::kNormal,
                                 static_cast<int>(value.size()))
      .ToLocalChecked();
}

// Compiles and runs `source`; false (with the exception on stderr) when it threw.
bool runScript(v8::Isolate* isolate, v8::Local<v8::Context> context, const std::string& source,
               const char* name) {
  v8::TryCatch tryCatch(isolate);
  v8::ScriptOrigin origin(isolate, text(isolate, name));
  v8::Local<v8::Script> script;
  if (v8::Script::Compile(context, text(isolate, source), &origin).ToLocal(&script) &&
      !script->Run(context).IsEmpty()) {
    return true;
  }
  v8::String::Utf8Value what(isolate, tryCatch.Exception());
  std::fprintf(stderr, "ti-host-floor: %s: %s\n", name, *what ? *what : "an exception");
  return false;
}

// --- start -------------------------------------------------------------------------

struct Creation {
  JavaVMInitArgs* args;
  JavaVM* vm = nullptr;
  jint status = JNI_ERR;
};

void* createJvm(void* data) {
  auto* creation = static_cast<Creation*>(data);
  JNIEnv* env = nullptr;
  creation->status = JNI_CreateJavaVM(&creation->vm, reinterpret_cast<void**>(&env), creation->args);
  if (creation->status == JNI_OK) creation->vm->DetachCurrentThread();
  return nullptr;
}

int start(const char* classPath, const char* libraryDir, const char* scriptPath) {
  std::unique_ptr<v8::Platform> platform = v8::platform::NewDefaultPlatform(2);
  v8::V8::InitializePlatform(platform.get());
  v8::V8::Initialize();

  std::string pathOption = std::string("-Djava.class.path=") + classPath;
  std::string libraryOption = std::string("-Djava.library.path=") + libraryDir;
  JavaVMOption options[] = {{const_cast<char*>(pathOption.c_str()), nullptr},
                            {const_cast<char*>(libraryOption.c_str()), nullptr}};
  JavaVMInitArgs args;
  args.version = JNI_VERSION_10;
  args.nOptions = 2;
  args.options = options;
  args.ignoreUnrecognized = JNI_FALSE;
  // On a thread with a stack of a known size, as ti-host does (an emulator
  // cannot always find the first thread's).
  Creation creation;
  creation.args = &args;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 8 * 1024 * 1024);
  pthread_t thread;
  if (pthread_create(&thread, &attributes, createJvm, &creation) != 0) return 2;
  pthread_attr_destroy(&attributes);
  pthread_join(thread, nullptr);
  if (creation.status != JNI_OK) {
    std::fprintf(stderr, "ti-host-floor: the JVM did not start (%d)\n", creation.status);
    return 2;
  }
  JNIEnv* env = nullptr;
  creation.vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
  jclass floorClass = env->FindClass("com/velmora/ti/bench/FloorLibrary");
  jmethodID startMethod =
      floorClass != nullptr ? env->GetStaticMethodID(floorClass, "start", "()V") : nullptr;
  if (startMethod != nullptr) env->CallStaticVoidMethod(floorClass, startMethod);
  if (env->ExceptionCheck()) {
    env->ExceptionDescribe();
    return 2;
  }
  env->DeleteLocalRef(floorClass);

  bool ran;
  v8::Isolate::CreateParams params;
  params.array_buffer_allocator = v8::ArrayBuffer::Allocator::NewDefaultAllocator();
  v8::Isolate* isolate = v8::Isolate::New(params);
  {
    v8::Isolate::Scope isolateScope(isolate);
    v8::HandleScope scope(isolate);
    v8::Local<v8::Context> context = v8::Context::New(isolate);
    v8::Context::Scope contextScope(context);
    ran = runScript(isolate, context, readFile(scriptPath), scriptPath);
  }
  isolate->Dispose();
  delete params.array_buffer_allocator;
  creation.vm->DestroyJavaVM();
  v8::V8::Dispose();
  v8::V8::DisposePlatform();
  return ran ? 0 : 1;
}

// --- loop --------------------------------------------------------------------------

struct Loop;
Loop* gLoop = nullptr;

// The timers of one delay are due in the order they were set: a list per
// delay, and one libuv timer for the first of the lists' first timers (the
// structure of ti-host's timers and Node's). A cleared timer is dropped when
// it comes to the front.
struct Timer {
  int id;
  uint64_t due;
  uint64_t seq;
  v8::Global<v8::Function> function;
};

// What a native thread hands the JavaScript thread: a value for a function.
struct Sent {
  double value;
  v8::Global<v8::Function>* function;
  bool last;  // the function goes with this value
};

struct Loop {
  v8::Isolate* isolate;
  v8::Global<v8::Context> context;
  uv_loop_t uv;
  uv_async_t wake;
  std::mutex mutex;
  std::condition_variable asked;
  std::deque<Sent> sent;  // under mutex
  std::deque<v8::Global<v8::Function>*> askers;  // under mutex
  bool quit = false;      // under mutex
  long awaited = 0;       // values sent and not yet run (JavaScript thread)
  std::thread answerer;
  std::unordered_map<int, Timer*> timers;  // those set and not cleared
  std::unordered_map<uint64_t, std::deque<std::unique_ptr<Timer>>> lists;
  std::set<std::tuple<uint64_t, uint64_t, uint64_t>> firsts;
  uv_timer_t due;
  uint64_t lastSeq = 0;
  int lastId = 0;
  bool failed = false;
};

void report(v8::TryCatch& tryCatch) {
  v8::String::Utf8Value what(gLoop->isolate, tryCatch.Exception());
  std::fprintf(stderr, "ti-host-floor: uncaught %s\n", *what ? *what : "exception");
  gLoop->failed = true;
  uv_stop(&gLoop->uv);
}

void call(v8::Local<v8::Function> function, int argc, v8::Local<v8::Value>* argv) {
  v8::Isolate* isolate = gLoop->isolate;
  v8::TryCatch tryCatch(isolate);
  v8::Local<v8::Context> context = gLoop->context.Get(isolate);
  if (function->Call(context, context->Global(), argc, argv).IsEmpty()) {
    report(tryCatch);
    return;
  }
  isolate->PerformMicrotaskCheckpoint();
}

void onWake(uv_async_t*) {
  std::deque<Sent> taken;
  {
    std::lock_guard<std::mutex> lock(gLoop->mutex);
    taken.swap(gLoop->sent);
  }
  v8::Isolate* isolate = gLoop->isolate;
  for (Sent& sent : taken) {
    v8::HandleScope scope(isolate);
    v8::Local<v8::Value> argv[] = {v8::Number::New(isolate, sent.value)};
    v8::Local<v8::Function> function = sent.function->Get(isolate);
    if (sent.last) delete sent.function;
    if (--gLoop->awaited == 0) uv_unref(reinterpret_cast<uv_handle_t*>(&gLoop->wake));
    call(function, 1, argv);
    if (gLoop->failed) return;
  }
}

using First = std::tuple<uint64_t, uint64_t, uint64_t>;  // due, seq, delay of a list's first

void onTimer(uv_timer_t*);


void arm() {
  if (gLoop->firsts.empty()) {
    uv_timer_stop(&gLoop->due);
    return;
  }
  const uint64_t now = uv_now(&gLoop->uv);
  const uint64_t due = std::get<0>(*gLoop->firsts.begin());
  if (uv_is_active(reinterpret_cast<uv_handle_t*>(&gLoop->due)) && gLoop->due.timeout == due) return;
  uv_timer_start(&gLoop->due, onTimer, due > now ? due - now : 0, 0);
}

void onTimer(uv_timer_t*) {
  v8::Isolate* isolate = gLoop->isolate;
  while (!gLoop->firsts.empty()) {
    const First first = *gLoop->firsts.begin();
    if (std::get<0>(first) > uv_now(&gLoop->uv)) break;
    gLoop->firsts.erase(gLoop->firsts.begin());
    auto& list = gLoop->lists[std::get<2>(first)];
    std::unique_ptr<Timer> timer = std::move(list.front());
    list.pop_front();
    if (!list.empty()) {
      gLoop->firsts.emplace(list.front()->due, list.front()->seq, std::get<2>(first));
    }
    if (gLoop->timers.erase(timer->id) == 0) continue;  // cleared
    v8::HandleScope scope(isolate);
    v8::Local<v8::Function> function = timer->function.Get(isolate);
    timer.reset();
    call(function, 0, nullptr);
    if (gLoop->failed) return;
  }
  arm();
}

void setTimeout(const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (info.Length() < 1 || !info[0]->IsFunction()) return;
  double ms = info.Length() > 1 ? info[1]->NumberValue(info.GetIsolate()->GetCurrentContext()).FromMaybe(1) : 1;
  if (!(ms >= 1) || ms > 2147483647.0) ms = 1;
  const auto delay = static_cast<uint64_t>(ms);
  auto timer = std::make_unique<Timer>();
  timer->id = ++gLoop->lastId;
  uv_update_time(&gLoop->uv);
  timer->due = uv_now(&gLoop->uv) + delay;
  timer->seq = ++gLoop->lastSeq;
  timer->function.Reset(info.GetIsolate(), info[0].As<v8::Function>());
  info.GetReturnValue().Set(timer->id);
  gLoop->timers[timer->id] = timer.get();
  auto& list = gLoop->lists[delay];
  if (list.empty()) gLoop->firsts.emplace(timer->due, timer->seq, delay);
  list.push_back(std::move(timer));
  arm();
}

void clearTimeout(const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (info.Length() < 1) return;
  gLoop->timers.erase(info[0]->Int32Value(info.GetIsolate()->GetCurrentContext()).FromMaybe(0));
}

void expect(long count) {
  if (gLoop->awaited == 0) uv_ref(reinterpret_cast<uv_handle_t*>(&gLoop->wake));
  gLoop->awaited += count;
}

void push(Sent sent) {
  bool wasEmpty;
  {
    std::lock_guard<std::mutex> lock(gLoop->mutex);
    wasEmpty = gLoop->sent.empty();
    gLoop->sent.push_back(sent);
  }
  if (wasEmpty) uv_async_send(&gLoop->wake);
}

void flood(const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (info.Length() < 2 || !info[1]->IsFunction()) return;
  const long count = static_cast<long>(info[0]->NumberValue(info.GetIsolate()->GetCurrentContext()).FromMaybe(0));
  auto* function = new v8::Global<v8::Function>(info.GetIsolate(), info[1].As<v8::Function>());
  expect(count);
  std::thread([count, function] {
    for (long i = 0; i < count; ++i) push({static_cast<double>(i), function, i + 1 == count});
  }).detach();
}

void ask(const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (info.Length() < 1 || !info[0]->IsFunction()) return;
  auto* function = new v8::Global<v8::Function>(info.GetIsolate(), info[0].As<v8::Function>());
  expect(1);
  {
    std::lock_guard<std::mutex> lock(gLoop->mutex);
    gLoop->askers.push_back(function);
  }
  gLoop->asked.notify_one();
}

void answer() {
  std::unique_lock<std::mutex> lock(gLoop->mutex);
  while (true) {
    gLoop->asked.wait(lock, [] { return !gLoop->askers.empty() || gLoop->quit; });
    if (gLoop->quit) return;
    v8::Global<v8::Function>* function = gLoop->askers.front();
    gLoop->askers.pop_front();
    const bool wasEmpty = gLoop->sent.empty();
    gLoop->sent.push_back({nowNs(), function, true});
    lock.unlock();
    if (wasEmpty) uv_async_send(&gLoop->wake);
    lock.lock();
  }
}

void now(const v8::FunctionCallbackInfo<v8::Value>& info) { info.GetReturnValue().Set(nowNs()); }

void print(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::String::Utf8Value line(info.GetIsolate(), info[0]);
  std::printf("%s\n", *line ? *line : "");
}

int loop(const char* scriptPath) {
  std::unique_ptr<v8::Platform> platform = v8::platform::NewDefaultPlatform(2);
  v8::V8::InitializePlatform(platform.get());
  v8::V8::Initialize();
  v8::Isolate::CreateParams params;
  params.array_buffer_allocator = v8::ArrayBuffer::Allocator::NewDefaultAllocator();
  v8::Isolate* isolate = v8::Isolate::New(params);
  Loop state;
  gLoop = &state;
  state.isolate = isolate;
  uv_loop_init(&state.uv);
  uv_async_init(&state.uv, &state.wake, onWake);
  uv_timer_init(&state.uv, &state.due);
  uv_unref(reinterpret_cast<uv_handle_t*>(&state.wake));
  state.answerer = std::thread(answer);
  {
    v8::Isolate::Scope isolateScope(isolate);
    v8::HandleScope scope(isolate);
    v8::Local<v8::ObjectTemplate> global = v8::ObjectTemplate::New(isolate);
    global->Set(isolate, "setTimeout", v8::FunctionTemplate::New(isolate, setTimeout));
    global->Set(isolate, "clearTimeout", v8::FunctionTemplate::New(isolate, clearTimeout));
    global->Set(isolate, "flood", v8::FunctionTemplate::New(isolate, flood));
    global->Set(isolate, "ask", v8::FunctionTemplate::New(isolate, ask));
    global->Set(isolate, "now", v8::FunctionTemplate::New(isolate, now));
    global->Set(isolate, "print", v8::FunctionTemplate::New(isolate, print));
    v8::Local<v8::Context> context = v8::Context::New(isolate, nullptr, global);
    v8::Context::Scope contextScope(context);
    state.context.Reset(isolate, context);
    if (!runScript(isolate, context, readFile(scriptPath), scriptPath)) state.failed = true;
    if (!state.failed) {
      isolate->PerformMicrotaskCheckpoint();
      uv_run(&state.uv, UV_RUN_DEFAULT);
    }
    {
      std::lock_guard<std::mutex> lock(state.mutex);
      state.quit = true;
    }
    state.asked.notify_one();
    state.answerer.join();
    state.timers.clear();
    state.lists.clear();
    uv_close(reinterpret_cast<uv_handle_t*>(&state.due), nullptr);
    uv_close(reinterpret_cast<uv_handle_t*>(&state.wake), nullptr);
    uv_run(&state.uv, UV_RUN_DEFAULT);
    uv_loop_close(&state.uv);
    state.context.Reset();
  }
  std::fflush(stdout);
  // The flood's function stays with its detached thread's queue entries:
  // the process ends here, as a script's process does.
  const bool failed = state.failed;
  std::_Exit(failed ? 1 : 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "start") == 0) return start(argv[2], argv[3], argv[4]);
  if (argc == 3 && std::strcmp(argv[1], "loop") == 0) return loop(argv[2]);
  std::fprintf(stderr,
               "usage: ti-host-floor start CLASSPATH LIBRARY_DIR SCRIPT\n"
               "       ti-host-floor loop SCRIPT\n");
  return 2;
}

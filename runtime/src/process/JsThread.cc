// The thread JavaScript runs on, with a stack the host sizes itself and the
// stack limit a Runtime gives V8 on it.
//
// From the bottom of the stack up:
//   the C library's guard page(s)
//   the JVM's zones (red, yellow, reserved, and the shadow zone that a call
//     into Java needs free), which the JVM puts at the bottom of every thread
//     it knows, the one that created it and attached ones alike
//   the native margin: what runs below V8's limit when JavaScript stands at
//     it (V8's own runtime functions, the module's bridge, the runtime, the
//     log's formatting, JNI and the Java frames it calls)
//   V8's stack limit
//   the JavaScript stack
//   the thread's start frames and thread-local storage.
// V8 would take the limit as a fixed distance below wherever the isolate was
// made, and knows nothing of the JVM's zones, so on the thread that created
// the JVM only a few KB were left between its limit and the guard pages.

#include <jni.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "loop/JavaThreads.h"
#include "base/StackLimit.h"
#include "titanium/host/Runtime.h"

namespace titanium {
namespace host {

namespace {

// What JavaScript may use: V8's own default on 64-bit targets (984 KB), so a
// script recurses as deep as under V8's defaults, in every build.
constexpr std::size_t kJavaScriptStack = 984 * 1024;

// Native frames below the limit. V8 itself reckons with about 40 KB; the
// rest leaves the Java method a module calls room to run rather than stop
// with a StackOverflowError, and covers AddressSanitizer's larger frames.
constexpr std::size_t kNativeMargin = 1024 * 1024;

// The JVM's zones take about 24 pages of 4 KB on x86-64 and aarch64, each
// zone rounded up to the page size; 32 pages leave room on larger pages too.
constexpr std::size_t kJvmZonePages = 32;

// Above the JavaScript stack: the thread's start frames, run()'s own frame
// and the C library's thread-local storage, which it takes from the top of
// the stack it is given.
constexpr std::size_t kTopReserve = 256 * 1024;

std::size_t pageSize() {
  const long size = ::sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<std::size_t>(size) : 4096;
}

std::size_t roundUp(std::size_t value, std::size_t unit) {
  return (value + unit - 1) / unit * unit;
}

struct Task {
  const std::function<void()>* body;
  std::string error;
};

// Where the limit goes on the calling thread; false when the stack is not
// what run() asked for.
bool planLimit(std::uintptr_t* limit, std::string* error) {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) {
    *error = "the JavaScript thread cannot read its own stack bounds";
    return false;
  }
  void* low = nullptr;
  std::size_t size = 0;
  std::size_t guard = 0;
  const bool known = pthread_attr_getstack(&attributes, &low, &size) == 0 &&
                     pthread_attr_getguardsize(&attributes, &guard) == 0;
  pthread_attr_destroy(&attributes);
  if (!known) {
    *error = "the JavaScript thread cannot read its own stack bounds";
    return false;
  }
  // Whether the C library counts its guard inside the bounds differs between
  // versions; counting it once more costs a page.
  const std::uintptr_t bottom = reinterpret_cast<std::uintptr_t>(low) + guard;
  const std::uintptr_t lowest = bottom + kJvmZonePages * pageSize() + kNativeMargin;
  const auto here = reinterpret_cast<std::uintptr_t>(&lowest);
  if (here <= lowest || here - lowest < kJavaScriptStack) {
    *error = "the JavaScript thread's stack is smaller than asked for";
    return false;
  }
  // What the top reserve leaves over goes to the margin, not to JavaScript.
  *limit = here - kJavaScriptStack;
  return true;
}

void* threadMain(void* data) {
  auto* task = static_cast<Task*>(data);
  std::uintptr_t limit = 0;
  if (!planLimit(&limit, &task->error)) return nullptr;
  internal::setJsStackLimit(limit);

  // A JVM that runs already must know the thread before it calls JNI; one
  // that the body starts attaches the thread itself.
  JavaVM* vm = Process::vm();
  bool attached = false;
  if (vm != nullptr) {
    JavaVMAttachArgs args;
    args.version = JNI_VERSION_1_6;
    args.name = const_cast<char*>("JavaScript");
    args.group = nullptr;
    void* env = nullptr;
    if (vm->AttachCurrentThread(&env, &args) != JNI_OK) {
      task->error = "the JavaScript thread cannot attach to the JVM";
      return nullptr;
    }
    attached = true;
    // The host's own thread: it keeps no run alive.
    internal::addHostThread(static_cast<JNIEnv*>(env));
  }
  (*task->body)();
  // The body may have destroyed the JVM; then there is nothing to leave.
  if (attached && Process::vm() == vm) {
    void* env = nullptr;
    if (vm->GetEnv(&env, JNI_VERSION_1_6) == JNI_OK) {
      internal::removeHostThread(static_cast<JNIEnv*>(env));
    }
    vm->DetachCurrentThread();
  }
  internal::setJsStackLimit(0);
  return nullptr;
}

}  // namespace

bool JsThread::run(const std::function<void()>& body, std::string* error) {
  std::string ignored;
  if (error == nullptr) error = &ignored;
  const std::size_t page = pageSize();
  std::size_t size = roundUp(kJvmZonePages * page + kNativeMargin + kJavaScriptStack +
                                 kTopReserve,
                             page);
  if (size < static_cast<std::size_t>(PTHREAD_STACK_MIN)) {
    size = static_cast<std::size_t>(PTHREAD_STACK_MIN);
  }

  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    *error = "the JavaScript thread cannot be set up";
    return false;
  }
  int status = pthread_attr_setstacksize(&attributes, size);
  if (status == 0) status = pthread_attr_setguardsize(&attributes, page);
  Task task{&body, std::string()};
  pthread_t thread;
  if (status == 0) status = pthread_create(&thread, &attributes, threadMain, &task);
  pthread_attr_destroy(&attributes);
  if (status != 0) {
    *error = std::string("the JavaScript thread cannot be started: ") + std::strerror(status);
    return false;
  }
  pthread_join(thread, nullptr);
  if (!task.error.empty()) {
    *error = task.error;
    return false;
  }
  return true;
}

bool JsThread::current() { return internal::jsStackLimit() != 0; }

}  // namespace host
}  // namespace titanium

// The process: the V8 platform and the JVM, started once and stopped at the
// end (a JVM cannot be created twice in one process).

#include <libplatform/libplatform.h>

#include <pthread.h>
#include <stdlib.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/JavaTypes.h"
#include "process/JvmEntryPoints.h"
#include "process/JvmStartOutput.h"
#include "conversions/KrollFunctions.h"
#include "loop/HostPlatform.h"
#include "loop/JavaThreads.h"
#include "titanium/JNIUtil.h"
#include "titanium/host/Runtime.h"

namespace titanium {
namespace host {

namespace {

struct ProcessState {
  bool started = false;
  bool v8Started = false;
  bool v8Disposed = false;
  bool ownsVm = false;
  std::unique_ptr<v8::Platform> platform;
  JavaVM* vm = nullptr;
};

ProcessState& process() {
  static ProcessState* state = new ProcessState;  // read by threads at exit
  return *state;
}

bool startV8(ProcessState& state, std::string* error) {
  if (state.v8Disposed) {
    *error = "V8 cannot be started again after Process::shutdown";
    return false;
  }
  // ICU data is built into Debian's libnode (system libicu), so no data file
  // needs to be located.
  state.platform = internal::newHostPlatform(2);
  v8::V8::InitializePlatform(state.platform.get());
  if (!v8::V8::Initialize()) {
    *error = "V8 failed to initialize";
    return false;
  }
  state.v8Started = true;
  return true;
}

void onProcessExit(int status, void*);

// The JVM is made on a thread of the host's, with a stack of a known size,
// as the java launcher does: on the process's first thread the JVM must
// find that thread's stack itself, which fails under an emulator with
// other pages than the machine's ("Can't detect primordial thread stack
// location"), and which a small `ulimit -s` leaves too little of. The
// thread lets go of the JVM and ends; the caller attaches afterwards.
constexpr std::size_t kCreatingStack = 8 * 1024 * 1024;

// What the runtime itself needs of Java, looked up once per JVM.
bool initJava(JNIEnv* env, std::string* error) {
  if (!internal::initJavaTypes(env, error) ||
      !internal::registerFunctionNatives(env, error) ||
      !internal::registerThreadNatives(env, error)) {
    return false;
  }
  internal::installHostThreads(env);
  return true;
}

struct Creation {
  const internal::JvmEntryPoints* jvm = nullptr;
  JavaVM* vm = nullptr;
  JavaVMInitArgs* args = nullptr;
  jint status = JNI_ERR;
  bool initialized = false;
  std::string error;
};

void* createJvmThread(void* data) {
  auto* creation = static_cast<Creation*>(data);
  void* env = nullptr;
  creation->status = creation->jvm->createJavaVM(&creation->vm, &env, creation->args);
  if (creation->status != JNI_OK) return nullptr;
  // Only now is Process::vm() set for JNIUtil; the lookups run here, on a
  // stack of a known size, too.
  process().vm = creation->vm;
  creation->initialized = initJava(static_cast<JNIEnv*>(env), &creation->error);
  creation->vm->DetachCurrentThread();
  return nullptr;
}

jint createOnThreadOfItsOwn(Creation& creation, JavaVMInitArgs* args) {
  creation.args = args;
  pthread_attr_t attributes;
  pthread_t thread;
  if (pthread_attr_init(&attributes) != 0) return JNI_ERR;
  int failed = pthread_attr_setstacksize(&attributes, kCreatingStack);
  if (failed == 0) failed = pthread_create(&thread, &attributes, createJvmThread, &creation);
  pthread_attr_destroy(&attributes);
  if (failed != 0) return JNI_ERR;
  pthread_join(thread, nullptr);
  return creation.status;
}

bool createJvm(ProcessState& state, const internal::JvmEntryPoints& jvm,
               const ProcessOptions& options, std::string* error) {
  std::vector<std::string> texts;
  std::string classPath = "-Djava.class.path=";
  for (size_t i = 0; i < options.classPath.size(); ++i) {
    if (i > 0) classPath += ':';
    classPath += options.classPath[i];
  }
  texts.push_back(classPath);
  texts.push_back("-Djava.library.path=" + options.libraryPath);
  texts.insert(texts.end(), options.jvmOptions.begin(), options.jvmOptions.end());
  std::vector<JavaVMOption> jvmOptions = internal::jvmHookOptions();
  for (const std::string& text : texts) {
    jvmOptions.push_back({const_cast<char*>(text.c_str()), nullptr});
  }
  JavaVMInitArgs args;
  args.version = JNI_VERSION_10;
  args.nOptions = static_cast<jint>(jvmOptions.size());
  args.options = jvmOptions.data();
  args.ignoreUnrecognized = JNI_FALSE;

  internal::holdJvmOutput(options.startFailed);
  Creation creation;
  creation.jvm = &jvm;
  const jint status = createOnThreadOfItsOwn(creation, &args);
  const internal::HeldJvmOutput output = internal::releaseJvmOutput();
  if (status != JNI_OK) {
    // Refused without ending the process (an option it does not know): what
    // it printed is the reason; its warnings are told as they stand.
    output.printWarnings();
    *error = output.reason();
    if (error->empty()) *error = "JNI_CreateJavaVM failed with code " + std::to_string(status);
    return false;
  }
  output.print();
  state.vm = creation.vm;
  state.ownsVm = true;
  if (!creation.initialized) {
    *error = creation.error;
    return false;
  }
  static bool exitHandled = false;
  if (!exitHandled) exitHandled = ::on_exit(onProcessExit, nullptr) == 0;
  return true;
}

// The JVM may end the process itself with exit() while it runs
// (-XX:+ExitOnOutOfMemoryError, a JVM error): the status is the JVM's, and
// the process ends at once, as the JVM's own halt does, with stdio flushed
// but no exit handlers run. V8 and a Runtime may still be in use on the
// JavaScript thread; a leak check at exit (LeakSanitizer's, registered
// before this) would report what they still hold and change the status.
// An exit after shutdown() goes on as usual.
void onProcessExit(int status, void*) {
  ProcessState& state = process();
  if (state.vm == nullptr || !state.ownsVm) return;
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace

bool Process::start(const ProcessOptions& options, std::string* error) {
  ProcessState& state = process();
  if (state.started) return true;
  std::string ignored;
  if (error == nullptr) error = &ignored;

  if (!state.v8Started && !startV8(state, error)) return false;

  internal::JvmEntryPoints jvm;
  if (!internal::findJvmEntryPoints(&jvm, error)) return false;
  JavaVM* existing = nullptr;
  jsize count = 0;
  if (jvm.getCreatedJavaVMs(&existing, 1, &count) == JNI_OK && count > 0) {
    state.vm = existing;
    state.ownsVm = false;
    JNIEnv* env = JNIUtil::getJNIEnv();
    if (env == nullptr) {
      *error = "could not attach to the running JVM";
      return false;
    }
    if (!initJava(env, error)) return false;
  } else if (!createJvm(state, jvm, options, error)) {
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

}  // namespace host
}  // namespace titanium

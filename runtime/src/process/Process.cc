// The process: the V8 platform and the JVM, started once and stopped at the
// end (a JVM cannot be created twice in one process).

#include <libplatform/libplatform.h>

#include <memory>
#include <string>
#include <vector>

#include "jni/JavaTypes.h"
#include "process/JvmEntryPoints.h"
#include "process/JvmStartOutput.h"
#include "jni/KrollFunctions.h"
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
  state.platform = v8::platform::NewDefaultPlatform(2);
  v8::V8::InitializePlatform(state.platform.get());
  if (!v8::V8::Initialize()) {
    *error = "V8 failed to initialize";
    return false;
  }
  state.v8Started = true;
  return true;
}

bool createJvm(ProcessState& state, const internal::JvmEntryPoints& jvm,
               const ProcessOptions& options, JNIEnv** env, std::string* error) {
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
  JavaVM* vm = nullptr;
  const jint status = jvm.createJavaVM(&vm, reinterpret_cast<void**>(env), &args);
  const internal::HeldJvmOutput output = internal::releaseJvmOutput();
  if (status != JNI_OK) {
    // Refused without ending the process (an option it does not know): what
    // it printed is the reason.
    *error = output.reason();
    if (error->empty()) *error = "JNI_CreateJavaVM failed with code " + std::to_string(status);
    return false;
  }
  output.print();
  state.vm = vm;
  state.ownsVm = true;
  return true;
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
  JNIEnv* env = nullptr;
  if (jvm.getCreatedJavaVMs(&existing, 1, &count) == JNI_OK && count > 0) {
    state.vm = existing;
    state.ownsVm = false;
    env = JNIUtil::getJNIEnv();
    if (env == nullptr) {
      *error = "could not attach to the running JVM";
      return false;
    }
  } else if (!createJvm(state, jvm, options, &env, error)) {
    return false;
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

}  // namespace host
}  // namespace titanium

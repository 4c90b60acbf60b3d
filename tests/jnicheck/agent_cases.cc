// Cases of what ti-jnicheck must catch, each run in a process of its own (one
// JVM per process, and some cases end it with System.exit):
//   agent_cases AGENT STAND_IN CLASS_PATH CASE [NUMBER]
// starts a JVM with -Xcheck:jni and the agent AGENT, then loads the library
// stand-in STAND_IN with dlopen, so that no native method of it is ever bound
// (the agent must find the library all the same), and runs CASE:
//   leak            the stand-in leaks one reference; a checkpoint reports it
//   clean           it deletes its reference; nothing is reported
//   deep DEPTH      the reference is made DEPTH calls below the stand-in's
//                   frame (the runtime's conversions recurse so for the
//                   library), and leaks
//   leave           the stand-in leaks and returns; the next JNI call made
//                   outside it reports the leak at once
//   exit STATUS     the stand-in leaks and returns, then the thread ends inside
//                   System.exit(STATUS), before any checkpoint
//   exit_inside_java STATUS
//                   Java (EnterThenExit.run, of the jar CLASS_PATH) calls the
//                   stand-in, which leaks and returns, then System.exit(STATUS):
//                   the thread ends inside the Java call this made
//   exit_holding STATUS
//                   the stand-in calls System.exit(STATUS) holding a
//                   reference: it never returns, and nothing is reported
// Prints "reports: N" after a checkpoint; run_agent_case.cmake checks the
// output and the exit status.

#include <dlfcn.h>
#include <jni.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "LocalRefAgent.h"

namespace {

volatile int afterCalls = 0;

// Recurses `depth` calls, none a tail call, and makes a reference at the
// bottom that nobody deletes.
[[gnu::noinline]] void descend(JNIEnv* env, int depth) {
  if (depth == 0) {
    env->NewStringUTF("made deep below the library");
  } else {
    descend(env, depth - 1);
  }
  afterCalls = afterCalls + 1;
}

[[noreturn]] void usage(const char* why) {
  std::fprintf(stderr, "agent_cases: %s\n", why);
  std::exit(64);
}

template <typename Function>
Function standIn(void* library, const char* name) {
  void* symbol = dlsym(library, name);
  if (symbol == nullptr) usage(dlerror());
  return reinterpret_cast<Function>(symbol);
}

const char* agentPath = nullptr;

int checkpoint() {
  using Checkpoint = int (*)(void (*)(const char*, void*), void*);
  // The JVM loaded the agent; this takes no second copy of it.
  void* agent = dlopen(agentPath, RTLD_NOW | RTLD_NOLOAD);
  auto function = agent != nullptr
                      ? reinterpret_cast<Checkpoint>(dlsym(agent, "TiJniCheck_checkpoint"))
                      : nullptr;
  if (function == nullptr) usage("ti-jnicheck is not loaded");
  const int count = function(
      [](const char* report, void*) { std::printf("report: %s\n", report); }, nullptr);
  std::printf("reports: %d\n", count);
  std::fflush(stdout);
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) usage("usage: agent_cases AGENT STAND_IN CLASS_PATH CASE [NUMBER]");
  agentPath = argv[1];
  const std::string agentOption = std::string("-agentpath:") + argv[1];
  const std::string classPathOption = std::string("-Djava.class.path=") + argv[3];
  const std::string which = argv[4];
  const int number = argc > 5 ? std::atoi(argv[5]) : 0;

  JavaVMOption options[] = {{const_cast<char*>("-Xcheck:jni"), nullptr},
                            {const_cast<char*>(agentOption.c_str()), nullptr},
                            {const_cast<char*>(classPathOption.c_str()), nullptr}};
  JavaVMInitArgs arguments{};
  arguments.version = JNI_VERSION_1_8;
  arguments.nOptions = 3;
  arguments.options = options;
  JavaVM* vm = nullptr;
  JNIEnv* env = nullptr;
  if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &arguments) != JNI_OK) {
    usage("the JVM cannot start");
  }
  // Loaded after the JVM's start, and never through Java.
  void* library = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) usage(dlerror());

  if (which == "leak") {
    standIn<void (*)(JNIEnv*)>(library, "standIn_leak")(env);
    checkpoint();
  } else if (which == "clean") {
    standIn<void (*)(JNIEnv*)>(library, "standIn_clean")(env);
    checkpoint();
  } else if (which == "deep") {
    standIn<void (*)(JNIEnv*, void (*)(JNIEnv*, int), int)>(library, "standIn_leakBelow")(
        env, descend, number);
    checkpoint();
  } else if (which == "leave") {
    standIn<void (*)(JNIEnv*)>(library, "standIn_leak")(env);
    jstring unrelated = env->NewStringUTF("made outside the library");
    env->DeleteLocalRef(unrelated);
    std::fprintf(stderr, "after the next JNI call\n");
    checkpoint();
  } else if (which == "exit") {
    standIn<void (*)(JNIEnv*)>(library, "standIn_leak")(env);
    jclass system = env->FindClass("java/lang/System");
    jmethodID exitMethod = env->GetStaticMethodID(system, "exit", "(I)V");
    env->CallStaticVoidMethod(system, exitMethod, static_cast<jint>(number));
  } else if (which == "exit_inside_java") {
    jclass type = env->FindClass("com/velmora/ti/test/jnicheck/EnterThenExit");
    if (type == nullptr) usage("EnterThenExit is not on the class path");
    JNINativeMethod enter = {const_cast<char*>("enter"), const_cast<char*>("()V"),
                             standIn<void*>(library, "standIn_enter")};
    if (env->RegisterNatives(type, &enter, 1) != 0) usage("RegisterNatives failed");
    jmethodID run = env->GetStaticMethodID(type, "run", "(I)V");
    env->CallStaticVoidMethod(type, run, static_cast<jint>(number));
  } else if (which == "exit_holding") {
    standIn<void (*)(JNIEnv*, int)>(library, "standIn_exitHolding")(env, number);
  } else {
    usage("no such case");
  }
  return 0;
}

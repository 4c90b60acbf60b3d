// The desktop host of the Titanium runtime: the JVM and V8 in one process.
//
// Process  starts the V8 platform and the JVM once per process (a JVM cannot
//          be created twice) and stops them at the end.
// JsThread the thread JavaScript runs on, whose stack the host sizes itself.
// Runtime  one isolate and context with the runtime's JavaScript (`kroll`,
//          `console`), entered for the Runtime's lifetime on the calling
//          JsThread, with JNIScope::current set to that thread's environment
//          and V8's stack limit set from that thread's stack.
//          Its destructor disposes every binding it bound (once more those
//          disposed earlier, see disposeBindings), the runtime's own
//          templates and symbols, and the isolate.
#pragma once

#include <jni.h>
#include <v8.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "titanium/Export.h"

namespace titanium {
namespace host {

struct ProcessOptions {
  // Class path entries, searched in this order.
  std::vector<std::string> classPath;
  // Folder that holds libcom.velmora.ti.datacapture.core.so
  // (java.library.path).
  std::string libraryPath;
  // Passed to the JVM as they stand, e.g. "-Xcheck:jni".
  std::vector<std::string> jvmOptions;
  // Called when the JVM gives up while it starts and would end the process
  // itself (too small a heap, an agent that does not load): with what the
  // JVM said, as one line, which is then not printed. Must not return. When
  // unset the JVM prints its reason and ends the process as it does
  // elsewhere. A JVM that refuses to start without ending the process (an
  // option it does not know) makes start() return false with its reason.
  void (*startFailed)(const std::string& reason) = nullptr;
};

class TITANIUM_RUNTIME_API Process {
 public:
  // Starts V8 and the JVM, or attaches to a JVM that already runs in this
  // process. Returns false with a one-sentence reason in `error`. When Java
  // calls System.exit, the process ends at once with Java's status (stdio
  // flushed, no exit handlers: V8 may still be in use).
  static bool start(const ProcessOptions& options, std::string* error);
  // Destroys the JVM and V8. Nothing may be used afterwards.
  static void shutdown();
  static bool started();
  static JavaVM* vm();
  static v8::Platform* platform();
};

// The thread JavaScript runs on. When a script recurses until V8 stops it,
// native code still runs below V8's stack limit (the module's bridge and its
// log lines, the runtime, JNI and the Java method called), and the JVM keeps
// guard zones at the bottom of every thread it knows. So JavaScript runs on a
// thread whose stack the host makes itself: its size is fixed, V8's limit is
// set at a fixed distance above the bottom, and the margin between is the
// same in every build. A Runtime may only be made on such a thread.
class TITANIUM_RUNTIME_API JsThread {
 public:
  // Runs `body` on a new JavaScript thread and waits for it to end. The
  // thread is attached to the JVM when one runs (and detached at its end);
  // a body that starts the JVM itself has the JVM attach it. False with a
  // one-sentence reason when the thread cannot be made; `body` then did not
  // run.
  static bool run(const std::function<void()>& body, std::string* error);
  // True on a thread that run() made.
  static bool current();
};

class EventLoop;

class TITANIUM_RUNTIME_API Runtime {
 public:
  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  v8::Isolate* isolate() const;
  v8::Local<v8::Context> context() const;
  JNIEnv* env() const;

  // Has Java run TiModuleBootstrap: System.loadLibrary of the module's
  // library, then nativeBootstrap(). Returns false with the reason.
  bool bootstrapModule(std::string* error);

  // What the runtime does when an app requires the module `moduleId`: binds
  // the id on a fresh exports object, evaluates its `bootstrap` script with
  // `kroll` and `exports`, and calls the script's exported `bootstrap`
  // function with the binding's exports. Yields the module object; on failure
  // an exception is left thrown in the isolate (catch it with a TryCatch).
  v8::MaybeLocal<v8::Value> requireModule(const char* moduleId);

  // The module a script requires by a built-in id ("node:test",
  // "node:assert", ...), made from the runtime's own JavaScript once per
  // context and the same object afterwards. `*known` is false, with nothing
  // thrown, for an id that is not built in; otherwise an empty result has
  // left an exception thrown. `allowInternal` reaches the ids the built-in
  // modules use among themselves (internal/...) too.
  static v8::MaybeLocal<v8::Value> requireBuiltin(v8::Local<v8::Context> context,
                                                  const std::string& id, bool* known,
                                                  bool allowInternal = false);

  // Binds `name` the way kroll.binding(name) does (each name once per
  // Runtime) and yields its exports; empty with an exception when unknown.
  v8::MaybeLocal<v8::Object> binding(const char* name);

  // Compiles and runs `source` as a script named `name`.
  v8::MaybeLocal<v8::Value> run(const std::string& source,
                                const std::string& name = "<test>");

  // Calls the exported disposers of everything bound so far, in bind order,
  // and forgets it. Runs again harmlessly; the destructor calls it.
  //
  // What the bindings handed out stays usable afterwards: a getBinding
  // function, a module object or a constructor may be called and build
  // again what the disposers released. Nothing needs undoing for that: the
  // destructor calls the disposer of every binding disposed here once more,
  // before the isolate goes, so whatever was built since is released with
  // it. A disposer must therefore release whatever its binding holds at the
  // time, however it came to hold it, and may run more than once.
  void disposeBindings();

  // One pass of the loop that does not wait, the same pass EventLoop runs
  // whole runs of: the callbacks Java has queued for the JavaScript thread
  // (KrollFunction.callAsync), V8's tasks and the timers that are due, each
  // followed by its microtasks; then hands back the KrollFunctions Java has
  // let go of. What a callback, timer or task throws is logged as
  // V8Util::fatalException logs it, and the next one runs. Returns how many
  // callbacks ran.
  int runPendingTasks();

  // Takes the oldest promise rejection that has no handler by now (a script
  // turn, its microtasks included, has ended since): `*reason` is the value
  // the promise was rejected with, `*where` "file:line" where the Error was
  // made or the promise was rejected, "" when V8 knows no position. False
  // when there is none. A rejection whose handler comes before it is taken
  // is forgotten.
  bool takeUnhandledRejection(v8::Local<v8::Value>* reason, std::string* where);

  // Takes the latest exception the runtime reported through
  // V8Util::fatalException (a binding whose class cannot be made, say),
  // which it otherwise only logs. False when there is none.
  bool takeFatalException(v8::Local<v8::Value>* exception);

  // What a Runtime holds; the host runtime's own (its loop among them).
  struct State;

 private:
  friend class EventLoop;
  std::unique_ptr<State> state_;
};

// Counters for leak checks.
struct TITANIUM_RUNTIME_API Stats {
  // Global references the runtime layer holds right now (classes, proxies'
  // Java objects, KrollFunction handles).
  static long globalReferences();
  // Native proxies alive now.
  static long liveProxies();
  // KrollFunction objects whose JavaScript function is still held.
  static long liveFunctions();
  // Java objects JavaObject::getJavaObject handed out that have not come
  // back through unreferenceJavaObject; 0 whenever no call is running.
  static long javaObjectsHandedOut();
};

}  // namespace host
}  // namespace titanium

/*
 * Gives each test its own Runtime and log capture, and checks on teardown what the Runtime left
 * behind. The helpers run JavaScript inside a TryCatch and turn a throw into a test failure or
 * into text, so no exception reaches the next step. ModuleTest builds on this: it bootstraps the
 * module first, then requires it and publishes it as a global.
 */
#include "RuntimeTest.h"

#include <chrono>
#include <thread>

#include "RuntimeLeaks.h"
#include "titanium/JNIUtil.h"

namespace titanium {
namespace testing {

void RuntimeTest::SetUp() {
  // The capture comes first so that lines logged while the Runtime starts are kept too.
  log_.emplace();
  runtime_ = std::make_unique<host::Runtime>();
}

void RuntimeTest::TearDown() {
  if (runtime_ != nullptr) {
    JNIEnv* jni = env();
    if (jni->ExceptionCheck()) {
      jni->ExceptionDescribe();  // describes and clears
      ADD_FAILURE() << "a Java exception was left pending";
    }
  }
  // The order matters: the Runtime must be gone before the leak counts mean anything, and the log
  // stays open until then to catch what disposal writes.
  runtime_.reset();
  log_->stop();
  for (const std::string& leak : leftBehindByRuntime()) ADD_FAILURE() << leak;
  for (const std::string& leak : localReferenceLeaks()) ADD_FAILURE() << leak;
  if (HasFailure()) {
    for (const LogLine& line : log_->lines()) {
      std::fprintf(stderr, "  log %d/%s: %s\n", line.priority, line.tag.c_str(),
                   line.text.c_str());
    }
  }
}

v8::Local<v8::Value> RuntimeTest::RunJS(const std::string& source) {
  // The result must outlive this scope, so it is escaped into the caller's HandleScope, which the
  // caller has to have open.
  v8::EscapableHandleScope scope(isolate());
  v8::TryCatch tryCatch(isolate());
  v8::Local<v8::Value> result;
  if (!runtime_->run(source).ToLocal(&result)) {
    ADD_FAILURE() << "JavaScript threw " << Str(tryCatch.Exception()) << "\n  in: " << source;
    return scope.Escape(v8::Undefined(isolate()).As<v8::Value>());
  }
  return scope.Escape(result);
}

std::string RuntimeTest::ThrownString(const std::string& source) {
  v8::HandleScope scope(isolate());
  v8::TryCatch tryCatch(isolate());
  v8::Local<v8::Value> result;
  // An empty result with nothing caught also counts as nothing thrown, since there would be no
  // exception to read.
  if (runtime_->run(source).ToLocal(&result) || !tryCatch.HasCaught()) {
    return "<nothing thrown>";
  }
  return Str(tryCatch.Exception());
}

::testing::AssertionResult RuntimeTest::ThrowsExactly(const std::string& source,
                                                     const std::string& text) {
  v8::HandleScope scope(isolate());
  v8::TryCatch tryCatch(isolate());
  v8::Local<v8::Value> result;
  if (runtime_->run(source).ToLocal(&result) || !tryCatch.HasCaught()) {
    return ::testing::AssertionFailure() << source << " threw nothing";
  }
  v8::Local<v8::Value> thrown = tryCatch.Exception();
  const std::string got = Str(thrown);
  // Str gives the same text for a string and for an object that converts to it, so the type is
  // checked apart: `throw new Error("x")` fails here even when `text` is "Error: x".
  if (!thrown->IsString()) {
    return ::testing::AssertionFailure() << source << " threw a non-string: " << got;
  }
  if (got != text) {
    return ::testing::AssertionFailure()
           << source << " threw \"" << got << "\", not \"" << text << "\"";
  }
  return ::testing::AssertionSuccess();
}

std::string RuntimeTest::Str(v8::Local<v8::Value> value) {
  if (value.IsEmpty()) return "<empty>";
  // The conversion can itself throw, as for a Symbol or an object whose toString throws; this
  // keeps that exception from escaping.
  v8::TryCatch tryCatch(isolate());
  v8::String::Utf8Value text(isolate(), value);
  // Passing the length keeps text after an embedded NUL.
  return *text != nullptr ? std::string(*text, static_cast<size_t>(text.length()))
                          : "<String() threw>";
}

void RuntimeTest::SetGlobal(const char* name, v8::Local<v8::Value> value) {
  v8::Local<v8::String> key = v8::String::NewFromUtf8(isolate(), name).ToLocalChecked();
  EXPECT_TRUE(context()->Global()->Set(context(), key, value).FromMaybe(false));
}

bool RuntimeTest::BootstrapModule() {
  std::string error;
  const bool ok = runtime_->bootstrapModule(&error);
  if (!ok) ADD_FAILURE() << "bootstrapModule: " << error;
  return ok;
}

v8::Local<v8::Value> RuntimeTest::RequireModule(const char* moduleId) {
  v8::EscapableHandleScope scope(isolate());
  v8::TryCatch tryCatch(isolate());
  v8::Local<v8::Value> module;
  if (!runtime_->requireModule(moduleId).ToLocal(&module)) {
    ADD_FAILURE() << "requireModule(" << moduleId << ") threw " << Str(tryCatch.Exception());
    return scope.Escape(v8::Undefined(isolate()).As<v8::Value>());
  }
  return scope.Escape(module);
}

void RuntimeTest::RestartRuntime() {
  // Assigning the new Runtime directly would build it while the old one still lives. Handles and
  // references taken from the old one are invalid from here on.
  runtime_.reset();
  runtime_ = std::make_unique<host::Runtime>();
}

void RuntimeTest::CollectGarbage() { isolate()->LowMemoryNotification(); }

bool RuntimeTest::ReleaseCallbacks() {
  jclass system = env()->FindClass("java/lang/System");
  jmethodID gc = env()->GetStaticMethodID(system, "gc", "()V");
  // Up to 200 rounds with 5 ms pauses, so about one second of waiting at most, besides the time
  // the collections and tasks take.
  for (int i = 0; i < 200 && host::Stats::liveFunctions() > 0; ++i) {
    env()->CallStaticVoidMethod(system, gc);
    if (env()->ExceptionCheck()) break;
    runtime().runPendingTasks();
    // The pause lets the Cleaner's thread run; what it queues is handled by runPendingTasks in the
    // next round.
    if (host::Stats::liveFunctions() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  env()->DeleteLocalRef(system);
  return host::Stats::liveFunctions() == 0;
}

jclass RuntimeTest::JavaClass(const char* name) {
  jclass found = JNIUtil::findClass(name);
  if (found == nullptr) ADD_FAILURE() << "Java class " << name << " not found";
  return found;
}

void ModuleTest::SetUp() {
  RuntimeTest::SetUp();
  // The failure is already recorded; without a bootstrapped module there is nothing to require, so
  // `module` stays undefined as a global.
  if (!BootstrapModule()) return;
  v8::HandleScope scope(isolate());
  SetGlobal("module", RequireModule(kModuleId));
}

void ModuleTest::BindModuleId(const char* name) {
  v8::HandleScope scope(isolate());
  v8::Local<v8::Object> exports;
  // A failure returns from this function only, so a caller that depends on the global checks
  // HasFatalFailure() afterwards, as ModuleDoubleTest does.
  ASSERT_TRUE(runtime().binding(kModuleId).ToLocal(&exports));
  SetGlobal(name, exports);
}

}  // namespace testing
}  // namespace titanium

// Fixtures for tests that run JavaScript against the host runtime.
//
// The test executable's main() (Main.cc) starts titanium::host::Process once
// (V8 and a JVM with -Xcheck:jni, the test's class path and
// java.library.path = the build's lib folder). Every test then gets:
//
//   RuntimeTest  a fresh Runtime (isolate, context, kroll, console), the
//                Android log captured, and on teardown the checks that no
//                Java exception is pending and that the Runtime left no
//                native proxy or JavaScript function behind.
//   ModuleTest   RuntimeTest plus the module bootstrapped the way a device
//                does it (Java's TiModuleBootstrap.start() loads the library
//                with System.loadLibrary) and required; the module object is
//                the JavaScript global `module`.
//   ModuleDoubleTest (ModuleDoubleTest.h) ModuleTest with the Java doubles
//                of the module and view classes behind the module.
//
//   TEST_F(RuntimeTest, Adds) { EXPECT_EQ(Str(RunJS("1 + 1")), "2"); }
//   TEST_F(ModuleTest, Version) { EXPECT_EQ(Str(RunJS("module.dataCaptureVersion")), "6.28.0"); }
#pragma once

#include <gtest/gtest.h>
#include <jni.h>
#include <v8.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "ModuleFacts.h"
#include "titanium/host/Runtime.h"

namespace titanium {
namespace testing {

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  host::Runtime& runtime() { return *runtime_; }
  v8::Isolate* isolate() { return runtime_->isolate(); }
  v8::Local<v8::Context> context() { return runtime_->context(); }
  JNIEnv* env() { return runtime_->env(); }

  // Runs `source`. A throw is a test failure (with the exception's text) and
  // yields undefined.
  v8::Local<v8::Value> RunJS(const std::string& source);
  // String(thrown value) as UTF-8, "<nothing thrown>" when nothing was.
  std::string ThrownString(const std::string& source);
  // Whether `source` throws exactly `text`, as a string and not an Error
  // object; the failure says what it threw instead.
  ::testing::AssertionResult ThrowsExactly(const std::string& source, const std::string& text);
  // String(value) as UTF-8; "<empty>" for an empty handle.
  std::string Str(v8::Local<v8::Value> value);
  void SetGlobal(const char* name, v8::Local<v8::Value> value);

  // Java's TiModuleBootstrap.start(): false (and a test failure) when it
  // could not run.
  bool BootstrapModule();
  // Runtime::requireModule; a throw is a test failure and yields undefined.
  v8::Local<v8::Value> RequireModule(const char* moduleId);

  // Ends the Runtime (running every disposer) and starts a fresh one.
  void RestartRuntime();
  // A full V8 collection: weak proxies are deleted.
  void CollectGarbage();
  // The JavaScript functions handed to Java are released once Java has
  // collected their KrollFunctions (a Cleaner, on its own thread) and the
  // runtime's JavaScript thread runs its pending tasks. Asks for collections
  // until every one is back, or gives up after a while: false then.
  bool ReleaseCallbacks();

  // The log lines since the test began (or since ClearLogs).
  const std::vector<LogLine>& Logs() const { return log_->lines(); }
  void ClearLogs() { log_->clear(); }
  bool Logged(int priority, const std::string& tag, const std::string& text) const {
    return log_->contains(priority, tag, text);
  }

  // A runtime-owned class reference; a test failure when it is missing.
  jclass JavaClass(const char* name);

 private:
  std::optional<LogCapture> log_;
  std::unique_ptr<host::Runtime> runtime_;
};

class ModuleTest : public RuntimeTest {
 protected:
  void SetUp() override;

  // Binds the module id as the runtime does (anew after a dispose) and makes
  // the bootstrap binding's exports the global `name`.
  void BindModuleId(const char* name);
};

}  // namespace testing
}  // namespace titanium

#include "RuntimeTest.h"

#include "TiLog.h"
#include "titanium/JNIUtil.h"

namespace titanium {
namespace testing {

void RuntimeTest::SetUp() {
  ti_log_set_sink(&RuntimeTest::CaptureLog, this);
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
  runtime_.reset();
  ti_log_set_sink(nullptr, nullptr);
  EXPECT_EQ(host::Stats::liveProxies(), 0) << "native proxies outlived their Runtime";
  EXPECT_EQ(host::Stats::liveFunctions(), 0) << "JavaScript functions outlived their Runtime";
  if (HasFailure()) {
    for (const LogLine& line : logs_) {
      std::fprintf(stderr, "  log %d/%s: %s\n", line.priority, line.tag.c_str(),
                   line.text.c_str());
    }
  }
}

v8::Local<v8::Value> RuntimeTest::RunJS(const std::string& source) {
  v8::EscapableHandleScope scope(isolate());
  v8::TryCatch tryCatch(isolate());
  v8::Local<v8::Value> result;
  if (!runtime_->run(source).ToLocal(&result)) {
    ADD_FAILURE() << "JavaScript threw " << Str(tryCatch.Exception()) << "\n  in: " << source;
    return scope.Escape(v8::Undefined(isolate()).As<v8::Value>());
  }
  return scope.Escape(result);
}

v8::Local<v8::Value> RuntimeTest::Thrown(const std::string& source) {
  v8::EscapableHandleScope scope(isolate());
  v8::TryCatch tryCatch(isolate());
  v8::Local<v8::Value> result;
  if (runtime_->run(source).ToLocal(&result) || !tryCatch.HasCaught()) {
    ADD_FAILURE() << "nothing thrown by: " << source;
    return scope.Escape(v8::Undefined(isolate()).As<v8::Value>());
  }
  return scope.Escape(tryCatch.Exception());
}

std::string RuntimeTest::ThrownString(const std::string& source) {
  v8::HandleScope scope(isolate());
  v8::TryCatch tryCatch(isolate());
  v8::Local<v8::Value> result;
  if (runtime_->run(source).ToLocal(&result) || !tryCatch.HasCaught()) {
    return "<nothing thrown>";
  }
  return Str(tryCatch.Exception());
}

std::string RuntimeTest::Str(v8::Local<v8::Value> value) {
  if (value.IsEmpty()) return "<empty>";
  v8::TryCatch tryCatch(isolate());
  v8::String::Utf8Value text(isolate(), value);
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
  runtime_.reset();
  runtime_ = std::make_unique<host::Runtime>();
}

void RuntimeTest::CollectGarbage() { isolate()->LowMemoryNotification(); }

bool RuntimeTest::Logged(int priority, const std::string& tag, const std::string& text) const {
  for (const LogLine& line : logs_) {
    if (line.priority == priority && line.tag == tag && line.text == text) return true;
  }
  return false;
}

jclass RuntimeTest::JavaClass(const char* name) {
  jclass found = JNIUtil::findClass(name);
  if (found == nullptr) ADD_FAILURE() << "Java class " << name << " not found";
  return found;
}

void RuntimeTest::CaptureLog(int priority, const char* tag, const char* text, void* data) {
  static_cast<RuntimeTest*>(data)->logs_.push_back(LogLine{priority, tag, text});
}

void ModuleTest::SetUp() {
  RuntimeTest::SetUp();
  if (!BootstrapModule()) return;
  v8::HandleScope scope(isolate());
  SetGlobal("module", RequireModule(kModuleId));
}

}  // namespace testing
}  // namespace titanium

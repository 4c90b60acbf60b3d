// The library clears the Java exception it has turned into a JavaScript one.
// The host runtime's translation clears it as well, which would hide a
// library that does not; so here a double of the translation stands in front
// of the runtime's (this executable exports it, and the library's reference
// binds to it first) and, for calls from the library, sets the Java
// exception pending again after translating it. What is pending when the
// call is back in JavaScript is then what the library left.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ModuleDoubleTest.h"
#include "titanium/JNIUtil.h"
#include "titanium/JSException.h"

namespace {

int libraryTranslations = 0;

bool calledFromTheLibrary(const void* returnAddress) {
  Dl_info info{};
  if (dladdr(returnAddress, &info) == 0 || info.dli_fname == nullptr) return false;
  const char* slash = std::strrchr(info.dli_fname, '/');
  return std::strcmp(slash != nullptr ? slash + 1 : info.dli_fname,
                     "libcom.velmora.ti.datacapture.core.so") == 0;
}

}  // namespace

namespace titanium {

v8::Local<v8::Value> JSException::fromJavaException(v8::Isolate* isolate, jthrowable throwable) {
  using Translate = v8::Local<v8::Value> (*)(v8::Isolate*, jthrowable);
  static const auto runtimes = reinterpret_cast<Translate>(dlsym(
      RTLD_NEXT, "_ZN8titanium11JSException17fromJavaExceptionEPN2v87IsolateEP11_jthrowable"));
  if (runtimes == nullptr) std::abort();
  if (throwable != nullptr || !calledFromTheLibrary(__builtin_return_address(0))) {
    return runtimes(isolate, throwable);
  }
  JNIEnv* env = JNIUtil::getJNIEnv();
  jthrowable pending = env->ExceptionOccurred();
  v8::Local<v8::Value> thrown = runtimes(isolate, nullptr);
  if (pending != nullptr) {
    env->Throw(pending);
    env->DeleteLocalRef(pending);
    ++libraryTranslations;
  }
  return thrown;
}

namespace testing {
namespace {

using ExceptionClearTest = ModuleDoubleTest;

std::string validArguments(const Member& member) {
  switch (member.takes) {
    case Takes::kTextAndCallback:
      return "'{}', null";
    case Takes::kNumber:
      return "1";
    default:
      return "";
  }
}

TEST_F(ExceptionClearTest, NoJavaExceptionIsPendingAfterAMemberThrew) {
  java().setMode("throw");
  for (const Member& member : kMembers) {
    const std::string use = member.use(validArguments(member));
    const int translationsBefore = libraryTranslations;
    EXPECT_EQ(ThrownString(use),
              std::string("Error: java.lang.IllegalStateException: ") + member.javaName + " failed")
        << use;
    // The double was in the way: the exception was pending again after the
    // runtime's translation.
    EXPECT_EQ(libraryTranslations, translationsBefore + 1) << use;
    EXPECT_FALSE(env()->ExceptionCheck()) << use << " left the Java exception pending";
    env()->ExceptionClear();
  }
}

}  // namespace
}  // namespace testing
}  // namespace titanium

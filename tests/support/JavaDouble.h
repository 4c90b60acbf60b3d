// Steering and reading the Java test doubles of the module and view classes
// (support/java-double) from C++, through JNI.
#pragma once

#include <jni.h>

#include <string>

#include "ModuleFacts.h"

namespace titanium {
namespace testing {

class JavaDouble {
 public:
  explicit JavaDouble(JNIEnv* env) : env_(env) {}

  // The module double: "answer", "null", "throw" or "callback".
  void reset() { callStaticVoid("reset", "()V"); }
  void setMode(const char* mode);
  // The calls recorded since the last take, one per line, e.g.
  //   getViewPointForFramePoint#1("{}", KrollFunction)
  std::string takeCalls();
  int modulesCreated() { return callStaticInt(kModuleJavaClass, "created"); }
  int viewsCreated() { return callStaticInt(kViewJavaClass, "created"); }
  // The module double calls the last callback it received with `value`;
  // yields String(result).
  std::string callLastCallback(const char* value);

 private:
  jclass moduleClass();
  void callStaticVoid(const char* name, const char* signature);
  int callStaticInt(const char* className, const char* name);
  std::string toUtf8(jstring string);

  JNIEnv* env_;
};

}  // namespace testing
}  // namespace titanium

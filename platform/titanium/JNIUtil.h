// How native code reaches the JVM through the runtime.
#pragma once

#include <jni.h>

#include "titanium/Export.h"

namespace titanium {

// The JNI environment of the thread that is running JavaScript, set by the
// runtime for the extent of a scope; null outside one.
class TITANIUM_RUNTIME_API JNIScope {
 public:
  explicit JNIScope(JNIEnv* env) : previous_(current) { current = env; }
  ~JNIScope() { current = previous_; }
  JNIScope(const JNIScope&) = delete;
  JNIScope& operator=(const JNIScope&) = delete;

  static JNIEnv* current;

 private:
  JNIEnv* previous_;
};

class TITANIUM_RUNTIME_API JNIUtil {
 public:
  // A global reference to the class `name` ("a/b/C" form), owned by the
  // runtime and valid for the life of the JVM; null if the class cannot be
  // found, with no Java exception left pending.
  static jclass findClass(const char* name);

  // The calling thread's environment, attaching the thread if need be; null
  // when no JVM runs.
  static JNIEnv* getJNIEnv();
};

}  // namespace titanium

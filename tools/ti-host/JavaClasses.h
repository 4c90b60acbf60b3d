// Checks, before the module is bootstrapped, that the Java classes the module
// needs load from the class path, so that a missing or broken class is a
// set-up error with its Java reason rather than a failure deep in a call.
#pragma once

#include <jni.h>

#include <string>

namespace tihost {

// False with one sentence naming the first class that does not load and why.
bool checkModuleClasses(JNIEnv* env, std::string* error);

// The file (jar or class folder) the module class was loaded from, as a
// path; "" when the JVM does not tell.
std::string moduleClassOrigin(JNIEnv* env);
// The same for the view proxy class.
std::string viewProxyClassOrigin(JNIEnv* env);

// The module class's and the view proxy class's names with dots.
extern const char kModuleClassName[];
extern const char kViewProxyClassName[];

// UTF-8 of a Java string (U+FFFD for a lone surrogate); "" for null. Deletes
// the local reference.
std::string javaText(JNIEnv* env, jstring text);

}  // namespace tihost

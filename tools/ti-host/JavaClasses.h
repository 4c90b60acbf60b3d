// Checks, before the module is bootstrapped, that the Java classes the module
// needs load from the class path, so that a missing or broken class is a
// set-up error with its Java reason rather than a failure deep in a call.
#pragma once

#include <jni.h>

#include <string>

namespace tihost {

// False with one sentence naming the first class that does not load and why.
bool checkModuleClasses(JNIEnv* env, std::string* error);

}  // namespace tihost

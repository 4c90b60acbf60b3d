// ti-jnicheck: the agent's JNI function table, put in front of the JVM's
// (and of -Xcheck:jni's). The functions that make a local reference, delete
// one, push or pop a local frame, make or delete a global reference, or can
// run Java are followed (Frames.h); the others pass straight through.
#pragma once

#include <jni.h>
#include <jvmti.h>

namespace tijnicheck {

// Our table, each function calling on to `inPlace` (the table in place
// before ours, kept for the life of the process).
const jniNativeInterface* installTable(jniNativeInterface* inPlace);

}  // namespace tijnicheck

// The module's Java classes against everything the module's library looks up
// in them, checked at once (org.appcelerator.kroll.runtime.v8.ModuleCheck):
// every mismatch in one report, each with the Java declaration to write.
#pragma once

#include <jni.h>

#include <string>

namespace tihost {

// "" when the module class and the view proxy class have what the library
// needs; otherwise the report, a heading line per class and a line per
// mismatch.
std::string checkModuleDeclarations(JNIEnv* env);

}  // namespace tihost

/*
 * Compares two Java classes with the methods the library looks up and builds one report of the
 * mismatches. The lookup table comes from the library's own member macros, so it follows that list
 * without a second copy. problemsOf passes the table to a static Java `check` method as two
 * parallel arrays, and describe turns each line that comes back into a readable one. Those lines
 * name a method by its index, so both steps must use the same CheckedClass.
 */
#include "ModuleCheck.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "JavaClasses.h"
#include "JavaSignatures.h"
#include "module/ModuleMembers.h"

namespace tihost {

namespace {

namespace core = com::velmora::ti::datacapture::core;

// A method's position in the table is its identity in the Java check's answers.
struct Lookup {
  const char* name;
  const char* signature;
};

// Each Java method the library looks up, from the library's member list.
#define TIHOST_METHOD(name, signature, ...) {#name, core::signature},
// An accessor is looked up under its getter's name; the property name is not used.
#define TIHOST_ACCESSOR(name, getter, signature, ...) {#getter, core::signature},
constexpr Lookup kModuleLookups[] = {
    TI_MODULE_METHODS(TIHOST_METHOD) TI_MODULE_ACCESSORS(TIHOST_ACCESSOR)};
#undef TIHOST_METHOD
#undef TIHOST_ACCESSOR

// `count` must match the length of `lookups`, which may be null when `count` is 0.
struct CheckedClass {
  const char* name;  // dotted
  const char* simpleName;
  const Lookup* lookups;
  int count;
};

// ModuleCheck.check's lines for one class; a line of its own when the check
// itself cannot run.
std::vector<std::string> problemsOf(JNIEnv* env, const CheckedClass& checked) {
  std::vector<std::string> problems;
  // Each method needs two local references for its strings, and 16 more cover the classes, arrays
  // and result: 10 methods ask for 36.
  if (env->PushLocalFrame(checked.count * 2 + 16) != 0) {
    env->ExceptionClear();
    return {"class cannot be checked: no memory"};
  }
  jclass checker = env->FindClass("org/appcelerator/kroll/runtime/v8/ModuleCheck");
  jmethodID check =
      checker == nullptr
          ? nullptr
          : env->GetStaticMethodID(checker, "check",
                                   "(Ljava/lang/String;[Ljava/lang/String;[Ljava/lang/String;)"
                                   "[Ljava/lang/String;");
  jclass stringClass = env->FindClass("java/lang/String");
  jobjectArray names = nullptr;
  jobjectArray descriptors = nullptr;
  if (check != nullptr && stringClass != nullptr) {
    names = env->NewObjectArray(checked.count, stringClass, nullptr);
    descriptors = env->NewObjectArray(checked.count, stringClass, nullptr);
  }
  // Both arrays are filled at the same index, so names[i] and descriptors[i] describe one method.
  for (int i = 0; names != nullptr && descriptors != nullptr && i < checked.count; ++i) {
    env->SetObjectArrayElement(names, i, env->NewStringUTF(checked.lookups[i].name));
    env->SetObjectArrayElement(descriptors, i, env->NewStringUTF(checked.lookups[i].signature));
  }
  jobject result = nullptr;
  if (names != nullptr && descriptors != nullptr && !env->ExceptionCheck()) {
    result = env->CallStaticObjectMethod(checker, check, env->NewStringUTF(checked.name), names,
                                         descriptors);
  }
  // A missing checker class, a failed allocation and an exception from `check` all end here. The
  // exception is cleared because the caller goes on to make JNI calls for the next class.
  if (env->ExceptionCheck() || result == nullptr) {
    env->ExceptionClear();
    problems.push_back("class cannot be checked: the runtime jar's ModuleCheck does not answer");
  } else {
    auto lines = static_cast<jobjectArray>(result);
    const jsize count = env->GetArrayLength(lines);
    for (jsize i = 0; i < count; ++i) {
      // javaText copies the text and deletes the element's reference, so a long answer does not
      // fill the local frame.
      problems.push_back(javaText(env, static_cast<jstring>(env->GetObjectArrayElement(lines, i))));
    }
  }
  env->PopLocalFrame(nullptr);
  return problems;
}

// `problem` is either "method <index> <kind>" or "class <why>". The second form loses its first
// six characters, so "class cannot be checked: no memory" becomes "  the class cannot be checked:
// no memory".
std::string describe(const CheckedClass& checked, const std::string& problem) {
  static const std::string kMethod = "method ";
  if (problem.compare(0, kMethod.size(), kMethod) != 0) {
    // "class <why>"
    std::string line = "  the class " + problem.substr(6);
    if (problem == "class has no constructor without arguments") {
      line += "; it needs: public " + std::string(checked.simpleName) + "() {}";
    }
    return line;
  }
  char* end = nullptr;
  // For "method 3 missing", strtol reads 3 and leaves `end` on the space, and the kind is what
  // follows it. An index outside the table, or a number without a space after it, returns the line
  // as it came.
  const long index = std::strtol(problem.c_str() + kMethod.size(), &end, 10);
  if (index < 0 || index >= checked.count || *end != ' ') return "  " + problem;
  const Lookup& lookup = checked.lookups[index];
  const std::string kind = end + 1;
  const std::string needed = javaDeclaration(lookup.name, lookup.signature);
  std::string line = "  " + std::string(lookup.name) + ": ";
  if (kind == "missing") {
    line += "missing";
  } else if (kind == "static") {
    line += "static, but the library calls it on the module object";
  } else if (kind.compare(0, 6, "other ") == 0) {
    line += "declared as " + kind.substr(6);
  } else {
    // A kind not known here is shown in the checker's own words.
    line += kind;
  }
  return line + "; it needs: " + needed;
}

}  // namespace

std::string checkModuleDeclarations(JNIEnv* env) {
  // The view proxy has no methods to look up, so its null table is never read; its check can still
  // report problems with the class itself.
  const CheckedClass classes[] = {
      {kModuleClassName, "VelmoraTitaniumDataCaptureCoreModule", kModuleLookups,
       static_cast<int>(sizeof kModuleLookups / sizeof kModuleLookups[0])},
      {kViewProxyClassName, "TitaniumDataCaptureViewProxy", nullptr, 0},
  };
  std::string report;
  for (const CheckedClass& checked : classes) {
    const std::vector<std::string> problems = problemsOf(env, checked);
    // A class without problems adds no heading, so the report stays empty when both classes match.
    if (problems.empty()) continue;
    report += "ti-host: the Java class " + std::string(checked.name) +
              " lacks what the module's library looks up in it:\n";
    for (const std::string& problem : problems) report += describe(checked, problem) + "\n";
  }
  return report;
}

}  // namespace tihost

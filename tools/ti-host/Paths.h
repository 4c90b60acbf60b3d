// Where ti-host finds the module's library, the bundled Java classes and the
// JVM. The library and the jars are looked up relative to the executable's
// own folder and nowhere else (bin/ beside lib/ and java/, alike in the build
// tree and an installed prefix), so a moved tree runs and a missing piece is
// named rather than replaced. The JVM is the machine's: JAVA_HOME, else the
// java on PATH, else the JDK the build was made with.
#pragma once

#include <string>
#include <vector>

namespace tihost {

struct JvmLocation {
  std::string library;  // <java home>/lib/server/libjvm.so
  std::string home;     // the Java home it belongs to
  std::string how;      // how it was found, for --version and failures
};

struct HostPaths {
  std::string libraryDir;             // holds libcom.velmora.ti.datacapture.core.so
  std::string library;                // the library file itself
  std::vector<std::string> jars;      // the runtime jar, then the app jar
};

// Fills `paths`, or returns false with one sentence naming what is missing.
bool locateHostPaths(HostPaths* paths, std::string* error);

// Finds the JVM without loading it, or returns false with one sentence
// saying where it looked.
bool locateJvm(JvmLocation* jvm, std::string* error);

// Loads the JVM into the process's global scope, where the runtime takes
// its invocation functions from; false with one sentence naming it.
bool loadJvm(const JvmLocation& jvm, std::string* error);

// The --classpath values as java -cp takes them: each split at ':', a
// "folder/*" expanded to the folder's jars in name order. False with one
// sentence naming the first entry that does not exist or cannot be used
// (the JVM would pass over it without a word): also one that exists but
// whose name the JVM cannot take (not text in the locale's character set,
// or a jar of "folder/*" with ':' in its name).
bool expandClassPath(const std::vector<std::string>& given, std::vector<std::string>* entries,
                     std::string* error);

// True when both name the same file, links resolved.
bool samePath(const std::string& a, const std::string& b);

}  // namespace tihost

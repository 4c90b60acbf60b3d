// Where ti-host finds the module's library and the bundled Java classes. All
// of it is looked up next to the executable, so ti-host runs from any folder.
#pragma once

#include <string>
#include <vector>

namespace tihost {

struct HostPaths {
  std::string libraryDir;             // holds libcom.velmora.ti.datacapture.core.so
  std::vector<std::string> jars;      // the runtime jar, then the app jar
};

// Fills `paths`, or returns false with one sentence naming what is missing.
bool locateHostPaths(HostPaths* paths, std::string* error);

// False with one sentence naming the first --classpath entry that does not
// exist (the JVM would pass over it without a word).
bool checkClassPath(const std::vector<std::string>& entries, std::string* error);

// True when both name the same file, links resolved.
bool samePath(const std::string& a, const std::string& b);

}  // namespace tihost

#include "Paths.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace tihost {

namespace {

constexpr char kLibraryName[] = "libcom.velmora.ti.datacapture.core.so";

// Each bundled jar as the build placed it, absolute and relative to the
// folder of the executable. The relative form wins, so that a build tree that
// was moved as a whole still uses its own files.
struct BundledJar {
  const char* description;
  const char* absolute;
  const char* relative;
};
constexpr BundledJar kBundledJars[] = {
    {"runtime jar", TI_HOST_RUNTIME_JAR, TI_HOST_RUNTIME_JAR_FROM_BIN},
    {"app jar", TI_HOST_APP_JAR, TI_HOST_APP_JAR_FROM_BIN},
};

bool isFile(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool executableDir(std::string* dir) {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) {
    return false;
  }
  std::string path(buffer, static_cast<std::size_t>(length));
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return false;
  *dir = path.substr(0, slash == 0 ? 1 : slash);
  return true;
}

}  // namespace

bool locateHostPaths(HostPaths* paths, std::string* error) {
  std::string binDir;
  if (!executableDir(&binDir)) {
    *error = "cannot tell where the ti-host executable is (/proc/self/exe).";
    return false;
  }
  // The library the same way: next to the executable first, then where the
  // build put it.
  const std::string libraryDirs[] = {binDir + "/" + TI_HOST_LIBRARY_DIR_FROM_BIN,
                                     TI_HOST_LIBRARY_DIR};
  paths->libraryDir.clear();
  for (const std::string& dir : libraryDirs) {
    if (isFile(dir + "/" + kLibraryName)) {
      paths->libraryDir = dir;
      break;
    }
  }
  if (paths->libraryDir.empty()) {
    *error = std::string("the module library ") + kLibraryName +
             " is missing from both " + libraryDirs[0] + " and " +
             libraryDirs[1] + ".";
    return false;
  }
  paths->jars.clear();
  for (const BundledJar& jar : kBundledJars) {
    const std::string relative = binDir + "/" + jar.relative;
    if (isFile(relative)) {
      paths->jars.push_back(relative);
    } else if (isFile(jar.absolute)) {
      paths->jars.push_back(jar.absolute);
    } else {
      *error = std::string("the bundled ") + jar.description +
               " is missing from both " + relative + " and " + jar.absolute +
               ".";
      return false;
    }
  }
  return true;
}

bool checkClassPath(const std::vector<std::string>& entries, std::string* error) {
  for (const std::string& entry : entries) {
    // One --classpath may hold several entries, as the JVM's class path
    // does; an empty one stands for the current folder.
    std::size_t start = 0;
    while (start <= entry.size()) {
      std::size_t end = entry.find(':', start);
      if (end == std::string::npos) end = entry.size();
      std::string part = entry.substr(start, end - start);
      start = end + 1;
      if (part.empty()) continue;
      // "folder/*" names every jar in the folder.
      std::string checked = part;
      if (checked.size() >= 2 && checked.compare(checked.size() - 2, 2, "/*") == 0) {
        checked.resize(checked.size() - 2);
        if (checked.empty()) checked = "/";
      }
      struct stat info;
      if (::stat(checked.c_str(), &info) != 0) {
        *error = "the class path entry '" + part + "' does not exist.";
        return false;
      }
    }
  }
  return true;
}

bool samePath(const std::string& a, const std::string& b) {
  char realA[PATH_MAX];
  char realB[PATH_MAX];
  if (::realpath(a.c_str(), realA) == nullptr || ::realpath(b.c_str(), realB) == nullptr) {
    return a == b;
  }
  return std::string(realA) == realB;
}

}  // namespace tihost

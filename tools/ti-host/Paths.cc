#include "Paths.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tihost {

namespace {

constexpr char kLibraryName[] = "libcom.velmora.ti.datacapture.core.so";
// Where libjvm lies in a Java home (JDK or runtime image, Java 9 and later).
constexpr char kJvmInHome[] = "/lib/server/libjvm.so";

// The folders of the library and of the jars relative to the executable's,
// as the build lays them out and `cmake --install` copies them.
struct BundledJar {
  const char* description;
  const char* relative;
};
constexpr BundledJar kBundledJars[] = {
    {"runtime jar", TI_HOST_RUNTIME_JAR_FROM_BIN},
    {"app jar", TI_HOST_APP_JAR_FROM_BIN},
};

// A regular file that can be read. Opened rather than stat'ed: one that
// cannot be read is as good as missing, and qemu's 32-bit ARM emulator puts
// the target's root in front of the paths a program opens, not of those it
// stats with statx (glibc's stat on 32-bit ARM).
bool isFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  ::close(fd);
  return regular;
}

std::string parentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// `relative` below `dir`, its leading "../" taken off `dir`, so that
// messages name plain folders.
std::string below(std::string dir, std::string relative) {
  while (relative.compare(0, 3, "../") == 0 && dir != "/") {
    dir = parentOf(dir);
    relative.erase(0, 3);
  }
  if (relative.empty() || relative == ".") return dir;
  return dir == "/" ? "/" + relative : dir + "/" + relative;
}

bool executableDir(std::string* dir) {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) {
    return false;
  }
  *dir = parentOf(std::string(buffer, static_cast<std::size_t>(length)));
  return true;
}

// The first executable `name` on PATH, as PATH names it; empty when none.
std::string findOnPath(const char* name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return "";
  const std::string entries = path;
  std::size_t start = 0;
  while (start <= entries.size()) {
    std::size_t end = entries.find(':', start);
    if (end == std::string::npos) end = entries.size();
    std::string dir = entries.substr(start, end - start);
    start = end + 1;
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + name;
    if (isFile(candidate) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

}  // namespace

bool locateHostPaths(HostPaths* paths, std::string* error) {
  std::string binDir;
  if (!executableDir(&binDir)) {
    *error = "cannot tell where the ti-host executable is (/proc/self/exe).";
    return false;
  }
  paths->libraryDir = below(binDir, TI_HOST_LIBRARY_DIR_FROM_BIN);
  paths->library = paths->libraryDir + "/" + kLibraryName;
  if (!isFile(paths->library)) {
    *error = std::string("the module library ") + kLibraryName +
             " is missing from " + paths->libraryDir + ".";
    return false;
  }
  paths->jars.clear();
  for (const BundledJar& jar : kBundledJars) {
    const std::string file = below(binDir, jar.relative);
    if (!isFile(file)) {
      *error = std::string("the bundled ") + jar.description + " " +
               baseName(file) + " is missing from " + parentOf(file) + ".";
      return false;
    }
    paths->jars.push_back(file);
  }
  return true;
}

bool locateJvm(JvmLocation* jvm, std::string* error) {
  // A JAVA_HOME that is set is the user's choice: one without a JVM is an
  // error, not a reason to look elsewhere.
  const char* javaHome = std::getenv("JAVA_HOME");
  if (javaHome != nullptr && *javaHome != '\0') {
    jvm->home = javaHome;
    while (jvm->home.size() > 1 && jvm->home.back() == '/') jvm->home.pop_back();
    jvm->library = jvm->home + kJvmInHome;
    jvm->how = "JAVA_HOME";
    if (isFile(jvm->library)) return true;
    *error = "JAVA_HOME is " + jvm->home + ", which holds no JVM (" +
             jvm->library + " is missing).";
    return false;
  }
  // The java on PATH is <home>/bin/java behind its links (Debian's
  // alternatives, for one).
  const std::string java = findOnPath("java");
  if (!java.empty()) {
    char real[PATH_MAX];
    if (::realpath(java.c_str(), real) != nullptr) {
      jvm->home = parentOf(parentOf(real));
    } else {
      jvm->home = parentOf(parentOf(java));
    }
    jvm->library = jvm->home + kJvmInHome;
    jvm->how = "the java on PATH (" + java + ")";
    if (isFile(jvm->library)) return true;
    *error = "the java on PATH (" + java + ") belongs to no JVM that ti-host can load (" +
             jvm->library + " is missing); set JAVA_HOME to a Java 17 home.";
    return false;
  }
  jvm->home = TI_HOST_BUILD_JAVA_HOME;
  jvm->library = jvm->home + kJvmInHome;
  jvm->how = "the build's JDK (JAVA_HOME is not set and no java is on PATH)";
  if (isFile(jvm->library)) return true;
  *error = "no JVM was found: JAVA_HOME is not set, no java is on PATH, and the build's JDK (" +
           jvm->library + ") is missing; set JAVA_HOME to a Java 17 home.";
  return false;
}

bool loadJvm(const JvmLocation& jvm, std::string* error) {
  if (::dlopen(jvm.library.c_str(), RTLD_NOW | RTLD_GLOBAL) != nullptr) return true;
  const char* reason = ::dlerror();
  *error = "the JVM " + jvm.library + ", found through " + jvm.how +
           ", cannot be loaded: " + (reason != nullptr ? reason : "unknown reason") + ".";
  return false;
}

namespace {

bool endsWith(const std::string& text, const char* tail) {
  const std::size_t length = std::strlen(tail);
  return text.size() >= length && text.compare(text.size() - length, length, tail) == 0;
}

// The jars of `folder` in name order, as "folder/*" names them for java -cp
// (files ending in .jar or .JAR, not searched below the folder).
bool jarsIn(const std::string& folder, const std::string& shown,
            std::vector<std::string>* jars, std::string* error) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    *error = "the class path entry '" + shown + "' cannot be used: " + std::strerror(errno) + ".";
    return false;
  }
  std::vector<std::string> found;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (endsWith(name, ".jar") || endsWith(name, ".JAR")) {
      found.push_back((folder == "/" ? "" : folder) + "/" + name);
    }
  }
  ::closedir(dir);
  std::sort(found.begin(), found.end());
  jars->insert(jars->end(), found.begin(), found.end());
  return true;
}

}  // namespace

bool expandClassPath(const std::vector<std::string>& given, std::vector<std::string>* entries,
                     std::string* error) {
  for (const std::string& entry : given) {
    // One --classpath may hold several entries, as java's -cp does.
    std::size_t start = 0;
    while (start <= entry.size()) {
      std::size_t end = entry.find(':', start);
      if (end == std::string::npos) end = entry.size();
      std::string part = entry.substr(start, end - start);
      start = end + 1;
      if (part.empty()) continue;
      // "folder/*" names every jar in the folder; the JVM itself does not
      // expand it (java's launcher does), so ti-host does.
      const bool wildcard = part == "*" || endsWith(part, "/*");
      std::string checked = part;
      if (wildcard) {
        checked.resize(checked.size() - 1);
        if (checked.empty()) checked = ".";
        if (checked.size() > 1 && checked.back() == '/') checked.pop_back();
      }
      struct stat info;
      if (::stat(checked.c_str(), &info) != 0) {
        // Only a missing file is "does not exist"; a name too long, a folder
        // without permission and the like are told as they are.
        const int reason = errno;
        *error = reason == ENOENT || reason == ENOTDIR
                     ? "the class path entry '" + part + "' does not exist."
                     : "the class path entry '" + part + "' cannot be used: " +
                           std::strerror(reason) + ".";
        return false;
      }
      if (!wildcard) {
        entries->push_back(part);
      } else if (!S_ISDIR(info.st_mode)) {
        *error = "the class path entry '" + part + "' names the jars of a folder, but '" +
                 checked + "' is no folder.";
        return false;
      } else if (!jarsIn(checked, part, entries, error)) {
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

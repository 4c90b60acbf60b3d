#include "Paths.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <limits.h>
#include <locale.h>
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

// The character set the JVM decodes its class path and working folder
// with (sun.jnu.encoding): that of the locale the environment names, which
// the JVM takes with setlocale(LC_ALL, "") as it starts, and C's (ASCII)
// when that fails.
std::string jvmCharset() {
  const locale_t locale = ::newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return "ANSI_X3.4-1968";
  std::string charset = ::nl_langinfo_l(CODESET, locale);
  ::freelocale(locale);
  return charset.empty() ? "ISO-8859-1" : charset;
}

// The length of the well-formed UTF-8 sequence at `text[at]`, as Java's
// decoder takes it (no overlong forms, surrogates or code points above
// U+10FFFF); 0 when there is none.
std::size_t utf8SequenceAt(const std::string& text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

// True when `name` is text in `charset` that comes back the same from it,
// so that the JVM, decoding the name and encoding it again to open the
// file, opens this file.
bool readableIn(const std::string& name, const std::string& charset) {
  if (charset == "UTF-8") {
    for (std::size_t at = 0; at < name.size();) {
      const std::size_t length = utf8SequenceAt(name, at);
      if (length == 0) return false;
      at += length;
    }
    return true;
  }
  if (charset == "ANSI_X3.4-1968") {
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  }
  // Any other character set: decoded to UTF-32 and encoded back.
  const iconv_t decode = ::iconv_open("UTF-32LE", charset.c_str());
  if (decode == reinterpret_cast<iconv_t>(-1)) return true;  // unknown here: not judged
  const iconv_t encode = ::iconv_open(charset.c_str(), "UTF-32LE");
  if (encode == reinterpret_cast<iconv_t>(-1)) {
    ::iconv_close(decode);
    return true;
  }
  const auto convert = [](iconv_t converter, std::string in, std::string* out) {
    out->assign(in.size() * 4 + 16, '\0');
    char* inAt = &in[0];
    std::size_t inLeft = in.size();
    char* outAt = &(*out)[0];
    std::size_t outLeft = out->size();
    if (::iconv(converter, &inAt, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1)) {
      return false;
    }
    out->resize(out->size() - outLeft);
    return true;
  };
  std::string wide, back;
  const bool same = convert(decode, name, &wide) && convert(encode, wide, &back) && back == name;
  ::iconv_close(decode);
  ::iconv_close(encode);
  return same;
}

// `name` for a message: a byte that is not part of UTF-8 text as \xHH, so
// that the sentence itself is text.
std::string shownName(const std::string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t length = utf8SequenceAt(name, at);
    if (length > 0) {
      shown.append(name, at, length);
      at += length;
    } else {
      const unsigned char byte = static_cast<unsigned char>(name[at++]);
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
    }
  }
  return shown;
}

// Why the JVM would not find `path`, a name ti-host's own calls find: empty
// when it would. The JVM decodes its class path in the locale's character
// set and resolves a relative entry against the working folder it decoded
// likewise, and passes over an entry it cannot find without a word.
std::string unreadableBy(const std::string& path) {
  const std::string charset = jvmCharset();
  if (!readableIn(path, charset)) {
    return "its name is not text in the locale's character set (" + charset +
           "), so the JVM would not find it; rename it, or run under a locale whose "
           "character set holds the name";
  }
  if (path.empty() || path[0] != '/') {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) != nullptr && !readableIn(cwd, charset)) {
      return "it is relative to the working folder '" + shownName(cwd) +
             "', whose name is not text in the locale's character set (" + charset +
             "), so the JVM would not find it; give it from / on";
    }
  }
  return "";
}

// The jars of `folder` in name order, as "folder/*" names them for java -cp
// (files ending in .jar or .JAR, not searched below the folder).
bool jarsIn(const std::string& folder, const std::string& shown,
            std::vector<std::string>* jars, std::string* error) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    *error = "the class path entry '" + shownName(shown) + "' cannot be used: " +
             std::strerror(errno) + ".";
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
  for (const std::string& jar : found) {
    // The JVM's class path is one text with ':' between entries.
    std::string reason = baseName(jar).find(':') != std::string::npos
                             ? "the JVM would take the ':' in its name for a separator "
                               "between two entries; rename it"
                             : unreadableBy(jar);
    if (!reason.empty()) {
      *error = "the jar '" + shownName(jar) + "' of the class path entry '" + shownName(shown) +
               "' cannot be used: " + reason + ".";
      return false;
    }
  }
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
                     ? "the class path entry '" + shownName(part) + "' does not exist."
                     : "the class path entry '" + shownName(part) + "' cannot be used: " +
                           std::strerror(reason) + ".";
        return false;
      }
      const std::string unreadable = unreadableBy(checked);
      if (!unreadable.empty()) {
        *error = "the class path entry '" + shownName(part) + "' cannot be used: " +
                 unreadable + ".";
        return false;
      }
      if (!wildcard) {
        entries->push_back(part);
      } else if (!S_ISDIR(info.st_mode)) {
        *error = "the class path entry '" + shownName(part) + "' names the jars of a folder, but '" +
                 shownName(checked) + "' is no folder.";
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

/*
 * Prints the versions of the pieces ti-host runs with, without starting a JVM or creating a V8
 * isolate. printVersion asks Paths for the library and the JVM, then reads details straight from
 * disk: the build id out of the library's ELF notes and the Java version out of the home's
 * `release` file. The helpers answer an empty string when they find nothing, which printVersion
 * turns into words.
 */
#include "Version.h"

#include <elf.h>
#include <v8.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "AppGlobals.h"
#include "Paths.h"
#include "Report.h"

namespace tihost {

namespace {

// Walks the program headers to the PT_NOTE segments and the notes in them. The types are
// parameters because the 32- and 64-bit structures share field names but differ in layout.
template <typename Header, typename ProgramHeader, typename Note>
std::string buildIdOf(const std::string& image) {
  if (image.size() < sizeof(Header)) return "";
  Header header;
  // Copied out rather than cast in place, because the bytes of a string need not be aligned for
  // these structures; the same goes for the segment and the note below.
  std::memcpy(&header, image.data(), sizeof header);
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    const std::size_t at = header.e_phoff + std::size_t{i} * header.e_phentsize;
    if (at + sizeof(ProgramHeader) > image.size()) return "";
    ProgramHeader segment;
    std::memcpy(&segment, image.data() + at, sizeof segment);
    if (segment.p_type != PT_NOTE) continue;
    std::size_t offset = segment.p_offset;
    const std::size_t end = offset + segment.p_filesz;
    if (end > image.size()) return "";
    while (offset + sizeof(Note) <= end) {
      Note note;
      std::memcpy(&note, image.data() + offset, sizeof note);
      const std::size_t name = offset + sizeof note;
      // Name and descriptor are each padded to a multiple of 4. A 12-byte note header at offset 0
      // with a 4-byte name and a 20-byte id puts the name at 12, the id at 16 and the next note at
      // 36.
      const std::size_t desc = name + ((note.n_namesz + 3) & ~std::size_t{3});
      const std::size_t next = desc + ((note.n_descsz + 3) & ~std::size_t{3});
      if (next > end) break;
      // The name counts its closing NUL, hence 4 bytes. The string is built with an explicit
      // length, as otherwise it would end before the NUL and never match.
      if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 &&
          image.compare(name, 4, std::string("GNU\0", 4)) == 0) {
        static const char kHex[] = "0123456789abcdef";
        std::string id;
        for (std::size_t j = 0; j < note.n_descsz; ++j) {
          const unsigned char byte = static_cast<unsigned char>(image[desc + j]);
          id += kHex[byte >> 4];
          id += kHex[byte & 15];
        }
        return id;
      }
      offset = next;
    }
  }
  return "";
}

// The GNU build id of an ELF file (32- or 64-bit, as the build makes), as
// crash tools and debuggers match stripped and unstripped copies; empty when
// it has none.
std::string buildId(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // An unreadable file yields an empty image and ends here; the size test also makes the read of
  // image[EI_CLASS] below valid.
  if (image.size() < EI_NIDENT || image.compare(0, SELFMAG, ELFMAG) != 0) return "";
  if (image[EI_CLASS] == ELFCLASS64) return buildIdOf<Elf64_Ehdr, Elf64_Phdr, Elf64_Nhdr>(image);
  if (image[EI_CLASS] == ELFCLASS32) return buildIdOf<Elf32_Ehdr, Elf32_Phdr, Elf32_Nhdr>(image);
  return "";
}

// A value of the Java home's `release` file (KEY="value"), which every JDK
// and runtime image since Java 9 has; reading it needs no JVM started.
std::string releaseValue(const std::string& home, const std::string& key) {
  std::ifstream release(home + "/release");
  std::string line;
  while (std::getline(release, line)) {
    // The "=" is part of the comparison so that JAVA_VERSION does not match a line for
    // JAVA_VERSION_DATE.
    if (line.compare(0, key.size() + 1, key + "=") != 0) continue;
    std::string value = line.substr(key.size() + 1);
    // JAVA_VERSION="17.0.9" gives 17.0.9. The size test keeps a lone quote from counting as both
    // the opening and the closing one.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    return value;
  }
  return "";
}

}  // namespace

// A failed lookup does not stop the listing: the remaining lines are still printed, and the status
// stays kExitSetupError even if the later lookup succeeds.
int printVersion(std::FILE* out) {
  int status = kExitOk;
  std::string error;
  std::fprintf(out, "module: %s\n", kModuleId);
  HostPaths paths;
  if (locateHostPaths(&paths, &error)) {
    const std::string id = buildId(paths.library);
    std::fprintf(out, "library: %s %s, build id %s\n", paths.library.c_str(),
                 TI_HOST_MODULE_VERSION, id.empty() ? "none" : id.c_str());
  } else {
    std::fprintf(out, "library: not found\n");
    // Flushed so that the sentence on stderr follows the line it explains.
    std::fflush(out);
    std::fprintf(stderr, "ti-host: %s\n", error.c_str());
    status = kExitSetupError;
  }
  std::fprintf(out, "V8: %s\n", v8::V8::GetVersion());
  JvmLocation jvm;
  if (locateJvm(&jvm, &error)) {
    std::string version = releaseValue(jvm.home, "JAVA_RUNTIME_VERSION");
    // The fuller runtime version is preferred, and JAVA_VERSION is the fallback for a `release`
    // file without it.
    if (version.empty()) version = releaseValue(jvm.home, "JAVA_VERSION");
    if (version.empty()) version = "of unknown version (no release file)";
    std::fprintf(out, "JVM: %s %s, found through %s\n", jvm.library.c_str(),
                 version.c_str(), jvm.how.c_str());
  } else {
    std::fprintf(out, "JVM: not found\n");
    std::fflush(out);
    std::fprintf(stderr, "ti-host: %s\n", error.c_str());
    status = kExitSetupError;
  }
  return status;
}

}  // namespace tihost

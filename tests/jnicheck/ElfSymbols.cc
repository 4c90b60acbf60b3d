/*
 * Turns a code address inside the library into a readable function name. The address selects a
 * loaded range, whose file is mapped read-only and searched for the function symbol that covers
 * it; the symbol is then demangled and shortened. Where no range, file or symbol is found, the
 * result is a text holding the raw address.
 */
#include "ElfSymbols.h"

#include <cxxabi.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "LibraryCode.h"

namespace tijnicheck {

namespace {

// A demangled name without its parameters and without the namespaces every
// name of the library has: "VelmoraTitaniumDataCaptureCoreModule::defaults",
// "titanium::bindings::TiModule_getBinding".
std::string shortName(std::string name) {
  // Scanning from the end finds the parenthesis that opens the last group, even with nested ones:
  // "f(void (*)(int))" reaches depth 2 twice and returns to 0 only at the one after "f". Erasing
  // from there also drops a trailing "const".
  int depth = 0;
  for (size_t i = name.size(); i-- > 0;) {
    if (name[i] == ')') ++depth;
    if (name[i] == '(' && --depth == 0) {
      // "(anonymous namespace)" is no parameter list.
      if (name.compare(i, 21, "(anonymous namespace)") != 0) name.erase(i);
      break;
    }
  }
  for (const char* noise : {"com::velmora::ti::datacapture::core::", "(anonymous namespace)::"}) {
    for (size_t at; (at = name.find(noise)) != std::string::npos;) {
      name.erase(at, std::strlen(noise));
    }
  }
  // A return type before the name ("void titanium::Proxy::inherit<...>").
  if (name.compare(0, 5, "void ") == 0) name.erase(0, 5);
  return name;
}

}  // namespace

std::string functionName(uintptr_t address) {
  const CodeRange* range = libraryRangeOf(address);
  char fallback[64];
  std::snprintf(fallback, sizeof fallback, "the library's code at %#lx",
                static_cast<unsigned long>(address));
  // The array converts to a std::string on return, so no caller sees the local buffer.
  if (range == nullptr) return fallback;
  const int fd = open(range->path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fallback;
  struct stat info {};
  void* file = MAP_FAILED;
  // An empty file fails here too, since mmap rejects a length of zero.
  if (fstat(fd, &info) == 0) file = mmap(nullptr, info.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (file == MAP_FAILED) return fallback;
  const auto* bytes = static_cast<const unsigned char*>(file);
  const auto* header = static_cast<const ElfW(Ehdr)*>(file);
  // Symbol values don't include the load bias, so it is subtracted before comparing.
  const uintptr_t wanted = address - range->bias;
  std::string found;
  if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) == 0 && header->e_shoff != 0) {
    const auto* sections = reinterpret_cast<const ElfW(Shdr)*>(bytes + header->e_shoff);
    // The full symbol table goes first because it also names local functions; the dynamic one
    // survives stripping.
    for (int pass = 0; pass < 2 && found.empty(); ++pass) {
      const unsigned type = pass == 0 ? SHT_SYMTAB : SHT_DYNSYM;
      for (int s = 0; s < header->e_shnum && found.empty(); ++s) {
        if (sections[s].sh_type != type) continue;
        const auto* symbols = reinterpret_cast<const ElfW(Sym)*>(bytes + sections[s].sh_offset);
        const char* names =
            reinterpret_cast<const char*>(bytes + sections[sections[s].sh_link].sh_offset);
        const size_t n = sections[s].sh_size / sizeof(ElfW(Sym));
        for (size_t i = 0; i < n; ++i) {
          if (ELF32_ST_TYPE(symbols[i].st_info) != STT_FUNC) continue;
          // Thumb functions have the low bit set.
          const uintptr_t start = symbols[i].st_value & ~static_cast<uintptr_t>(1);
          // The end is exclusive, so a symbol of size 0 never matches.
          if (wanted >= start && wanted < start + symbols[i].st_size) {
            found = names + symbols[i].st_name;
            break;
          }
        }
      }
    }
  }
  // The name was copied into a string, so it outlives the mapping.
  munmap(file, info.st_size);
  if (found.empty()) return fallback;
  int status = 0;
  char* demangled = abi::__cxa_demangle(found.c_str(), nullptr, nullptr, &status);
  // A name that does not demangle, such as a plain C one, is returned unchanged.
  if (status == 0 && demangled != nullptr) found = shortName(demangled);
  std::free(demangled);
  return found;
}

}  // namespace tijnicheck

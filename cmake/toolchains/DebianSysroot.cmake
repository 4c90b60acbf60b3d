# A cross build against a Debian root made by tools/sysroot: the machine's
# clang-14 and lld for TI_TARGET_TRIPLET, with the target's libraries and
# headers from third_party/sysroot-<TI_DEB_ARCH>, and every test and
# executable run through qemu's user-mode emulator. Included by the
# per-architecture toolchain files beside it, which set TI_TARGET_TRIPLET,
# TI_DEB_ARCH, TI_QEMU and CMAKE_SYSTEM_PROCESSOR.
set(CMAKE_SYSTEM_NAME Linux)

get_filename_component(_ti_source_dir "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(CMAKE_SYSROOT "${_ti_source_dir}/third_party/sysroot-${TI_DEB_ARCH}")
if(NOT EXISTS "${CMAKE_SYSROOT}/usr/include/node/v8.h")
  message(FATAL_ERROR "The ${TI_DEB_ARCH} root is missing from ${CMAKE_SYSROOT}: run tools/sysroot ${TI_DEB_ARCH} first.")
endif()

set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET ${TI_TARGET_TRIPLET})
set(CMAKE_CXX_COMPILER_TARGET ${TI_TARGET_TRIPLET})
set(CMAKE_LIBRARY_ARCHITECTURE ${TI_TARGET_TRIPLET})
foreach(_kind EXE SHARED MODULE)
  set(CMAKE_${_kind}_LINKER_FLAGS_INIT "-fuse-ld=lld")
endforeach()

# Programs (javac, the emulator) are the machine's; everything linked or
# included is the target's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR
  "${_ti_source_dir}/third_party/qemu/usr/bin/${TI_QEMU};-L;${CMAKE_SYSROOT}")

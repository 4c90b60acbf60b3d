# Linux on arm64 (glibc), as Android's arm64-v8a devices run it. See
# DebianSysroot.cmake.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TI_TARGET_TRIPLET aarch64-linux-gnu)
set(TI_DEB_ARCH arm64)
set(TI_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/DebianSysroot.cmake)

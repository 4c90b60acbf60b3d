# Linux on 32-bit ARM (glibc, hard float), as Android's armeabi-v7a devices
# run it. See DebianSysroot.cmake.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(TI_TARGET_TRIPLET arm-linux-gnueabihf)
set(TI_DEB_ARCH armhf)
set(TI_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/DebianSysroot.cmake)

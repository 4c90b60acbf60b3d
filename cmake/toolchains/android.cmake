# The android-* presets' toolchain: checks what they take from the
# environment (ANDROID_NDK here, the Titanium SDK's pieces in
# cmake/Android.cmake), one sentence for what is missing, then hands over to
# the NDK's own toolchain file, which reads ANDROID_ABI, ANDROID_PLATFORM,
# ANDROID_STL and ANDROID_ARM_MODE from the preset.
# Not tried: no NDK can be had on the machine this project is built on.
if(DEFINED ENV{ANDROID_NDK} AND NOT "$ENV{ANDROID_NDK}" STREQUAL "")
  set(_ti_ndk "$ENV{ANDROID_NDK}")
elseif(TI_ANDROID_NDK)
  # A later run of CMake (the build re-configuring, a try_compile) without
  # the environment.
  set(_ti_ndk "${TI_ANDROID_NDK}")
else()
  message(FATAL_ERROR "ANDROID_NDK is not set: point it at the Android NDK (r23 or later), the folder that holds build/cmake/android.toolchain.cmake.")
endif()
if(NOT EXISTS "${_ti_ndk}/build/cmake/android.toolchain.cmake")
  message(FATAL_ERROR "ANDROID_NDK is ${_ti_ndk}, which holds no build/cmake/android.toolchain.cmake: point it at the Android NDK (r23 or later).")
endif()
set(TI_ANDROID_NDK "${_ti_ndk}" CACHE PATH "The Android NDK of the android-* presets")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TI_ANDROID_NDK)

get_property(_ti_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT _ti_in_try_compile)
  if(NOT ANDROID_ABI)
    message(FATAL_ERROR "ANDROID_ABI is not set: use an android-* preset, or give -DANDROID_ABI=arm64-v8a, armeabi-v7a or x86_64.")
  endif()
  include(${CMAKE_CURRENT_LIST_DIR}/../Android.cmake)
  ti_check_android_inputs(${ANDROID_ABI})
endif()

include("${_ti_ndk}/build/cmake/android.toolchain.cmake")

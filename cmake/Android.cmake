# What an Android build takes from the Titanium SDK, checked with one
# sentence per missing piece. Read by the android-* presets' toolchain file
# (cmake/toolchains/android.cmake, before the NDK's toolchain runs) and by
# Dependencies.cmake for a configure with the NDK's toolchain file directly.
#   TI_ANDROID_V8_INCLUDE     the SDK's V8 headers (the folder holding v8.h)
#   TI_ANDROID_KROLL_LIBS     the SDK's libkroll-v8.so builds, one folder per
#                             ABI (<abi>/libkroll-v8.so), as the presets take it
#   TI_ANDROID_KROLL_LIBRARY  or, without TI_ANDROID_KROLL_LIBS, the one
#                             libkroll-v8.so of the ABI being built
# Sets TI_ANDROID_KROLL_LIBRARY from TI_ANDROID_KROLL_LIBS when that is given.
# The presets hand the environment variables of these names to the cache.
include_guard(GLOBAL)

function(ti_check_android_inputs abi)
  set(where "(in the environment for the android-* presets, or with -D)")
  if(NOT TI_ANDROID_V8_INCLUDE)
    message(FATAL_ERROR "TI_ANDROID_V8_INCLUDE is not set ${where}: point it at the Titanium SDK's V8 headers, the folder that holds v8.h.")
  endif()
  if(NOT EXISTS "${TI_ANDROID_V8_INCLUDE}/v8.h")
    message(FATAL_ERROR "TI_ANDROID_V8_INCLUDE is ${TI_ANDROID_V8_INCLUDE}, which holds no v8.h: point it at the Titanium SDK's V8 headers.")
  endif()
  if(TI_ANDROID_KROLL_LIBS)
    if(NOT EXISTS "${TI_ANDROID_KROLL_LIBS}/${abi}/libkroll-v8.so")
      message(FATAL_ERROR "TI_ANDROID_KROLL_LIBS is ${TI_ANDROID_KROLL_LIBS}, which holds no ${abi}/libkroll-v8.so: point it at the Titanium SDK's folder of libkroll-v8.so builds, one subfolder per ABI.")
    endif()
    set(TI_ANDROID_KROLL_LIBRARY "${TI_ANDROID_KROLL_LIBS}/${abi}/libkroll-v8.so"
        CACHE FILEPATH "libkroll-v8.so of the Titanium SDK, for the ABI being built" FORCE)
  elseif(NOT TI_ANDROID_KROLL_LIBRARY)
    message(FATAL_ERROR "TI_ANDROID_KROLL_LIBS is not set ${where}: point it at the Titanium SDK's folder of libkroll-v8.so builds, one subfolder per ABI (${abi}/libkroll-v8.so).")
  elseif(NOT EXISTS "${TI_ANDROID_KROLL_LIBRARY}")
    message(FATAL_ERROR "TI_ANDROID_KROLL_LIBRARY is ${TI_ANDROID_KROLL_LIBRARY}, which does not exist: point it at the Titanium SDK's libkroll-v8.so for ${abi}.")
  endif()
endfunction()

# Configures each android-* preset with pieces of what it takes from the
# environment missing: each run must stop with the one sentence naming the
# missing piece. A stand-in NDK (a folder whose toolchain file only says that
# it was reached) lets the checks after the NDK's be reached, and shows that
# with everything given the preset hands over to the NDK's toolchain file.
# No real NDK is used: the Android builds themselves are not run here.
# Called as  cmake -DSOURCE_DIR=<source> -DWORK_DIR=<scratch folder> -P android_presets_test.cmake
cmake_policy(SET CMP0007 NEW)
file(REMOVE_RECURSE "${WORK_DIR}")
set(ndk "${WORK_DIR}/ndk")
file(WRITE "${ndk}/build/cmake/android.toolchain.cmake"
  "message(FATAL_ERROR \"The stand-in NDK's toolchain file was reached for \${ANDROID_ABI}.\")\n")
set(v8 "${WORK_DIR}/v8-include")
file(WRITE "${v8}/v8.h" "")
set(kroll "${WORK_DIR}/kroll-libs")
foreach(abi arm64-v8a armeabi-v7a x86_64)
  file(WRITE "${kroll}/${abi}/libkroll-v8.so" "")
endforeach()
set(empty "${WORK_DIR}/empty")
file(MAKE_DIRECTORY "${empty}")

# Each row: preset | ANDROID_NDK | TI_ANDROID_V8_INCLUDE | TI_ANDROID_KROLL_LIBS | the sentence.
set(rows
  "android-arm64-v8a|||| ANDROID_NDK is not set: point it at the Android NDK (r23 or later), the folder that holds build/cmake/android.toolchain.cmake."
  "android-x86_64|${empty}||| ANDROID_NDK is ${empty}, which holds no build/cmake/android.toolchain.cmake: point it at the Android NDK (r23 or later)."
  "android-armeabi-v7a|${ndk}||| TI_ANDROID_V8_INCLUDE is not set (in the environment for the android-* presets, or with -D): point it at the Titanium SDK's V8 headers, the folder that holds v8.h."
  "android-arm64-v8a|${ndk}|${empty}|| TI_ANDROID_V8_INCLUDE is ${empty}, which holds no v8.h: point it at the Titanium SDK's V8 headers."
  "android-x86_64|${ndk}|${v8}|| TI_ANDROID_KROLL_LIBS is not set (in the environment for the android-* presets, or with -D): point it at the Titanium SDK's folder of libkroll-v8.so builds, one subfolder per ABI (x86_64/libkroll-v8.so)."
  "android-armeabi-v7a|${ndk}|${v8}|${empty}| TI_ANDROID_KROLL_LIBS is ${empty}, which holds no armeabi-v7a/libkroll-v8.so: point it at the Titanium SDK's folder of libkroll-v8.so builds, one subfolder per ABI."
  "android-arm64-v8a|${ndk}|${v8}|${kroll}| The stand-in NDK's toolchain file was reached for arm64-v8a."
  "android-armeabi-v7a|${ndk}|${v8}|${kroll}| The stand-in NDK's toolchain file was reached for armeabi-v7a."
  "android-x86_64|${ndk}|${v8}|${kroll}| The stand-in NDK's toolchain file was reached for x86_64.")

set(failures "")
set(index 0)
foreach(row IN LISTS rows)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 preset)
  list(GET row 1 ndk_value)
  list(GET row 2 v8_value)
  list(GET row 3 kroll_value)
  list(GET row 4 sentence)
  string(STRIP "${sentence}" sentence)
  math(EXPR index "${index} + 1")
  set(build "${WORK_DIR}/build-${index}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=ANDROID_NDK --unset=TI_ANDROID_V8_INCLUDE
            --unset=TI_ANDROID_KROLL_LIBS
            "ANDROID_NDK=${ndk_value}" "TI_ANDROID_V8_INCLUDE=${v8_value}"
            "TI_ANDROID_KROLL_LIBS=${kroll_value}"
            ${CMAKE_COMMAND} --preset ${preset} -B "${build}"
    WORKING_DIRECTORY "${SOURCE_DIR}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  # CMake wraps a message's lines: compare with the whitespace folded.
  string(REGEX REPLACE "[ \n]+" " " folded "${err}")
  string(FIND "${folded}" "${sentence}" at)
  message("--- ${preset} (ANDROID_NDK=${ndk_value} TI_ANDROID_V8_INCLUDE=${v8_value} TI_ANDROID_KROLL_LIBS=${kroll_value}): status ${status}\n${err}")
  if(status EQUAL 0 OR at EQUAL -1)
    string(APPEND failures "${preset} row ${index}: status ${status}, expected the sentence: ${sentence}\n")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
if(failures)
  message(FATAL_ERROR "${failures}")
endif()

# Installs the build into a fresh folder outside the build tree and runs the
# installed ti-host on the installed example from there, as a module author
# would after `cmake --install`. Called as
#   cmake -DBUILD_DIR=<build> -DABI=<abi> [-DTI_EMULATOR=<emulator>|<arg>...] -P install_test.cmake
string(RANDOM LENGTH 8 suffix)
set(temp "$ENV{TMPDIR}")
if(NOT temp)
  set(temp /tmp)
endif()
set(prefix "${temp}/ti-install-${suffix}")
file(REMOVE_RECURSE "${prefix}")

set(failures "")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  file(REMOVE_RECURSE "${prefix}")
  message(FATAL_ERROR "cmake --install failed (${status}):\n${out}${err}")
endif()

foreach(file libs/${ABI}/libcom.velmora.ti.datacapture.core.so lib/libcom.velmora.ti.datacapture.core.so
             lib/libkroll-v8.so lib/liblog.so java/ti-runtime.jar java/ti-app.jar bin/ti-host)
  if(NOT EXISTS "${prefix}/${file}")
    string(APPEND failures "not installed: ${file}\n")
  endif()
endforeach()

set(emulator "")
if(TI_EMULATOR)
  string(REPLACE "|" ";" emulator "${TI_EMULATOR}")
endif()
execute_process(
  COMMAND ${emulator} "${prefix}/bin/ti-host" --jvm-option -Xcheck:jni share/examples/app.js
  WORKING_DIRECTORY "${prefix}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("--- exit status: ${status}\n--- stdout:\n${out}--- stderr:\n${err}---")
file(REMOVE_RECURSE "${prefix}")

if(NOT status EQUAL 0)
  string(APPEND failures "the installed ti-host exited with ${status}\n")
endif()
foreach(pattern "^dataCaptureVersion: 6.28.0\n" "\ncallback emitFeedback: {\"emitted\":\"vibration\",\"count\":1}\n$")
  if(NOT out MATCHES "${pattern}")
    string(APPEND failures "stdout does not match: ${pattern}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()

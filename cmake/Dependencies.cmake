# Finds what the build needs and stops with one sentence naming whatever is
# missing. tools/setup installs all of it on a fresh machine.

set(TI_THIRD_PARTY ${PROJECT_SOURCE_DIR}/third_party CACHE PATH
    "Folder into which tools/setup unpacks Debian's libnode packages")

if(TI_DESKTOP)
  # V8 10.2 as Debian's libnode108 + libnode-dev, unpacked with dpkg -x.
  find_path(V8_INCLUDE_DIR v8.h
    PATHS ${TI_THIRD_PARTY}/libnode/usr/include/node NO_DEFAULT_PATH)
  find_library(V8_LIBRARY NAMES node
    PATHS ${TI_THIRD_PARTY}/libnode/usr/lib/x86_64-linux-gnu NO_DEFAULT_PATH)
  if(NOT V8_INCLUDE_DIR OR NOT V8_LIBRARY)
    message(FATAL_ERROR
      "V8 10.2 (Debian's libnode108 and libnode-dev) is missing from "
      "${TI_THIRD_PARTY}/libnode: run tools/setup first.")
  endif()
  file(STRINGS ${V8_INCLUDE_DIR}/v8-version.h _v8_major REGEX "define V8_MAJOR_VERSION")
  file(STRINGS ${V8_INCLUDE_DIR}/v8-version.h _v8_minor REGEX "define V8_MINOR_VERSION")
  string(REGEX MATCH "[0-9]+$" _v8_major "${_v8_major}")
  string(REGEX MATCH "[0-9]+$" _v8_minor "${_v8_minor}")
  if(NOT "${_v8_major}.${_v8_minor}" STREQUAL "10.2")
    message(FATAL_ERROR "V8 10.2 is required, but ${V8_INCLUDE_DIR} holds V8 ${_v8_major}.${_v8_minor}.")
  endif()
  get_filename_component(V8_LIBRARY_DIR ${V8_LIBRARY} DIRECTORY)
  add_library(V8::V8 SHARED IMPORTED GLOBAL)
  set_target_properties(V8::V8 PROPERTIES
    IMPORTED_LOCATION ${V8_LIBRARY}
    IMPORTED_NO_SONAME OFF
    INTERFACE_INCLUDE_DIRECTORIES ${V8_INCLUDE_DIR})

  # OpenJDK 17: JNI headers and libjvm for the in-process JVM, javac for the
  # Java sources.
  if(NOT DEFINED ENV{JAVA_HOME} AND EXISTS /usr/lib/jvm/java-17-openjdk-amd64)
    set(ENV{JAVA_HOME} /usr/lib/jvm/java-17-openjdk-amd64)
  endif()
  find_package(Java 17 COMPONENTS Development QUIET)
  find_package(JNI QUIET)
  if(NOT Java_FOUND OR NOT JNI_FOUND)
    message(FATAL_ERROR
      "OpenJDK 17 (javac, the JNI headers and libjvm) was not found: install "
      "openjdk-17-jdk-headless or set JAVA_HOME.")
  endif()
  find_library(JVM_LIBRARY NAMES jvm PATHS $ENV{JAVA_HOME}/lib/server
    ${JAVA_HOME}/lib/server NO_DEFAULT_PATH)
  if(NOT JVM_LIBRARY)
    list(FILTER JNI_LIBRARIES INCLUDE REGEX "libjvm")
    set(JVM_LIBRARY ${JNI_LIBRARIES})
  endif()
  get_filename_component(JVM_LIBRARY_DIR "${JVM_LIBRARY}" DIRECTORY)

  find_package(GTest QUIET)
  if(NOT GTest_FOUND)
    message(FATAL_ERROR "GoogleTest was not found: install googletest and libgtest-dev (tools/setup does).")
  endif()
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    message(FATAL_ERROR "Google Benchmark was not found: install libbenchmark-dev (tools/setup does).")
  endif()
else()
  # On a device: the NDK's JNI and liblog, and the app's libkroll-v8.so with
  # the V8 headers of the Titanium SDK in use.
  set(TI_ANDROID_V8_INCLUDE "" CACHE PATH "V8 headers of the Titanium SDK")
  set(TI_ANDROID_KROLL_LIBRARY "" CACHE FILEPATH "libkroll-v8.so of the Titanium SDK, for the ABI being built")
  if(NOT TI_ANDROID_V8_INCLUDE OR NOT TI_ANDROID_KROLL_LIBRARY)
    message(FATAL_ERROR "Set TI_ANDROID_V8_INCLUDE and TI_ANDROID_KROLL_LIBRARY to the Titanium SDK's V8 headers and libkroll-v8.so.")
  endif()
endif()

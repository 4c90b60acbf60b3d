# Finds what the build needs and stops with one sentence naming whatever is
# missing. tools/setup installs all of it on a fresh machine.

set(TI_THIRD_PARTY ${PROJECT_SOURCE_DIR}/third_party CACHE PATH
    "Folder into which tools/setup unpacks Debian's libnode packages")

if(TI_DESKTOP)
  # The Debian multiarch folder of the target (x86_64-linux-gnu, ...). CMake
  # reads it off the compiler; a cross toolchain file names it.
  if(NOT CMAKE_LIBRARY_ARCHITECTURE)
    message(FATAL_ERROR
      "The compiler ${CMAKE_CXX_COMPILER} names no Debian multiarch folder (such as "
      "x86_64-linux-gnu): use clang-14 from Debian, or a toolchain file that sets "
      "CMAKE_LIBRARY_ARCHITECTURE.")
  endif()

  # V8 10.2 as Debian's libnode108 + libnode-dev: unpacked with dpkg -x into
  # third_party/libnode for the machine's own build, part of the target's root
  # in a cross build.
  if(CMAKE_CROSSCOMPILING)
    set(_libnode_root ${CMAKE_SYSROOT})
    set(_libnode_setup "tools/sysroot")
  else()
    set(_libnode_root ${TI_THIRD_PARTY}/libnode)
    set(_libnode_setup "tools/setup")
  endif()
  find_path(V8_INCLUDE_DIR v8.h
    PATHS ${_libnode_root}/usr/include/node NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  find_library(V8_LIBRARY NAMES node
    PATHS ${_libnode_root}/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT V8_INCLUDE_DIR OR NOT V8_LIBRARY)
    message(FATAL_ERROR
      "V8 10.2 (Debian's libnode108 and libnode-dev for ${CMAKE_LIBRARY_ARCHITECTURE}) is "
      "missing from ${_libnode_root}: run ${_libnode_setup} first.")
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

  # libuv, the event loop of ti-host as of Node (Debian's libuv1-dev; libnode
  # itself runs on the same libuv1).
  if(CMAKE_CROSSCOMPILING)
    set(_uv_root ${CMAKE_SYSROOT})
  else()
    set(_uv_root "")
  endif()
  find_path(LIBUV_INCLUDE_DIR uv.h PATHS ${_uv_root}/usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  find_library(LIBUV_LIBRARY NAMES uv
    PATHS ${_uv_root}/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT LIBUV_INCLUDE_DIR OR NOT LIBUV_LIBRARY)
    message(FATAL_ERROR
      "libuv (Debian's libuv1-dev for ${CMAKE_LIBRARY_ARCHITECTURE}) is missing: run ${_libnode_setup} first.")
  endif()
  add_library(LibUV::LibUV SHARED IMPORTED GLOBAL)
  set_target_properties(LibUV::LibUV PROPERTIES
    IMPORTED_LOCATION ${LIBUV_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${LIBUV_INCLUDE_DIR})

  # OpenJDK 17: the machine's javac compiles the Java sources; the target's
  # JDK gives the JNI headers and libjvm for the in-process JVM. Only these
  # are used (no AWT: the headless JDK has none).
  find_package(Java 17 COMPONENTS Development QUIET)
  if(NOT Java_JAVAC_EXECUTABLE OR NOT Java_FOUND)
    message(FATAL_ERROR
      "javac of OpenJDK 17 was not found: install openjdk-17-jdk-headless (tools/setup does) "
      "or set JAVA_HOME to a JDK 17.")
  endif()
  if(CMAKE_CROSSCOMPILING)
    set(_jdk_home ${CMAKE_SYSROOT}/usr/lib/jvm/java-17-openjdk-${TI_DEB_ARCH})
  elseif(DEFINED ENV{JAVA_HOME} AND EXISTS "$ENV{JAVA_HOME}/include/jni.h")
    set(_jdk_home $ENV{JAVA_HOME})
  else()
    # The JDK that javac belongs to: <home>/bin/javac behind Debian's
    # alternatives links.
    file(REAL_PATH ${Java_JAVAC_EXECUTABLE} _javac)
    get_filename_component(_jdk_home ${_javac} DIRECTORY)
    get_filename_component(_jdk_home ${_jdk_home} DIRECTORY)
  endif()
  set(TI_JDK_HOME ${_jdk_home} CACHE PATH "JDK whose JNI headers and libjvm the build uses")
  find_path(JNI_INCLUDE_DIR jni.h PATHS ${TI_JDK_HOME}/include
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  find_path(JNI_MD_INCLUDE_DIR jni_md.h PATHS ${TI_JDK_HOME}/include/linux
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  find_library(JVM_LIBRARY NAMES jvm PATHS ${TI_JDK_HOME}/lib/server
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  set(_jdk_missing "")
  foreach(_what JNI_INCLUDE_DIR:include/jni.h JNI_MD_INCLUDE_DIR:include/linux/jni_md.h
                JVM_LIBRARY:lib/server/libjvm.so)
    string(REPLACE ":" ";" _what ${_what})
    list(GET _what 0 _var)
    list(GET _what 1 _file)
    if(NOT ${_var})
      list(APPEND _jdk_missing ${_file})
    endif()
  endforeach()
  if(_jdk_missing)
    list(JOIN _jdk_missing ", " _jdk_missing)
    message(FATAL_ERROR
      "The JDK at ${TI_JDK_HOME} lacks ${_jdk_missing}: install openjdk-17-jdk-headless "
      "(tools/setup does), or set JAVA_HOME (or TI_JDK_HOME) to a JDK 17 that has them.")
  endif()
  set(JNI_INCLUDE_DIRS ${JNI_INCLUDE_DIR} ${JNI_MD_INCLUDE_DIR})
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
  # the V8 headers of the Titanium SDK in use (cmake/Android.cmake).
  set(TI_ANDROID_V8_INCLUDE "" CACHE PATH "V8 headers of the Titanium SDK")
  set(TI_ANDROID_KROLL_LIBS "" CACHE PATH "The Titanium SDK's libkroll-v8.so builds, <abi>/libkroll-v8.so")
  set(TI_ANDROID_KROLL_LIBRARY "" CACHE FILEPATH "libkroll-v8.so of the Titanium SDK, for the ABI being built")
  include(${CMAKE_CURRENT_LIST_DIR}/Android.cmake)
  ti_check_android_inputs(${ANDROID_ABI})
endif()

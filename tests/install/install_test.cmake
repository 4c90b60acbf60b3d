# The install as a module author uses it, in a fresh prefix outside the build
# tree. Called as
#   cmake -DMODE=<tree|missing|gather> -DBUILD_DIR=<build> -DABI=<abi>
#         -DREADELF=<llvm-readelf> -DNM=<llvm-nm> [-DTI_EMULATOR=<emulator>|<arg>...]
#         [-DSIBLING_BUILDS=<build>|...] -P install_test.cmake
#   tree     installs everything, checks the layout, the library's shipped and
#            kept copies and that no installed ELF file names an absolute path,
#            moves the prefix and runs the installed ti-host on the installed
#            example there: it must load only what the moved prefix holds
#   missing  takes one installed piece away at a time: the installed ti-host
#            must stop with exit status 2 and a sentence naming it
#   examples installs everything, moves the prefix and runs every example
#            from its share/examples as examples/README.md tells: the Java
#            modules compiled with javac against its java/ti-runtime.jar, the
#            typed apps compiled by tsc with its share/examples/tsconfig.json
#            (needs -DJAVAC=<javac> -DTSC=<tsc>)
#   gather   installs the module and symbols components of the sibling builds
#            (the native one first) and then of this build into one prefix:
#            one libs/ and one symbols/ tree, each build's files untouched by
#            the next
include(${CMAKE_CURRENT_LIST_DIR}/InstallChecks.cmake)

set(emulator "")
if(TI_EMULATOR)
  string(REPLACE "|" ";" emulator "${TI_EMULATOR}")
endif()
set(library libcom.velmora.ti.datacapture.core.so)
set(failures "")

# Runs the installed ti-host of `prefix` from `prefix`, with `ENV` VAR=value
# entries before it; sets status, out and err.
macro(run_installed prefix)
  cmake_parse_arguments(RUN "" "" "ENV;ARGS" ${ARGN})
  set(env_command "")
  if(RUN_ENV)
    set(env_command ${CMAKE_COMMAND} -E env ${RUN_ENV})
  endif()
  execute_process(COMMAND ${env_command} ${emulator} "${prefix}/bin/ti-host" ${RUN_ARGS}
    WORKING_DIRECTORY "${prefix}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message("--- ti-host ${RUN_ARGS}: exit status ${status}\n--- stdout:\n${out}--- stderr:\n${err}---")
endmacro()

if(MODE STREQUAL "tree")
  make_temp_prefix(install installed)
  install_build("${BUILD_DIR}" "${installed}")
  foreach(file libs/${ABI}/${library} symbols/${ABI}/${library} lib/${library}
               lib/libkroll-v8.so lib/liblog.so java/ti-runtime.jar java/ti-app.jar
               bin/ti-host share/examples/app.js)
    if(NOT EXISTS "${installed}/${file}")
      string(APPEND failures "not installed: ${file}\n")
    endif()
  endforeach()
  check_no_absolute_paths("${installed}")
  abi_machine(${ABI} machine)
  check_abi_copies("${installed}" ${ABI} "${machine}")
  elf_build_id("${installed}/libs/${ABI}/${library}" shipped_id)

  # Moved as a whole: nothing may lead back to where it was installed, nor
  # to the build tree.
  set(moved "${installed}-moved")
  file(RENAME "${installed}" "${moved}")
  run_installed("${moved}" ARGS --version)
  set(expected "library: ${moved}/lib/${library} 6.28.0, build id ${shipped_id}\n")
  string(FIND "${out}" "${expected}" at)
  if(NOT status EQUAL 0 OR at EQUAL -1)
    string(APPEND failures "--version (status ${status}) does not show ${expected}")
  endif()
  run_installed("${moved}" ARGS --jvm-option -Xcheck:jni --jvm-option -Xlog:library=info:stderr
                share/examples/app.js)
  file(REMOVE_RECURSE "${moved}")
  if(NOT status EQUAL 0)
    string(APPEND failures "the installed ti-host exited with ${status}\n")
  endif()
  foreach(pattern "^dataCaptureVersion: 6.28.0\n" "\ncallback emitFeedback: {\"emitted\":\"vibration\",\"count\":1}\n$")
    if(NOT out MATCHES "${pattern}")
      string(APPEND failures "stdout does not match: ${pattern}\n")
    endif()
  endforeach()
  string(FIND "${err}" "Loaded library ${moved}/lib/${library}," at)
  if(at EQUAL -1)
    string(APPEND failures "the JVM did not load the library from ${moved}/lib\n")
  endif()
  string(FIND "${err}" "${BUILD_DIR}" at)
  if(NOT at EQUAL -1)
    string(APPEND failures "the installed ti-host reached into the build tree ${BUILD_DIR}\n")
  endif()

elseif(MODE STREQUAL "examples")
  make_temp_prefix(install-examples installed)
  install_build("${BUILD_DIR}" "${installed}")
  set(moved "${installed}-moved")
  file(RENAME "${installed}" "${moved}")
  set(examples "${moved}/share/examples")
  foreach(file README.md app.js async-app.js view-app.js typed-app.ts typed-async-app.ts frames.ts
               tsconfig.json)
    if(NOT EXISTS "${examples}/${file}")
      string(APPEND failures "not installed: share/examples/${file}\n")
    endif()
  endforeach()
  # Each Java example into a class folder of its own beside the examples.
  set(module_file com/velmora/ti/datacapture/core/VelmoraTitaniumDataCaptureCoreModule.java)
  set(view_file com/velmora/ti/datacapture/core/ui/TitaniumDataCaptureViewProxy.java)
  foreach(row "custom-module|${module_file}" "async-module|${module_file}" "custom-view|${view_file}")
    string(REPLACE "|" ";" row "${row}")
    list(GET row 0 folder)
    list(GET row 1 source)
    execute_process(COMMAND ${JAVAC} --release 17 -cp "${moved}/java/ti-runtime.jar"
                            -d "${moved}/classes/${folder}" "${examples}/${folder}/${source}"
      RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
      string(APPEND failures "javac of share/examples/${folder} failed (${status}):\n${out}${err}\n")
    endif()
  endforeach()
  execute_process(COMMAND ${TSC} -p "${examples}/tsconfig.json" --pretty false
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    string(APPEND failures "tsc -p share/examples/tsconfig.json failed (${status}):\n${out}${err}\n")
  endif()
  # Each row: the classes (or -, none) | the script | what stdout must match.
  set(runs
    "-|share/examples/app.js|^dataCaptureVersion: 6.28.0\n"
    "custom-module|share/examples/app.js|^dataCaptureVersion: custom-1.0\n"
    "async-module|share/examples/async-app.js|^dataCaptureVersion: async-1.0\n.*\nframe 4\n"
    "custom-view|share/examples/view-app.js|^view.width: 200\n"
    "-|share/examples/out/typed-app.js|^dataCaptureVersion: 6.28.0\ncameras: "
    "async-module|share/examples/out/typed-async-app.js|\nframes: 1 2 3\n.*done\n$")
  foreach(row IN LISTS runs)
    string(REPLACE "|" ";" row "${row}")
    list(GET row 0 classes)
    list(GET row 1 script)
    list(GET row 2 pattern)
    set(arguments --quiet --jvm-option -Xcheck:jni)
    if(NOT classes STREQUAL "-")
      list(APPEND arguments --classpath classes/${classes})
    endif()
    run_installed("${moved}" ARGS ${arguments} ${script})
    if(NOT status EQUAL 0 OR NOT out MATCHES "${pattern}")
      string(APPEND failures "${script} with '${classes}' (status ${status}) does not print ${pattern}\n")
    endif()
    string(FIND "${err}${out}" "${BUILD_DIR}" at)
    if(NOT at EQUAL -1)
      string(APPEND failures "${script} reached into the build tree ${BUILD_DIR}\n")
    endif()
  endforeach()
  file(REMOVE_RECURSE "${moved}")

elseif(MODE STREQUAL "missing")
  make_temp_prefix(install-missing installed)
  install_build("${BUILD_DIR}" "${installed}")
  # Each row: installed piece | the sentence that must name it.
  set(pieces
    "lib/${library}|the module library ${library} is missing from ${installed}/lib."
    "java/ti-runtime.jar|the bundled runtime jar ti-runtime.jar is missing from ${installed}/java."
    "java/ti-app.jar|the bundled app jar ti-app.jar is missing from ${installed}/java.")
  foreach(row IN LISTS pieces)
    string(REPLACE "|" ";" row "${row}")
    list(GET row 0 piece)
    list(GET row 1 sentence)
    file(RENAME "${installed}/${piece}" "${installed}/${piece}.away")
    run_installed("${installed}" ARGS share/examples/app.js)
    file(RENAME "${installed}/${piece}.away" "${installed}/${piece}")
    string(FIND "${err}" "ti-host: ${sentence}\nusage: ti-host " at)
    if(NOT status EQUAL 2 OR NOT at EQUAL 0 OR NOT out STREQUAL "")
      string(APPEND failures "without ${piece}: status ${status}, not 2 with \"${sentence}\"\n")
    endif()
  endforeach()
  # The JVM is the machine's, found at run time: one JAVA_HOME names that
  # holds none is named too.
  set(no_jdk "${installed}/no-jdk")
  run_installed("${installed}" ENV "JAVA_HOME=${no_jdk}" ARGS share/examples/app.js)
  set(sentence "JAVA_HOME is ${no_jdk}, which holds no JVM (${no_jdk}/lib/server/libjvm.so is missing).")
  string(FIND "${err}" "ti-host: ${sentence}\nusage: ti-host " at)
  if(NOT status EQUAL 2 OR NOT at EQUAL 0)
    string(APPEND failures "with JAVA_HOME=${no_jdk}: status ${status}, not 2 with \"${sentence}\"\n")
  endif()
  file(REMOVE_RECURSE "${installed}")

elseif(MODE STREQUAL "gather")
  string(REPLACE "|" ";" siblings "${SIBLING_BUILDS}")
  list(GET siblings 0 native)
  if(NOT EXISTS "${native}/cmake_install.cmake")
    message("SKIPPED: the native build ${native} is not there to gather beside this one: "
            "build the default preset first (tools/test does).")
    return()
  endif()
  make_temp_prefix(install-abis gathered)
  set(builds "")
  foreach(build IN LISTS siblings)
    if(EXISTS "${build}/cmake_install.cmake")
      list(APPEND builds "${build}")
    endif()
  endforeach()
  list(APPEND builds "${BUILD_DIR}")
  set(abis "")
  set(kept_hashes "")
  foreach(build IN LISTS builds)
    install_build("${build}" "${gathered}" module)
    install_build("${build}" "${gathered}" symbols)
    # Whatever the builds before this one installed is as it was.
    foreach(entry IN LISTS kept_hashes)
      string(REPLACE "=" ";" entry "${entry}")
      list(GET entry 0 file)
      list(GET entry 1 hash)
      file(SHA256 "${gathered}/${file}" now)
      if(NOT now STREQUAL hash)
        string(APPEND failures "installing ${build} changed ${file}\n")
      endif()
    endforeach()
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${gathered}" "${gathered}/*")
    set(kept_hashes "")
    foreach(file IN LISTS files)
      file(SHA256 "${gathered}/${file}" hash)
      list(APPEND kept_hashes "${file}=${hash}")
    endforeach()
  endforeach()
  file(GLOB abis LIST_DIRECTORIES true RELATIVE "${gathered}/libs" "${gathered}/libs/*")
  list(LENGTH builds build_count)
  list(LENGTH abis abi_count)
  if(NOT abi_count EQUAL build_count)
    string(APPEND failures "${build_count} builds gathered ${abi_count} ABIs: ${abis}\n")
  endif()
  list(FIND abis ${ABI} at)
  if(at EQUAL -1)
    string(APPEND failures "this build's ABI ${ABI} is missing from libs/: ${abis}\n")
  endif()
  foreach(abi IN LISTS abis)
    abi_machine(${abi} machine)
    check_abi_copies("${gathered}" ${abi} "${machine}")
  endforeach()
  # The two components are the libs/ and symbols/ trees and nothing else.
  file(GLOB top LIST_DIRECTORIES true RELATIVE "${gathered}" "${gathered}/*")
  if(NOT top STREQUAL "libs;symbols")
    string(APPEND failures "the module and symbols components installed more than libs/ and symbols/: ${top}\n")
  endif()
  check_no_absolute_paths("${gathered}")
  message("--- gathered: ${abis}, from ${builds}")
  file(REMOVE_RECURSE "${gathered}")

else()
  message(FATAL_ERROR "MODE must be tree, missing or gather, not '${MODE}'")
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()

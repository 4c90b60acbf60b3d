# Checks the module's TypeScript declarations as an app author meets them.
# Called as
#   cmake -DMODE=<mode> -DSOURCE_DIR=<repo> -DWORK_DIR=<scratch folder>
#         -DTSC=<tsc> [-DNODE=<node> -DTYPESCRIPT=<typescript.js>]
#         [-DTI_HOST=<ti-host> -DTI_EMULATOR=<emulator>|<arg>...]
#         [-DBUILD_DIR=<build>] -P check_types.cmake
#   typed_app     the READMEs' commands: examples/typed-app.ts passes
#                 tsc --strict --noEmit with the declarations, and compiles
#                 to CommonJS that requires the module
#   typed_run     examples/tsconfig.json compiles the typed apps (the async
#                 one of two files) to CommonJS, and ti-host runs the output
#   wrong_uses    tests/types/wrong-uses.ts passes with its @ts-expect-error
#                 marks (so each marked line is refused), and without them
#                 gives exactly the marked errors on the marked lines
#   live_members  what the declarations declare on the module object and on a
#                 view is what the live objects in ti-host have, member for
#                 member; and a declaration doctored to miss one member and
#                 add another is caught with both
#   live_values   each member's value, each method's result and the value
#                 each callback is called with, with the demo module
#                 answering in ti-host, is of a type the declarations allow
#   installed     cmake --install --component types puts the declarations,
#                 and nothing else, under types/, and the typed app passes
#                 tsc --strict --noEmit against the installed copy
cmake_policy(VERSION 3.20)
set(declaration_name com.velmora.ti.datacapture.core.d.ts)
set(declaration types/${declaration_name})
set(failures "")

# Runs tsc --strict --noEmit on `files` (relative to SOURCE_DIR, as the
# README's commands are run); sets tsc_status and tsc_out.
function(run_tsc)
  execute_process(COMMAND ${TSC} --strict --noEmit --pretty false ${ARGN}
    WORKING_DIRECTORY "${SOURCE_DIR}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message("--- tsc --strict --noEmit ${ARGN}: exit status ${status}\n${out}${err}---")
  set(tsc_status "${status}" PARENT_SCOPE)
  set(tsc_out "${out}${err}" PARENT_SCOPE)
endfunction()

# Sets `out` to the sorted lines that declarations.js gives in `mode`
# (members, values) for the declaration file `file`.
function(declared mode file out)
  execute_process(COMMAND ${NODE} ${CMAKE_CURRENT_LIST_DIR}/declarations.js ${TYPESCRIPT} ${file} ${mode}
    RESULT_VARIABLE status OUTPUT_VARIABLE lines ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the ${mode} of ${file} could not be read (status ${status}):\n${err}")
  endif()
  string(REGEX REPLACE "\n$" "" lines "${lines}")
  string(REPLACE "\n" ";" lines "${lines}")
  list(SORT lines)
  message("--- declared ${mode}:\n${lines}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# Runs `script` (in this folder) in ti-host, through the emulator in a cross
# build, and sets `out` to the sorted lines it printed.
function(run_live script out)
  set(emulator "")
  if(TI_EMULATOR)
    string(REPLACE "|" ";" emulator "${TI_EMULATOR}")
  endif()
  execute_process(
    COMMAND ${emulator} ${TI_HOST} --jvm-option -Xcheck:jni --quiet ${CMAKE_CURRENT_LIST_DIR}/${script}
    RESULT_VARIABLE status OUTPUT_VARIABLE lines ERROR_VARIABLE err)
  message("--- ti-host ${script}: exit status ${status}\n--- stdout:\n${lines}--- stderr:\n${err}---")
  if(NOT status EQUAL 0 OR lines STREQUAL "")
    message(FATAL_ERROR "ti-host ${script} printed nothing or failed (exit status ${status})")
  endif()
  string(REGEX REPLACE "\n$" "" lines "${lines}")
  string(REPLACE "\n" ";" lines "${lines}")
  list(SORT lines)
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# Live members that are deliberately not declared, each with why: every
# prototype's own `constructor` (TypeScript gives every object one through
# Object), and the bootstrap's guard against defining its properties twice,
# which no app has a use for.
set(undeclared_on_purpose
  "module method constructor"
  "view method constructor"
  "module property __propertiesDefined__")

# Sets `report` to what differs between the `declared` and the `live` lists,
# one line each; empty when they agree.
function(compare_members declared live report)
  set(text "")
  foreach(member IN LISTS declared)
    if(NOT member IN_LIST live)
      string(APPEND text "declared but absent from the live object: ${member}\n")
    endif()
  endforeach()
  foreach(member IN LISTS live)
    if(NOT member IN_LIST declared AND NOT member IN_LIST undeclared_on_purpose)
      string(APPEND text "present on the live object but not declared: ${member}\n")
    endif()
  endforeach()
  set(${report} "${text}" PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "typed_app")
  run_tsc(${declaration} examples/typed-app.ts)
  if(NOT tsc_status EQUAL 0 OR NOT tsc_out STREQUAL "")
    string(APPEND failures "examples/typed-app.ts does not pass tsc --strict --noEmit (status ${tsc_status})\n")
  endif()
  # examples/README.md's compile, into the scratch folder: the CommonJS that
  # Titanium runs, with the module's require.
  set(out_dir ${WORK_DIR}/typed-app)
  file(REMOVE_RECURSE ${out_dir})
  execute_process(COMMAND ${TSC} --strict --module commonjs --outDir ${out_dir}
                          ${declaration} examples/typed-app.ts
    WORKING_DIRECTORY "${SOURCE_DIR}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message("--- tsc --module commonjs: exit status ${status}\n${out}${err}---")
  set(compiled "")
  if(EXISTS ${out_dir}/typed-app.js)
    file(READ ${out_dir}/typed-app.js compiled)
  endif()
  string(FIND "${compiled}" "require(\"com.velmora.ti.datacapture.core\")" at)
  if(NOT status EQUAL 0 OR at EQUAL -1)
    string(APPEND failures "tsc --module commonjs (status ${status}) did not write typed-app.js with the module's require\n")
  endif()

elseif(MODE STREQUAL "typed_run")
  # examples/tsconfig.json compiles the typed apps, the async one of two
  # files among them, to CommonJS; ti-host runs what tsc wrote as it is.
  set(out_dir ${WORK_DIR}/typed-examples)
  file(REMOVE_RECURSE ${out_dir})
  execute_process(COMMAND ${TSC} -p examples/tsconfig.json --pretty false --outDir ${out_dir}
    WORKING_DIRECTORY "${SOURCE_DIR}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message("--- tsc -p examples/tsconfig.json: exit status ${status}\n${out}${err}---")
  if(NOT status EQUAL 0 OR NOT EXISTS ${out_dir}/typed-async-app.js OR NOT EXISTS ${out_dir}/frames.js)
    string(APPEND failures "tsc -p examples/tsconfig.json (status ${status}) did not compile the typed examples\n")
  else()
    set(emulator "")
    if(TI_EMULATOR)
      string(REPLACE "|" ";" emulator "${TI_EMULATOR}")
    endif()
    # Each row: the compiled app | its ti-host options | what it must print.
    set(runs
      "typed-app.js||^dataCaptureVersion: 6.28.0\ncameras: worldFacing, userFacing\n.*\nzoom: 2.5\nrefused: Invalid value, expected type Number.\n.*answered: {\"created\":true}\n"
      "typed-async-app.js|--classpath|^dataCaptureVersion: async-1.0\narguments: one two\ncamera state now: starting\ncamera state later: on \\(ready\\)\nview point: 20, 41\nframes: 1 2 3\nzoom: Couldn't find proxy method 'selectZoomLevel'[^\n]*\ndone\n$")
    foreach(row IN LISTS runs)
      string(REPLACE "|" ";" row "${row}")
      list(GET row 0 app)
      list(GET row 1 option)
      list(GET row 2 pattern)
      set(arguments --jvm-option -Xcheck:jni --quiet)
      if(option)
        list(APPEND arguments ${option} ${ASYNC_MODULE})
      endif()
      execute_process(COMMAND ${emulator} ${TI_HOST} ${arguments} ${out_dir}/${app} one two
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
      message("--- ti-host ${app}: exit status ${status}\n--- stdout:\n${out}--- stderr:\n${err}---")
      # Under qemu with other pages than the machine's, HotSpot says while
      # it starts that it cannot find the first thread's stack: a line of
      # the emulator's making (as run_case.cmake leaves it out too).
      if(TI_EMULATOR)
        string(REGEX REPLACE "OpenJDK [^\n]*VM warning: Can't detect primordial thread stack location - find_vma failed\n" "" err "${err}")
      endif()
      if(NOT status EQUAL 0 OR NOT out MATCHES "${pattern}" OR NOT err STREQUAL "")
        string(APPEND failures "ti-host ${app} (status ${status}) did not print ${pattern} alone\n")
      endif()
    endforeach()
  endif()

elseif(MODE STREQUAL "wrong_uses")
  set(wrong_uses ${CMAKE_CURRENT_LIST_DIR}/wrong-uses.ts)
  run_tsc(${declaration} ${wrong_uses})
  if(NOT tsc_status EQUAL 0)
    string(APPEND failures "with its marks, wrong-uses.ts does not pass: a wrong use is accepted, or refused for an unmarked line\n")
  endif()

  # The marks, as "line <n>: <code>" of the line after each; and the file with
  # the marks made plain comments, line for line.
  # (Read line by line with the characters that CMake's lists treat
  # specially, ';' and brackets, stood in for.)
  file(READ ${wrong_uses} text)
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "[" "<open>" text "${text}")
  string(REPLACE "]" "<close>" text "${text}")
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(expected "")
  set(unmarked "")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "^// @ts-expect-error (TS[0-9]+) ")
      math(EXPR next "${number} + 1")
      list(APPEND expected "line ${next}: ${CMAKE_MATCH_1}")
      string(REPLACE "@ts-expect-error" "expected:" line "${line}")
    endif()
    string(APPEND unmarked "${line}\n")
  endforeach()
  string(REPLACE "<semicolon>" ";" unmarked "${unmarked}")
  string(REPLACE "<open>" "[" unmarked "${unmarked}")
  string(REPLACE "<close>" "]" unmarked "${unmarked}")
  list(LENGTH expected mark_count)
  if(mark_count EQUAL 0)
    message(FATAL_ERROR "wrong-uses.ts has no marked wrong use")
  endif()
  file(WRITE ${WORK_DIR}/wrong-uses-unmarked.ts "${unmarked}")
  run_tsc(${declaration} ${WORK_DIR}/wrong-uses-unmarked.ts)
  string(REGEX MATCHALL "wrong-uses-unmarked\\.ts\\([0-9]+,[0-9]+\\): error TS[0-9]+" errors "${tsc_out}")
  set(found "")
  foreach(error IN LISTS errors)
    string(REGEX REPLACE ".*\\(([0-9]+),[0-9]+\\): error (TS[0-9]+)" "line \\1: \\2" error "${error}")
    list(APPEND found "${error}")
  endforeach()
  if(tsc_status EQUAL 0)
    string(APPEND failures "without its marks, wrong-uses.ts passes tsc\n")
  endif()
  # The refusal examples/README.md quotes.
  string(FIND "${tsc_out}" "error TS2345: Argument of type '{ x: number; y: number; }' is not assignable to parameter of type 'string'." at)
  if(at EQUAL -1)
    string(APPEND failures "tsc did not refuse the object for a JSON text as examples/README.md quotes it\n")
  endif()
  foreach(error IN LISTS expected)
    if(NOT error IN_LIST found)
      string(APPEND failures "${error} was marked, but tsc gave no such error there\n")
    endif()
  endforeach()
  foreach(error IN LISTS found)
    if(NOT error IN_LIST expected)
      string(APPEND failures "${error} came from tsc but was not marked\n")
    endif()
  endforeach()
  if(NOT tsc_out MATCHES "error" OR NOT failures STREQUAL "")
    message("--- expected: ${expected}\n--- found: ${found}")
  endif()

elseif(MODE STREQUAL "live_members")
  run_live(live-members.js live)
  foreach(member IN LISTS undeclared_on_purpose)
    if(NOT member IN_LIST live)
      string(APPEND failures "left out on purpose but not on the live object (drop it from the list): ${member}\n")
    endif()
  endforeach()

  declared(members ${SOURCE_DIR}/${declaration} declared)
  compare_members("${declared}" "${live}" report)
  string(APPEND failures "${report}")

  # The comparison itself: a declaration that lacks selectZoomLevel and
  # declares a method the module does not have is caught with both.
  file(READ ${SOURCE_DIR}/${declaration} text)
  string(REGEX REPLACE "\n[^\n]*selectZoomLevel\\(level: number\\): number;" "" doctored "${text}")
  string(REPLACE "defaults(): string | null;" "defaults(): string | null;\n      startScanning(): void;"
         doctored "${doctored}")
  if(doctored STREQUAL text)
    message(FATAL_ERROR "the declaration could not be doctored for the comparison's own check")
  endif()
  file(WRITE ${WORK_DIR}/doctored.d.ts "${doctored}")
  declared(members ${WORK_DIR}/doctored.d.ts doctored_members)
  compare_members("${doctored_members}" "${live}" doctored_report)
  set(expected_report
    "declared but absent from the live object: module method startScanning\n"
    "present on the live object but not declared: module method selectZoomLevel\n")
  string(CONCAT expected_report ${expected_report})
  if(NOT doctored_report STREQUAL expected_report)
    string(APPEND failures "the doctored declaration was reported as:\n${doctored_report}not as:\n${expected_report}")
  endif()

elseif(MODE STREQUAL "live_values")
  run_live(live-values.js live)
  declared(values ${SOURCE_DIR}/${declaration} declared)
  # Lines "<member> <slot> <typeof>" live, "<member> <slot> <typeof>|..." declared.
  set(declared_slots "")
  foreach(line IN LISTS declared)
    string(REGEX MATCH "^([^ ]+ [^ ]+) (.*)$" matched "${line}")
    set(slot "${CMAKE_MATCH_1}")
    set(types "${CMAKE_MATCH_2}")
    string(REPLACE "|" ";" allowed "${types}")
    list(APPEND declared_slots "${slot}")
    set(seen FALSE)
    foreach(live_line IN LISTS live)
      if(live_line MATCHES "^${slot} (.*)$")
        set(seen TRUE)
        if(NOT CMAKE_MATCH_1 IN_LIST allowed)
          string(APPEND failures "${slot}: live ${CMAKE_MATCH_1}, declared ${types}\n")
        endif()
      endif()
    endforeach()
    if(NOT seen)
      string(APPEND failures "${slot}: declared, but the live run gave none\n")
    endif()
  endforeach()
  foreach(live_line IN LISTS live)
    string(REGEX MATCH "^[^ ]+ [^ ]+" slot "${live_line}")
    if(NOT slot IN_LIST declared_slots)
      string(APPEND failures "${slot}: given live (${live_line}) but not declared\n")
    endif()
  endforeach()

elseif(MODE STREQUAL "installed")
  set(prefix ${WORK_DIR}/installed)
  file(REMOVE_RECURSE ${prefix})
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --component types
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message("--- cmake --install --component types: exit status ${status}\n${out}${err}---")
  file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${prefix} ${prefix}/*)
  if(NOT status EQUAL 0 OR NOT installed STREQUAL "${declaration}")
    string(APPEND failures "the types component installed '${installed}' (status ${status}), not ${declaration} alone\n")
  else()
    file(SHA256 ${prefix}/${declaration} installed_hash)
    file(SHA256 ${SOURCE_DIR}/${declaration} source_hash)
    if(NOT installed_hash STREQUAL source_hash)
      string(APPEND failures "the installed ${declaration} differs from the source's\n")
    endif()
    run_tsc(${prefix}/${declaration} examples/typed-app.ts)
    if(NOT tsc_status EQUAL 0)
      string(APPEND failures "examples/typed-app.ts does not pass tsc with the installed declarations\n")
    endif()
  endif()
  file(REMOVE_RECURSE ${prefix})

else()
  message(FATAL_ERROR "MODE must be typed_app, typed_run, wrong_uses, live_members, live_values or installed, not '${MODE}'")
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()

# ti-host --test: each reporter's output beside Node's for the same test file
# (test-runner/*.out: Node 20's, with durations, stack frames and paths as
# wildcards; Node's own output is checked against them in the same test),
# the exit statuses, files that crash or end the process, tests that leave
# work behind, name patterns and timeouts, and the examples' module tests.
# Included by CMakeLists.txt, whose tihost_case and variables it uses.
set(_runner_dir ${CMAKE_CURRENT_SOURCE_DIR}/test-runner)
# The files' own ti-hosts are started through the emulator too.
string(REPLACE ";" " " _runner_emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
set(_runner_env)
if(_runner_emulator)
  set(_runner_env TI_HOST_EMULATOR=${_runner_emulator})
endif()

# tihost_test_report(<name> <file> <reporter> <exit status> [<option>...])
function(tihost_test_report name file reporter status)
  set(out ${_runner_dir}/${name}.${reporter}.out)
  add_test(NAME tihost.test_report_${name}_${reporter}
    COMMAND ${TI_NODE_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/compare_test_report.js
            $<TARGET_FILE:ti-host> ${_runner_dir} ${file} ${reporter} ${status} ${out} --node
            -- ${ARGN})
  set_tests_properties(tihost.test_report_${name}_${reporter} PROPERTIES
    LABELS tihost
    FAIL_REGULAR_EXPRESSION "${_jni_fail_patterns}"
    TIMEOUT ${_timeout}
    ENVIRONMENT "${_sanitizer_environment};${_runner_env}")
endfunction()

if(TI_NODE_EXECUTABLE)
  foreach(reporter tap spec junit)
    tihost_test_report(report report.test.js ${reporter} 1)
  endforeach()
  tihost_test_report(pass pass.test.js tap 0)
  tihost_test_report(leak leak.test.js tap 1)
  tihost_test_report(leak leak.test.js spec 1)
  tihost_test_report(timeout timeout.test.js tap 1)
  tihost_test_report(names names.test.js spec 0 --test-name-pattern=scan)
  tihost_test_report(only only.test.js tap 0 --test-only)
  tihost_test_report(no-tests no-tests.test.js tap 0)
  tihost_test_report(hooks hooks.test.js tap 0)
endif()

# A test file run alone, as `node file.test.js`: it reports itself in TAP
# and fails the run when a test failed.
tihost_case(test_file_alone EXIT 1
  ARGS ${_jni} ${_runner_dir}/report.test.js
  STDOUT "^TAP version 13
# Subtest: adds
ok 1 - adds
" "not ok 4 - compares deeply
" "
1..9
# tests 13
# suites 2
# pass 6
# fail 5
"
  STDERR "Error: node:test: a test of this file failed
")

# A file that throws while it loads fails alone, as a test named by the
# file with its exit status; the next file still runs and passes.
tihost_case(test_crashing_file EXIT 1
  ARGS ${_jni} --test --test-reporter=tap ${_runner_dir}/crash.test.js ${_runner_dir}/pass.test.js
  ENV ${_runner_env}
  STDOUT "# ti-host: uncaught exception at [^\n]*/crash.test.js:3:\n# throw new Error\\('the file cannot load'\\);\n# \\^\n# Error: the file cannot load\n"
         "not ok 1 - [^\n]*/crash.test.js\n  ---\n  duration_ms: [0-9.]+\n  location: '[^\n]*/crash.test.js:1:1'\n  failureType: 'testCodeFailure'\n  exitCode: 1\n  signal: ~\n  error: 'test failed'\n"
         "# Subtest: passes\nok 1 - passes\n"
         "\n# tests 3\n# suites 0\n# pass 2\n# fail 1\n")
# The module's Java ends the process in a test: the tests before it are
# reported, the running one is cancelled, the file fails with Java's status.
tihost_case(test_system_exit EXIT 1
  ARGS ${_jni} --quiet --classpath ${tihost_hostile_module_DIR} --test --test-reporter=tap ${_runner_dir}/exit.test.js
  ENV ${_runner_env}
  STDOUT "ok 1 - passes first\n"
         "not ok 2 - ends the process\n  ---\n  duration_ms: [0-9.]+\n  location: '[^\n]*/exit.test.js:7:1'\n  failureType: 'cancelledByParent'\n"
         "not ok 1 - [^\n]*/exit.test.js\n[^\n]*\n[^\n]*\n[^\n]*\n  failureType: 'testCodeFailure'\n  exitCode: 3\n"
         "# pass 1\n# fail 1\n# cancelled 1\n")
# A Java call left queued by a test that has ended: its callback throws
# after the test, and the file fails with the report of it.
tihost_case(test_leaves_java_call EXIT 1
  ARGS ${_jni} --quiet --classpath ${_async_example_dir} --test --test-reporter=spec ${_runner_dir}/java-leak.test.js
  ENV ${_runner_env}
  STDOUT "✔ leaves a frame coming \\([0-9.]+ms\\)\n"
         "ti-host: uncaught exception in a callback at [^\n]*/java-leak.test.js:7:\n    throw new Error\\('a frame after the test'\\);\n +\\^\nError: a frame after the test\n"
         "✖ [^\n]*/java-leak.test.js \\([0-9.]+ms\\)\n  'test failed'\n")
# A test that leaves an interval behind: the file is ended by --timeout and
# fails with its status and what kept it alive; the test itself passed.
tihost_case(test_leaves_interval EXIT 1
  ARGS ${_jni} --timeout 1 --test --test-reporter=tap ${_runner_dir}/interval.test.js
  ENV ${_runner_env}
  STDOUT "ok 1 - starts polling
"
         "# ti-host: the run was still alive after --timeout 1 s. what kept it alive:
#   timer [0-9]+: setInterval\\(poll, 1000 ms\\)"
         "not ok 1 - [^
]*/interval.test.js
[^
]*
[^
]*
[^
]*
  failureType: 'testCodeFailure'
  exitCode: 124
"
         "# pass 1
# fail 1
")
# Under an emulator without binfmt_misc and without TI_HOST_EMULATOR, the
# files' processes cannot start, and the report says what to set.
if(_runner_emulator)
  tihost_case(test_no_emulator_given EXIT 1
    ARGS --test --test-reporter=tap ${_runner_dir}/pass.test.js
    STDOUT "# ti-host: cannot start the test file's process: Exec format error \\(under an emulator, set TI_HOST_EMULATOR to its command line\\)
"
           "  exitCode: 2
")
endif()
# --test-timeout bounds every test that sets no timeout of its own.
tihost_case(test_timeout_option EXIT 1
  ARGS ${_jni} --test --test-reporter=tap --test-timeout=20 ${_runner_dir}/slow.test.js
  ENV ${_runner_env}
  STDOUT "not ok 1 - waits too long\n  ---\n  duration_ms: [0-9.]+\n  location: '[^\n]*/slow.test.js:4:1'\n  failureType: 'testTimeoutFailure'\n  error: 'test timed out after 20ms'\n"
         "ok 2 - sets its own timeout\n"
         "# pass 1\n# fail 0\n# cancelled 1\n")
# Exit statuses: a path that is not there; no test file at all (a pass, as
# in Node).
tihost_case(test_missing_path EXIT 1
  ARGS --test ${_runner_dir}/not-there.test.js
  STDERR "^ti-host: Could not find '[^\n]*/not-there.test.js'\\.\n$")
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/no-tests)
tihost_case(test_no_files EXIT 0
  ARGS --test --test-reporter=tap ${CMAKE_CURRENT_BINARY_DIR}/no-tests
  STDOUT "^TAP version 13\n1..0\n# tests 0\n")
tihost_case(test_unknown_reporter EXIT 2
  ARGS --test --test-reporter=dot
  STDERR "^ti-host: option '--test-reporter' knows spec, tap and junit, not 'dot'\\.\n${_usage}")

# The examples: a module's own tests, run against its Java half; every one
# passes. Found as `ti-host --test` finds test files in a folder.
tihost_case(test_example_module_tests EXIT 0
  ARGS ${_jni} --quiet --classpath ${_async_example_dir} --test --test-reporter=tap ${PROJECT_SOURCE_DIR}/examples/module-tests
  ENV ${_runner_env}
  STDOUT "ok 1 - the module is the asynchronous example\n"
         "    ok 1 - hands the frames over in the order Java sent them\n"
         "1..3\n# tests 5\n# suites 1\n# pass 5\n# fail 0\n")
# Its failing file: the assertion's diff, the stack into the test file, and
# a Java exception with its Java stack.
tihost_case(test_example_failing EXIT 1
  ARGS ${_jni} --quiet --classpath ${_async_example_dir} --test --test-reporter=spec ${PROJECT_SOURCE_DIR}/examples/module-tests/failing/wrong-version.js
  ENV ${_runner_env}
  STDOUT "✖ expects another version \\([0-9.]+ms\\)\n  AssertionError \\[ERR_ASSERTION\\]: Expected values to be strictly equal:\n  \\+ actual - expected\n  \n  \\+ 'async-1.0'\n  - 'async-2.0'\n           \\^\n      at [^\n]*/wrong-version.js:12:10\\)\n"
         "✖ hands Java a frame count it cannot read \\([0-9.]+ms\\)\n  Error: java.lang.NumberFormatException: For input string: \"\"\n      at [^\n]*/wrong-version.js:16:8\\)\n"
         "  Java stack trace:\n  java.lang.NumberFormatException: For input string: \"\"\n  \tat java.base/java.lang.NumberFormatException[^\n]*\n"
         "  \tat com.velmora.ti.datacapture.core.VelmoraTitaniumDataCaptureCoreModule.emitFeedback\\(VelmoraTitaniumDataCaptureCoreModule.java:[0-9]+\\)\n"
         "ℹ tests 3\nℹ suites 0\nℹ pass 1\nℹ fail 2\n")
# JUnit for a CI system, written where --test-reporter-destination says.
set(_junit_file ${CMAKE_CURRENT_BINARY_DIR}/example-junit.xml)
add_test(NAME tihost.test_example_junit
  COMMAND ${CMAKE_COMMAND} -DTI_HOST=$<TARGET_FILE:ti-host> "-DTI_EMULATOR=${_emulator}"
          -DCLASSPATH=${_async_example_dir} -DFILE=${PROJECT_SOURCE_DIR}/examples/module-tests/failing/wrong-version.js
          -DREPORT=${_junit_file}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/junit_report.cmake)
set_tests_properties(tihost.test_example_junit PROPERTIES
  LABELS tihost FAIL_REGULAR_EXPRESSION "${_jni_fail_patterns}" TIMEOUT ${_timeout}
  ENVIRONMENT "${_sanitizer_environment};${_runner_env}")

# node:assert's messages for a table of failing calls: ti-host's output is
# assertions.out, and so is Node's.
tihost_case(test_assert_messages EXIT 0
  ARGS ${_jni} ${_runner_dir}/assertions.js
  STDOUT_FILE ${_runner_dir}/assertions.out)
if(TI_NODE_EXECUTABLE)
  add_test(NAME tihost.test_assert_messages_node
    COMMAND ${TI_NODE_EXECUTABLE} ${_runner_dir}/assertions.js --check ${_runner_dir}/assertions.out)
  set_tests_properties(tihost.test_assert_messages_node PROPERTIES LABELS tihost)
endif()

# Runs the leak probe's test executable on one case and checks how it ends.
#   cmake -DPROBE=<leak_probe_tests> -DPROBE_FILTER=<gtest filter>
#         -DPROBE_EXIT=<status> [-DPROBE_OUTPUT=<regex>|<regex>...]
#         [-DPROBE_NOT_OUTPUT=<regex>] [-DTI_EMULATOR=<emulator>|<argument>...]
#         -P run_probe.cmake
# Each PROBE_OUTPUT expression must match stdout and stderr together,
# PROBE_NOT_OUTPUT must not.
set(emulator "")
if(TI_EMULATOR)
  string(REPLACE "|" ";" emulator "${TI_EMULATOR}")
endif()
execute_process(
  COMMAND ${emulator} ${PROBE} --gtest_filter=${PROBE_FILTER}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
message("--- exit status: ${status}\n--- stdout:\n${out}--- stderr:\n${err}---")

set(failures "")
if(NOT "${status}" STREQUAL "${PROBE_EXIT}")
  string(APPEND failures "exit status ${status}, expected ${PROBE_EXIT}\n")
endif()
string(REPLACE "|" ";" expected "${PROBE_OUTPUT}")
foreach(pattern IN LISTS expected)
  if(NOT "${out}${err}" MATCHES "${pattern}")
    string(APPEND failures "the output does not match: ${pattern}\n")
  endif()
endforeach()
if(PROBE_NOT_OUTPUT AND "${out}${err}" MATCHES "${PROBE_NOT_OUTPUT}")
  string(APPEND failures "the output matches what it must not: ${PROBE_NOT_OUTPUT}\n")
endif()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()

# Runs one of the detector's cases (agent_cases, or the leak probe's test
# executable on one test) and checks how it ends.
#   cmake -DCOMMAND=<command>|<argument>... -DEXPECT_EXIT=<status>
#         [-DEXPECT_OUTPUT=<regex>|<regex>...] [-DEXPECT_NOT_OUTPUT=<regex>]
#         -P run_and_check.cmake
# Each EXPECT_OUTPUT expression must match stderr and stdout together (in
# that order), EXPECT_NOT_OUTPUT must not.
string(REPLACE "|" ";" command "${COMMAND}")
execute_process(
  COMMAND ${command}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
message("--- exit status: ${status}\n--- stdout:\n${out}--- stderr:\n${err}---")

set(failures "")
if(NOT "${status}" STREQUAL "${EXPECT_EXIT}")
  string(APPEND failures "exit status ${status}, expected ${EXPECT_EXIT}\n")
endif()
string(REPLACE "|" ";" expected "${EXPECT_OUTPUT}")
foreach(pattern IN LISTS expected)
  if(NOT "${err}${out}" MATCHES "${pattern}")
    string(APPEND failures "the output does not match: ${pattern}\n")
  endif()
endforeach()
if(EXPECT_NOT_OUTPUT AND "${err}${out}" MATCHES "${EXPECT_NOT_OUTPUT}")
  string(APPEND failures "the output matches what it must not: ${EXPECT_NOT_OUTPUT}\n")
endif()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()

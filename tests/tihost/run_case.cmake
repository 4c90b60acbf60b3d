# Runs one ti-host case and checks what a user sees: the exit status and the
# lines on stdout and stderr. Called as
#   cmake -DTI_HOST=<ti-host> -DCASE_FILE=<case>.cmake -P run_case.cmake
# where the case file sets CASE_ARGS, CASE_EXIT and the regular expressions
# CASE_STDOUT and CASE_STDERR (each must match) and CASE_NOT_STDERR (none may),
# and CASE_WRAP, a command that runs ti-host, or nothing; CASE_STDOUT_FILE, if
# set, names a file that stdout must equal.
# In a cross build -DTI_EMULATOR=<emulator>|<argument>... runs ti-host through
# the emulator.
include(${CASE_FILE})

set(emulator "")
if(TI_EMULATOR)
  string(REPLACE "|" ";" emulator "${TI_EMULATOR}")
endif()

execute_process(
  COMMAND ${CASE_WRAP} ${emulator} ${TI_HOST} ${CASE_ARGS}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)

# Under qemu with other pages than the machine's, HotSpot cannot find the
# first thread's stack in qemu's memory map and says so while it starts: a
# whole line of the emulator's making, left out of what the case checks.
if(TI_EMULATOR)
  string(REGEX REPLACE "OpenJDK [^\n]*VM warning: Can't detect primordial thread stack location - find_vma failed\n" "" err "${err}")
endif()

# Shown in the test log, where FAIL_REGULAR_EXPRESSION also reads it.
message("--- exit status: ${status}\n--- stdout:\n${out}--- stderr:\n${err}---")

set(failures "")
if(NOT "${status}" STREQUAL "${CASE_EXIT}")
  string(APPEND failures "exit status ${status}, expected ${CASE_EXIT}\n")
endif()
if(CASE_STDOUT_FILE)
  file(READ "${CASE_STDOUT_FILE}" expected)
  if(NOT out STREQUAL expected)
    string(APPEND failures "stdout is not the content of ${CASE_STDOUT_FILE}\n")
  endif()
endif()
foreach(pattern IN LISTS CASE_STDOUT)
  if(NOT out MATCHES "${pattern}")
    string(APPEND failures "stdout does not match: ${pattern}\n")
  endif()
endforeach()
foreach(pattern IN LISTS CASE_STDERR)
  if(NOT err MATCHES "${pattern}")
    string(APPEND failures "stderr does not match: ${pattern}\n")
  endif()
endforeach()
foreach(pattern IN LISTS CASE_NOT_STDERR)
  if(err MATCHES "${pattern}")
    string(APPEND failures "stderr matches what it must not: ${pattern}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()

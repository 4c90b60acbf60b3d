# ti-host --test --test-reporter=junit --test-reporter-destination=REPORT on
# FILE: exit 1, nothing of the report on stdout, and the report a JUnit
# file with each test, the failures' messages and the Java stack.
set(emulator "")
if(TI_EMULATOR)
  string(REPLACE "|" ";" emulator "${TI_EMULATOR}")
endif()
file(REMOVE ${REPORT})
execute_process(
  COMMAND ${emulator} ${TI_HOST} --jvm-option -Xcheck:jni --quiet --classpath ${CLASSPATH} --test
          --test-reporter=junit --test-reporter-destination=${REPORT} ${FILE}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(READ ${REPORT} report)
message("--- exit status: ${status}\n--- stdout:\n${out}--- stderr:\n${err}--- report:\n${report}---")
set(failures "")
if(NOT status EQUAL 1)
  string(APPEND failures "exit status ${status}, expected 1\n")
endif()
if(NOT out STREQUAL "")
  string(APPEND failures "the report went to stdout too\n")
endif()
foreach(pattern
    "^<\\?xml version=\"1.0\" encoding=\"utf-8\"\\?>\n<testsuites>\n"
    "\t<testcase name=\"passes\" time=\"[0-9.]+\" classname=\"test\"/>\n"
    "\t<testcase name=\"expects another version\" time=\"[0-9.]+\" classname=\"test\" failure=\"Expected values to be strictly equal:\\+ actual - expected\\+ 'async-1.0'- 'async-2.0'         \\^\">\n\t\t<failure type=\"testCodeFailure\" message=\"[^\"]*\">\n"
    "failure=\"java.lang.NumberFormatException: For input string: &amp;quot;&amp;quot;\">\n"
    "  Java stack trace:\n  java.lang.NumberFormatException[^\n]*\n  \tat java.base/[^\n]*\n"
    "\t<!-- tests 3 -->\n\t<!-- suites 0 -->\n\t<!-- pass 1 -->\n\t<!-- fail 2 -->\n"
    "</testsuites>\n$")
  if(NOT report MATCHES "${pattern}")
    string(APPEND failures "the report does not match: ${pattern}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()

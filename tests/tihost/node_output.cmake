# Writes what Node prints on stdout for a script, the expected output of a
# ti-host case that runs the same script.
#   cmake -DNODE=<node> -DSCRIPT=<script.js> -DOUT=<file> -P node_output.cmake
execute_process(COMMAND ${NODE} ${SCRIPT} OUTPUT_FILE ${OUT}.part RESULT_VARIABLE status
  ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  file(REMOVE ${OUT}.part)
  message(FATAL_ERROR "node ${SCRIPT} failed (status ${status}):\n${err}")
endif()
file(RENAME ${OUT}.part ${OUT})

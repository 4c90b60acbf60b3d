# ti-host cases for faults found by hostile use, and for slips that the
# cases above would let through. Included at the end of CMakeLists.txt, whose
# helpers (tihost_case, tihost_user_module) and variables it uses.

# Class path names that exist but that the JVM cannot take (not text in the
# locale's character set, a jar with ':' in its name) are refused with the
# reason; the same names where the JVM can take them bring the module.
add_test(NAME tihost.classpath_names
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/classpath_names.sh ${_custom_dir}
          ${_jar_folder}/custom-module.jar ${_app}
          ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:ti-host> ${_jni})
set_tests_properties(tihost.classpath_names PROPERTIES
  PASS_REGULAR_EXPRESSION "passed: all"
  FAIL_REGULAR_EXPRESSION "FAILED:;${_jni_fail_patterns}"
  TIMEOUT ${_timeout}
  REQUIRED_FILES "${_tihost_required};${_jar_folder}/custom-module.jar;${_custom_class}"
  ENVIRONMENT "${_sanitizer_environment}")

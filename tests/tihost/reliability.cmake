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

# --check names a wrong getter of dataCaptureVersion as it names a wrong
# method: one module class per way of getting it wrong, made from one
# template (declaration|value returned), each with the line --check gives
# for it (exit status 1).
set(_getter_needs ". it needs: public String getDataCaptureVersion\\(\\)")
set(_wrong_getters
  "static|public static String getDataCaptureVersion()|\"static\"|static, but the library calls it on the module object${_getter_needs}"
  "int|public int getDataCaptureVersion()|6|declared as public int getDataCaptureVersion\\(\\)${_getter_needs}"
  "static_int|public static int getDataCaptureVersion()|6|declared as public static int getDataCaptureVersion\\(\\)${_getter_needs}"
  "with_argument|public String getDataCaptureVersion(String which)|which|declared as public String getDataCaptureVersion\\(String\\)${_getter_needs}")
set(_module_file com/velmora/ti/datacapture/core/VelmoraTitaniumDataCaptureCoreModule)
foreach(_row IN LISTS _wrong_getters)
  string(REPLACE "|" ";" _row "${_row}")
  list(GET _row 0 _variant)
  list(GET _row 1 GETTER)
  list(GET _row 2 VALUE)
  list(GET _row 3 _line)
  set(_source ${CMAKE_CURRENT_BINARY_DIR}/wrong-getter-sources/${_variant})
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/java-wrong-getter/VelmoraTitaniumDataCaptureCoreModule.java.in
    ${_source}/${_module_file}.java @ONLY)
  tihost_user_module(tihost_wrong_getter_${_variant} ${_source})
  list(APPEND _tihost_module_classes ${tihost_wrong_getter_${_variant}_DIR}/${_module_file}.class)
  tihost_case(check_getter_${_variant} EXIT 1
    ARGS ${_jni} --check --classpath ${tihost_wrong_getter_${_variant}_DIR}
    STDOUT "^$"
    STDERR "^ti-host: the Java class com.velmora.ti.datacapture.core.VelmoraTitaniumDataCaptureCoreModule lacks what the module's library looks up in it:\n  getDataCaptureVersion: ${_line}\n$")
endforeach()

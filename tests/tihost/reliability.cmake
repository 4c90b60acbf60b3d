# ti-host cases for faults found by hostile use, and for slips that the
# cases above would let through. Included at the end of CMakeLists.txt, whose
# helpers (tihost_case, tihost_user_module) and variables it uses.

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
# tihost_template_module(<variant> <declaration> <value>): the template built
# with that getter; sets _template_dir to its class folder.
function(tihost_template_module variant declaration value)
  set(GETTER "${declaration}")
  set(VALUE "${value}")
  set(source ${CMAKE_CURRENT_BINARY_DIR}/template-module-sources/${variant})
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/java-module-template/VelmoraTitaniumDataCaptureCoreModule.java.in
    ${source}/${_module_file}.java @ONLY)
  tihost_user_module(tihost_template_${variant} ${source})
  set(_template_dir ${tihost_template_${variant}_DIR} PARENT_SCOPE)
endfunction()
foreach(_row IN LISTS _wrong_getters)
  string(REPLACE "|" ";" _row "${_row}")
  list(GET _row 0 _variant)
  list(GET _row 1 _declaration)
  list(GET _row 2 _value)
  list(GET _row 3 _line)
  tihost_template_module(getter_${_variant} "${_declaration}" "${_value}")
  list(APPEND _tihost_module_classes ${_template_dir}/${_module_file}.class)
  tihost_case(check_getter_${_variant} EXIT 1
    ARGS ${_jni} --check --classpath ${_template_dir}
    STDOUT "^$"
    STDERR "^ti-host: the Java class com.velmora.ti.datacapture.core.VelmoraTitaniumDataCaptureCoreModule lacks what the module's library looks up in it:\n  getDataCaptureVersion: ${_line}\n$")
endforeach()

# Two builds of the module, each in a jar, for "folder/*": the first jar by
# name must win whatever order the folder lists them in (classpath_names.sh
# names them so that the two orders differ).
set(_version_jars "")
foreach(_version first second)
  tihost_template_module(version_${_version} "public String getDataCaptureVersion()" "\"${_version}-by-name\"")
  set(_jar ${CMAKE_CURRENT_BINARY_DIR}/version-jars/${_version}.jar)
  add_custom_command(OUTPUT ${_jar}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/version-jars
    COMMAND ${Java_JAR_EXECUTABLE} cf ${_jar} -C ${_template_dir} com
    DEPENDS ${_template_dir}/${_module_file}.class
    COMMENT "Packing the module's ${_version} build into a jar")
  list(APPEND _version_jars ${_jar})
endforeach()
add_custom_target(tihost_version_jars ALL DEPENDS ${_version_jars})

# Class path names that exist but that the JVM cannot take (not text in the
# locale's character set, a jar with ':' in its name) are refused with the
# reason; the same names where the JVM can take them bring the module; the
# jars of "folder/*" are taken in name order.
add_test(NAME tihost.classpath_names
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/classpath_names.sh ${_custom_dir}
          ${_jar_folder}/custom-module.jar ${_version_jars} ${_app}
          ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:ti-host> ${_jni})
set_tests_properties(tihost.classpath_names PROPERTIES
  PASS_REGULAR_EXPRESSION "passed: all"
  FAIL_REGULAR_EXPRESSION "FAILED:;${_jni_fail_patterns}"
  TIMEOUT ${_timeout}
  REQUIRED_FILES "${_tihost_required};${_jar_folder}/custom-module.jar;${_custom_class};${_version_jars}"
  ENVIRONMENT "${_sanitizer_environment}")

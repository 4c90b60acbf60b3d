# ti_embed_js(<target> BASE <dir> OUTPUT <file.cc> FILES <a.js>...)
# Makes a C++ source of JavaScript files at build time, as Node's js2c does
# for lib/*.js, and adds it to <target>: the scripts stay JavaScript in the
# tree (checked by `node --check`, read as code) and reach the binary as
# texts. Each file is found by its path below BASE, e.g. "runtime/kroll.js",
# through embeddedScript() (EmbeddedScripts.h).
set(_ti_embed_js_script ${CMAKE_CURRENT_LIST_DIR}/EmbedJsWrite.cmake)

function(ti_embed_js target)
  cmake_parse_arguments(ARG "" "BASE;OUTPUT" "FILES" ${ARGN})
  set(names)
  set(paths)
  foreach(file ${ARG_FILES})
    get_filename_component(path ${file} ABSOLUTE)
    file(RELATIVE_PATH name ${ARG_BASE} ${path})
    list(APPEND names ${name})
    list(APPEND paths ${path})
  endforeach()
  # Lists reach the script joined by "|": a ";" would split the command.
  string(REPLACE ";" "|" names_arg "${names}")
  string(REPLACE ";" "|" paths_arg "${paths}")
  add_custom_command(
    OUTPUT ${ARG_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${ARG_OUTPUT} "-DNAMES=${names_arg}" "-DPATHS=${paths_arg}"
            -P ${_ti_embed_js_script}
    DEPENDS ${paths} ${_ti_embed_js_script}
    COMMENT "Embedding the runtime's JavaScript"
    VERBATIM)
  target_sources(${target} PRIVATE ${ARG_OUTPUT})
endfunction()

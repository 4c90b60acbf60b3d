# Turns the two tables of examples/README.md's "What crosses the boundary"
# into a script that runs every row through the boundary view proxy:
#   cmake -DREADME=<examples/README.md> -DOUT=<script.js> -P boundary_table.cmake
# Read line by line with string(FIND): the cells hold '[' and ';', which a
# CMake list would take apart.
file(READ "${README}" text)
set(section "")
set(js_to_java "")
set(java_to_js "")
while(NOT text STREQUAL "")
  string(FIND "${text}" "\n" end)
  if(end EQUAL -1)
    set(line "${text}")
    set(text "")
  else()
    string(SUBSTRING "${text}" 0 ${end} line)
    math(EXPR next "${end} + 1")
    string(SUBSTRING "${text}" ${next} -1 text)
  endif()
  if(line MATCHES "^<!-- boundary: JavaScript to Java -->")
    set(section js)
  elseif(line MATCHES "^<!-- boundary: Java to JavaScript -->")
    set(section java)
  elseif(line MATCHES "^<!-- end of table -->")
    set(section "")
  elseif(NOT section STREQUAL "" AND line MATCHES "^\\| `(.*)` \\| `(.*)` \\|$")
    set(row "  [String.raw`${CMAKE_MATCH_1}`, String.raw`${CMAKE_MATCH_2}`],\n")
    if(section STREQUAL "js")
      string(APPEND js_to_java "${row}")
    else()
      string(APPEND java_to_js "${row}")
    endif()
  endif()
endwhile()
if(js_to_java STREQUAL "" OR java_to_js STREQUAL "")
  message(FATAL_ERROR "${README} has no boundary tables")
endif()
file(WRITE "${OUT}" "// Generated from examples/README.md by boundary_table.cmake.
var module = require('com.velmora.ti.datacapture.core');
var view = new module.TitaniumDataCaptureView();
var jsToJava = [
${js_to_java}];
var javaToJs = [
${java_to_js}];
var wrong = [];
jsToJava.forEach(function (row) {
  var value = (0, eval)('(' + row[0] + ')');
  var received;
  try {
    view[0] = value;
    received = view[0];
  } catch (e) {
    received = 'throws ' + e.name + ': ' + e.message;
  }
  if (received !== row[1]) wrong.push('JavaScript ' + row[0] + ': Java receives ' + received);
});
javaToJs.forEach(function (row) {
  view[1] = row[0];
  var shown = JSON.stringify(view[1]);
  if (shown !== row[1]) wrong.push('Java ' + row[0] + ': JavaScript receives ' + shown);
});
wrong.forEach(function (line) { console.log(line); });
var rows = jsToJava.length + javaToJs.length;
console.log(wrong.length === 0 ? 'all ' + rows + ' rows hold'
                               : (rows - wrong.length) + ' of ' + rows + ' rows hold');
")

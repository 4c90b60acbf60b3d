# cmake -DINPUT=js_protocol.json -DOUTPUT=ProtocolJson.cc -P embed_protocol.cmake
# Writes the protocol's description into a C++ source, as a raw string.
file(READ "${INPUT}" json)
string(FIND "${json}" ")tiprotocol\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the raw string's delimiter")
endif()
file(WRITE "${OUTPUT}.tmp"
  "// Made at build time from ${INPUT}.\n"
  "#include \"inspector/ProtocolJson.h\"\n\n"
  "namespace tihost {\nnamespace inspector {\n\n"
  "const std::string& protocolJson() {\n"
  "  static const std::string* json = new std::string(R\"tiprotocol(${json})tiprotocol\");\n"
  "  return *json;\n}\n\n}  // namespace inspector\n}  // namespace tihost\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")

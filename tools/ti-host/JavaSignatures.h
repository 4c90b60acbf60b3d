// JNI signatures as a Java author reads them. The library names a method it
// cannot find by its JNI signature, "(D)D"; ti-host adds the Java declaration
// the module class needs, "public double selectZoomLevel(double)".
#pragma once

#include <string>

namespace tihost {

// The Java declaration of method `name` with JNI signature `signature`, or ""
// when the signature does not parse.
std::string javaDeclaration(const std::string& name, const std::string& signature);

// For a text holding the library's "Couldn't find proxy method '<name>' with
// signature '<signature>'", the line ti-host adds: "ti-host: the Java module
// class needs the method: <declaration>"; "" for any other text.
std::string missingMethodHint(const std::string& text);

}  // namespace tihost

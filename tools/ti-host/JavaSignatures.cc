/*
 * Translates JNI method signatures into Java declarations and finds such signatures inside log
 * text. readType consumes one type and moves a shared position forward; javaDeclaration calls it
 * for each parameter and then for the result. missingMethodHint cuts a name and signature out of a
 * message and passes them on. Malformed input yields an empty string at each level, never a
 * partial declaration.
 */
#include "JavaSignatures.h"

#include <cstddef>

namespace tihost {

namespace {

// Reads one JNI field type at `*at` as Java writes it (java.lang and the
// runtime's packages shortened to the simple name); false if malformed.
bool readType(const std::string& signature, std::size_t* at, std::string* type) {
  // The brackets come before the type in JNI but after it in Java, so they are counted here and
  // appended at the end: "[[I" becomes "int[][]".
  int dimensions = 0;
  while (*at < signature.size() && signature[*at] == '[') {
    ++dimensions;
    ++*at;
  }
  if (*at >= signature.size()) return false;
  const char code = signature[(*at)++];
  switch (code) {
    case 'Z': *type = "boolean"; break;
    case 'B': *type = "byte"; break;
    case 'C': *type = "char"; break;
    case 'S': *type = "short"; break;
    case 'I': *type = "int"; break;
    case 'J': *type = "long"; break;
    case 'F': *type = "float"; break;
    case 'D': *type = "double"; break;
    case 'V':
      // An array of void does not exist; a plain void is accepted here, and the caller refuses it
      // as a parameter.
      if (dimensions > 0) return false;
      *type = "void";
      break;
    case 'L': {
      const std::size_t end = signature.find(';', *at);
      if (end == std::string::npos || end == *at) return false;
      std::string name = signature.substr(*at, end - *at);
      *at = end + 1;
      // The simple name, as the import lines of a module class make it.
      const std::size_t slash = name.rfind('/');
      *type = slash == std::string::npos ? name : name.substr(slash + 1);
      break;
    }
    default:
      return false;
  }
  for (int i = 0; i < dimensions; ++i) *type += "[]";
  return true;
}

}  // namespace

// For example, "put" with "([Ljava/lang/String;I)V" gives "public void put(String[], int)".
std::string javaDeclaration(const std::string& name, const std::string& signature) {
  if (name.empty() || signature.empty() || signature[0] != '(') return "";
  std::size_t at = 1;
  std::string parameters;
  while (at < signature.size() && signature[at] != ')') {
    std::string type;
    if (!readType(signature, &at, &type) || type == "void") return "";
    if (!parameters.empty()) parameters += ", ";
    parameters += type;
  }
  if (at >= signature.size()) return "";
  ++at;  // ')'
  std::string result;
  // The result type must end the signature exactly, so "()VI" is refused.
  if (!readType(signature, &at, &result) || at != signature.size()) return "";
  return "public " + result + " " + name + "(" + parameters + ")";
}

std::string missingMethodHint(const std::string& text) {
  static const std::string kBefore = "Couldn't find proxy method '";
  static const std::string kBetween = "' with signature '";
  const std::size_t start = text.find(kBefore);
  if (start == std::string::npos) return "";
  const std::size_t nameStart = start + kBefore.size();
  const std::size_t between = text.find(kBetween, nameStart);
  if (between == std::string::npos) return "";
  const std::size_t signatureStart = between + kBetween.size();
  // The search starts behind the opening quote, so this finds the quote that closes the signature;
  // text after it is ignored.
  const std::size_t end = text.find('\'', signatureStart);
  if (end == std::string::npos) return "";
  const std::string declaration =
      javaDeclaration(text.substr(nameStart, between - nameStart),
                      text.substr(signatureStart, end - signatureStart));
  if (declaration.empty()) return "";
  return "ti-host: the Java module class needs the method: " + declaration;
}

}  // namespace tihost

// The module fuzzer's engine, shared by the libFuzzer target and the seeded
// CTest run: it turns input bytes into a program of hostile calls against the
// module, runs it in a fresh Runtime and reports every broken rule.
//
// A program is a list of steps. Most are one JavaScript statement, run as its
// own script so that the host's work between scripts (queued callbacks, GC,
// dispose and rebind) can come between them; the statement's outcome goes to
// a native check:
//
//   __run(7, 's', () => __R(M[2], W[1], [H[17], H[31]]));
//
// The check fails the input when the statement threw something that is not
// allowed, or returned a value of the wrong type for the member. Allowed
// throws: the bridge's and getBinding's fixed texts (strings), a translated
// Java exception (an Error whose message starts with a Java class name),
// the very value the program's own code threw (the sentinels made by
// __S()), V8's own TypeErrors, and the RangeErrors of a stack overflow, of a
// string or array too long and of the runtime's conversion limits. After
// every step no Java exception may be pending; after the Runtime
// ends no proxy or JavaScript function may outlive it and the runtime's
// global references are back where they were; every log line of the module
// is an ERROR with one of its fixed texts. Crashes, sanitizer reports and V8
// fatal errors end the process; -Xcheck:jni reports JNI misuse on the output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace titanium {
namespace host {
class Runtime;
}  // namespace host

namespace fuzz {

struct Step {
  enum Kind { kScript, kRebind, kPump, kCollect, kJavaScript, kViewFailing };
  Kind kind = kScript;
  // kScript: the statement; kJavaScript: the Java module's letters;
  // kViewFailing: "1" or "0".
  std::string text;
};

struct Program {
  // Letters of the Java module double (see its class comment).
  std::string javaLetters = "a";
  std::vector<Step> steps;

  // The program as a reader would run it, one step per line; parse() reads
  // that text back (to replay or shrink a program by hand).
  std::string describe() const;
  static Program parse(const std::string& text);
};

// How many entries each of the prelude's pools holds, as the prelude made
// them.
struct Pools {
  int methods = 0;       // M
  int slots = 0;         // W
  int subclasses = 0;    // S
  int getBindings = 0;   // GB
  int inherits = 0;      // INH
  int bindingNames = 0;  // BN
  int targets = 0;       // __targets
  int keys = 0;          // __keys
  int values = 0;        // H
  int callbacks = 0;     // F
};

class Harness {
 public:
  // Runs `program` in a fresh Runtime (V8 and the JVM must have been started
  // with the fuzz class path) and yields what went wrong, empty when nothing
  // did.
  std::vector<std::string> run(const Program& program);

  // The program that `data` stands for, drawn from the pools of the prelude
  // (which runs once first if it has not yet). The same bytes always give
  // the same program.
  Program decode(const std::uint8_t* data, std::size_t size);

  // One program that reaches every path once, so that whatever the runtime
  // caches on first use exists before global references are compared.
  void warmUp();

 private:
  bool readPoolSizes(host::Runtime* runtime);

  Pools pools_;
  long globalReferenceBaseline_ = -1;
};

// Violations one to a line, indented, for a failure message.
inline std::string joinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += "  " + line + "\n";
  return out;
}

}  // namespace fuzz
}  // namespace titanium

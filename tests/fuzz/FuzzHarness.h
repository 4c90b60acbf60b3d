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
// __S()), and V8's own TypeErrors and RangeErrors from conversions and the
// like. After every step no Java exception may be pending; after the Runtime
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

// The same bytes always give the same program.
Program decode(const std::uint8_t* data, std::size_t size);

class Harness {
 public:
  // Runs `program` in a fresh Runtime (V8 and the JVM must have been started
  // with the fuzz class path) and yields what went wrong, empty when nothing
  // did.
  std::vector<std::string> run(const Program& program);

  // One program that reaches every path once, so that whatever the runtime
  // caches on first use exists before global references are compared.
  void warmUp();

 private:
  long globalReferenceBaseline_ = -1;
};

}  // namespace fuzz
}  // namespace titanium

// What the JVM prints while JNI_CreateJavaVM runs, held back until it is
// known whether the start failed: then it is the reason, else it is printed
// as the JVM meant to. The JVM's hooks (the JavaVMOptions "vfprintf", "exit"
// and "abort") see every line it prints and the moment it gives up; after the
// start, "exit" ends the process for System.exit.
#pragma once

#include <jni.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace titanium {
namespace host {
namespace internal {

// The hooks, to go first among the JVM's options: the JVM reads its options
// in order and reports a bad one as it reads it.
std::vector<JavaVMOption> jvmHookOptions();

// Holds back what the JVM prints from now on. With a `startFailed` handler,
// stderr is held back too (agents print their reasons there, past the JVM's
// hook), and a JVM that gives up on its own calls the handler with the
// reason instead of printing it.
void holdJvmOutput(void (*startFailed)(const std::string& reason));

// What was held back between holdJvmOutput and releaseJvmOutput.
class HeldJvmOutput {
 public:
  explicit HeldJvmOutput(std::vector<std::pair<std::FILE*, std::string>> pieces)
      : pieces_(std::move(pieces)) {}
  // As one line: the lines joined, without the heading the JVM puts before
  // every start-up failure and without its warnings; "" when the JVM said
  // nothing else.
  std::string reason() const;
  // The JVM's warnings, a whole line each, on stderr.
  void printWarnings() const;
  // Where and as the JVM meant to print it.
  void print() const;

 private:
  std::vector<std::pair<std::FILE*, std::string>> pieces_;
};

// Ends holding back (stderr is put back).
HeldJvmOutput releaseJvmOutput();

}  // namespace internal
}  // namespace host
}  // namespace titanium

// The JVM's output hooks and what they hold back while the JVM starts.

#include "process/JvmStartOutput.h"

#include <errno.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace titanium {
namespace host {
namespace internal {

namespace {

struct StartOutput {
  std::mutex mutex;
  bool holding = false;
  std::vector<std::pair<std::FILE*, std::string>> pieces;
  void (*startFailed)(const std::string& reason) = nullptr;
  // With a startFailed handler, stderr is read through a pipe meanwhile.
  int savedStderr = -1;
  int stderrPipe = -1;  // the write end, on fd 2 meanwhile
  std::thread stderrReader;
  std::string stderrText;
};

StartOutput& startOutput() {
  static StartOutput* state = new StartOutput;  // read by threads at exit
  return *state;
}

// Every line the JVM prints goes through here. While it starts, what it
// prints to stdout is held back; what it prints to stderr goes to fd 2 at
// once, as its direct writes there do, so that a warning's prefix and text
// stay one line in the order the JVM wrote them (fd 2 is the pipe that
// captures them when a startFailed handler is set).
jint JNICALL jvmPrint(std::FILE* stream, const char* format, va_list args) {
  StartOutput& state = startOutput();
  bool hold;
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    hold = state.holding;
  }
  if (!hold) {
    const int length = std::vfprintf(stream, format, args);
    std::fflush(stream);
    return length;
  }
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length <= 0) return length;
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(&text[0], text.size(), format, args);
  text.pop_back();
  if (stream == stderr) {
    std::fflush(stderr);
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t wrote = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) break;
      done += static_cast<std::size_t>(wrote);
    }
    return length;
  }
  std::lock_guard<std::mutex> lock(state.mutex);
  state.pieces.emplace_back(stream, std::move(text));
  return length;
}

void captureStderr(StartOutput& state) {
  int ends[2];
  if (::pipe(ends) != 0) return;
  const int saved = ::dup(STDERR_FILENO);
  if (saved < 0 || ::dup2(ends[1], STDERR_FILENO) < 0) {
    if (saved >= 0) ::close(saved);
    ::close(ends[0]);
    ::close(ends[1]);
    return;
  }
  std::fflush(stderr);
  state.savedStderr = saved;
  state.stderrPipe = ends[1];
  const int readEnd = ends[0];
  state.stderrReader = std::thread([&state, readEnd] {
    char buffer[4096];
    ssize_t count;
    while ((count = ::read(readEnd, buffer, sizeof buffer)) != 0) {
      if (count < 0) {
        if (errno == EINTR) continue;
        break;
      }
      std::lock_guard<std::mutex> lock(state.mutex);
      state.stderrText.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(readEnd);
  });
}

// Puts stderr back and yields what was written to it meanwhile.
std::string releaseStderr(StartOutput& state) {
  if (state.savedStderr < 0) return std::string();
  std::fflush(stderr);
  ::dup2(state.savedStderr, STDERR_FILENO);
  ::close(state.savedStderr);
  ::close(state.stderrPipe);  // the reader sees the end
  state.savedStderr = state.stderrPipe = -1;
  if (state.stderrReader.joinable()) state.stderrReader.join();
  std::lock_guard<std::mutex> lock(state.mutex);
  std::string text;
  text.swap(state.stderrText);
  return text;
}

using Pieces = std::vector<std::pair<std::FILE*, std::string>>;

// Stops holding back and yields what was held, stderr's part first; false
// when nothing was being held. `*startFailed` is the handler given.
bool stopHolding(Pieces* pieces, void (**startFailed)(const std::string&)) {
  StartOutput& state = startOutput();
  bool wasHolding;
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    wasHolding = state.holding;
    state.holding = false;
    pieces->swap(state.pieces);
    *startFailed = state.startFailed;
  }
  pieces->emplace(pieces->begin(), stderr, releaseStderr(state));
  return wasHolding;
}

// The JVM gave up while starting: the host's handler reports it and ends the
// process. Without one, what the JVM printed is printed after all and the
// JVM ends the process its own way.
void startGaveUp() {
  Pieces pieces;
  void (*startFailed)(const std::string&) = nullptr;
  if (!stopHolding(&pieces, &startFailed)) return;
  HeldJvmOutput output(std::move(pieces));
  if (startFailed != nullptr) {
    output.printWarnings();
    std::string reason = output.reason();
    if (reason.empty()) reason = "the JVM stopped without saying why";
    startFailed(reason);
  }
  output.print();
}

void JNICALL jvmAbort() {
  // Also called when the JVM crashes after it started; it then goes on to
  // abort as it would have.
  startGaveUp();
}

void JNICALL jvmExit(jint status) {
  startGaveUp();
  // System.exit: Java has run its shutdown hooks and chosen the status. The
  // process ends at once, as the JVM's own halt does, with what stdio holds
  // flushed but without the exit handlers: V8 and the Runtime are still in
  // use on the JavaScript thread, and LeakSanitizer's check at exit would
  // report what they hold (the bootstrap script's string resource, which V8
  // owns) and end the process with its own status instead of Java's.
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace

std::vector<JavaVMOption> jvmHookOptions() {
  return {
      {const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&jvmPrint)},
      {const_cast<char*>("exit"), reinterpret_cast<void*>(&jvmExit)},
      {const_cast<char*>("abort"), reinterpret_cast<void*>(&jvmAbort)},
  };
}

void holdJvmOutput(void (*startFailed)(const std::string& reason)) {
  StartOutput& state = startOutput();
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    state.holding = true;
    state.startFailed = startFailed;
  }
  if (startFailed != nullptr) captureStderr(state);
}

HeldJvmOutput releaseJvmOutput() {
  Pieces pieces;
  void (*startFailed)(const std::string&) = nullptr;
  stopHolding(&pieces, &startFailed);
  return HeldJvmOutput(std::move(pieces));
}

namespace {

// "OpenJDK 64-Bit Server VM warning: ...": the JVM says something and goes on.
bool isWarning(const std::string& line) {
  return line.find(" VM warning: ") != std::string::npos;
}

}  // namespace

std::string HeldJvmOutput::reason() const {
  std::string all;
  for (const auto& piece : pieces_) all += piece.second;
  std::string reason;
  std::size_t start = 0;
  while (start <= all.size()) {
    std::size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty() && line != "Error occurred during initialization of VM" &&
        !isWarning(line)) {
      if (!reason.empty()) reason += "; ";
      reason += line;
    }
    start = end + 1;
  }
  while (!reason.empty() && reason.back() == '.') reason.pop_back();
  return reason;
}

void HeldJvmOutput::printWarnings() const {
  std::string all;
  for (const auto& piece : pieces_) {
    if (piece.first == stderr) all += piece.second;
  }
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    const std::string line = all.substr(start, end - start);
    if (isWarning(line)) std::fprintf(stderr, "%s\n", line.c_str());
    start = end + 1;
  }
  std::fflush(stderr);
}

void HeldJvmOutput::print() const {
  for (const auto& piece : pieces_) {
    std::fputs(piece.second.c_str(), piece.first);
    std::fflush(piece.first);
  }
}

}  // namespace internal
}  // namespace host
}  // namespace titanium

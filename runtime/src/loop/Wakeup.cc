#include "loop/Wakeup.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace titanium {
namespace host {
namespace internal {

namespace {

// Set once and never closed: Java threads and signal handlers may write to
// it at any time, the process's end included.
std::atomic<int> gReadEnd{-1};
std::atomic<int> gWriteEnd{-1};

}  // namespace

bool openWakeup() {
  if (gWriteEnd.load() >= 0) return true;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  gReadEnd.store(ends[0]);
  gWriteEnd.store(ends[1]);
  return true;
}

void wakeLoop() {
  const int fd = gWriteEnd.load(std::memory_order_relaxed);
  if (fd < 0) return;
  const int saved = errno;  // a signal handler must leave errno as it was
  const char byte = 1;
  // A full pipe already holds a wake-up the loop has not taken.
  static_cast<void>(::write(fd, &byte, 1));
  errno = saved;
}

void waitForWake(int timeoutMs) {
  const int fd = gReadEnd.load(std::memory_order_relaxed);
  if (fd < 0) return;
  pollfd entry{fd, POLLIN, 0};
  const int ready = ::poll(&entry, 1, timeoutMs);
  if (ready <= 0) return;  // timed out, or a signal came (it wakes the loop too)
  char buffer[256];
  while (::read(fd, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace internal
}  // namespace host
}  // namespace titanium

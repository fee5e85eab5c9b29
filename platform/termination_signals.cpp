#include "platform/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace platform {
namespace {

int writeEnd = -1;

// Only async-signal-safe calls here: one write, errno kept for the code the
// signal interrupted. A full pipe already holds a request to end.
void OnTerminationSignal(int number) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(number);
  [[maybe_unused]] const ssize_t wrote = write(writeEnd, &byte, 1);
  errno = saved;
}

int InstallHandlers() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  writeEnd = ends[1];
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
    if (sigaction(number, &action, nullptr) != 0) return -1;
  }
  return ends[0];
}

}  // namespace

int TerminationSignalPipe() {
  static std::once_flag once;
  static int readEnd = -1;
  std::call_once(once, [] { readEnd = InstallHandlers(); });
  return readEnd;
}

int TakeTerminationSignal(int fd) {
  int last = 0;
  unsigned char bytes[16];
  for (;;) {
    const ssize_t got = read(fd, bytes, sizeof bytes);
    if (got > 0) {
      last = bytes[got - 1];
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    return last;
  }
}

}  // namespace platform

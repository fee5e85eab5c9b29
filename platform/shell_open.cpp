#include "platform/shell_open.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace platform {

bool ShellOpen(const std::string& target) {
  std::string program = "xdg-open";
  // The opener reads a leading '-' as an option of its own: such a target is
  // handed over as a path relative to the current folder instead.
  std::string argument = !target.empty() && target[0] == '-' ? "./" + target : target;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv, environ) != 0) return false;
  // The opener may stay as long as the application it starts; wait for it
  // elsewhere so that it neither blocks the caller nor stays a zombie.
  std::thread([child] {
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace platform

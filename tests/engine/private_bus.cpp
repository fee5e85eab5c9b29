/*
 * Runs a bus daemon of its own for tests, points DBUS_SYSTEM_BUS_ADDRESS at it, and can start a
 * fake login manager on it. Start writes a config into the temporary directory and spawns the
 * daemon with its standard output on a pipe. It takes the first line the daemon prints as the
 * address, and changes the environment only if that address lies inside the directory.
 * StartLoginManager needs the environment to still name this bus, since the manager inherits it.
 * The destructor stops the manager before the daemon, closes both pipes and points the environment
 * away again.
 */
#include "tests/engine/private_bus.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

// The children get this process's environment, so the manager sees the address that Start set.
extern char** environ;

namespace testsupport {
namespace {

// Starts argv with its standard output on a pipe whose reading end is
// returned in *output, and its diagnostics in the file `log`, to keep the
// tests quiet.
pid_t SpawnWithOutput(const std::vector<std::string>& argv, const std::string& log, int* output) {
  int fds[2];
  // Close-on-exec keeps both pipe ends out of the child; the dup2 below gives it a standard output
  // that stays open across exec.
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0600);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t child = -1;
  // posix_spawn does no PATH search, so args[0] must be a path the process can reach as it stands.
  if (posix_spawn(&child, args[0], &actions, nullptr, args.data(), environ) != 0) child = -1;
  posix_spawn_file_actions_destroy(&actions);
  // The parent keeps no write end, so ReadLine sees end of file when the child exits instead of
  // blocking forever.
  close(fds[1]);
  if (child < 0) {
    close(fds[0]);
    return -1;
  }
  *output = fds[0];
  return child;
}

// Reads one byte at a time so nothing after the newline is taken from the pipe; at end of file it
// returns what it has, empty if the child printed nothing.
std::string ReadLine(int fd) {
  std::string line;
  char c;
  while (read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

// waitpid reaps the child after SIGTERM; both fields go back to -1, so a second call does nothing.
void Stop(pid_t* child, int* output) {
  if (*child > 0) {
    kill(*child, SIGTERM);
    waitpid(*child, nullptr, 0);
    *child = -1;
  }
  if (*output >= 0) {
    close(*output);
    *output = -1;
  }
}

}  // namespace

PrivateSystemBus::~PrivateSystemBus() {
  // The manager is stopped while its bus is still running.
  Stop(&manager_, &managerOutput_);
  Stop(&daemon_, &daemonOutput_);
  setenv("DBUS_SYSTEM_BUS_ADDRESS", kNoSystemBus, 1);
}

bool PrivateSystemBus::Start(std::string* why) {
  // Reset first, so a failed Start leaves the environment naming no bus.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", kNoSystemBus, 1);
  const std::string config = dir_ / "bus.conf";
  WriteFile(config,
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig>\n"
            "  <listen>unix:path=" +
                (dir_ / "bus") +
                "</listen>\n"
                "  <auth>EXTERNAL</auth>\n"
                "  <policy context=\"default\">\n"
                "    <allow user=\"*\"/>\n"
                "    <allow own=\"*\"/>\n"
                "    <allow send_type=\"*\"/>\n"
                "    <allow receive_type=\"*\"/>\n"
                "  </policy>\n"
                "</busconfig>\n");
  // --nofork keeps the spawned pid as the daemon itself, so Stop signals the right process;
  // --print-address writes the address that ReadLine takes.
  daemon_ = SpawnWithOutput(
      {BRK_DBUS_DAEMON, "--config-file=" + config, "--nofork", "--nopidfile", "--print-address"},
      dir_ / "bus.log", &daemonOutput_);
  if (daemon_ < 0) {
    *why = "dbus-daemon did not start";
    return false;
  }
  address_ = ReadLine(daemonOutput_);
  // The daemon listens on dir_/bus, so its own address contains the directory; an empty line from
  // a daemon that died fails here.
  if (address_.find(dir_.path()) == std::string::npos) {
    *why = "dbus-daemon printed no address of its own: '" + address_ + "'";
    address_.clear();
    return false;
  }
  setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
  return true;
}

bool PrivateSystemBus::StartLoginManager(const std::string& mode, std::string* why) {
  // Otherwise the manager would inherit whatever bus the environment names.
  if (!IsTheSystemBus()) {
    *why = "the private bus is not running";
    return false;
  }
  manager_ = SpawnWithOutput({BRK_FAKE_LOGIN_MANAGER, dir_ / "record", mode}, dir_ / "manager.log",
                             &managerOutput_);
  // Blocks until the manager's first line, which must be exactly "ready".
  if (manager_ < 0 || ReadLine(managerOutput_) != "ready") {
    *why = "the fake login manager did not come up";
    return false;
  }
  return true;
}

bool PrivateSystemBus::IsTheSystemBus() const {
  const char* current = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  // An empty address_ means Start never succeeded, so this stays false even if the variable
  // happens to be empty too.
  return !address_.empty() && current != nullptr && address_ == current;
}

// The same file passed to the manager as its first argument.
std::string PrivateSystemBus::Record() const { return ReadFile(dir_ / "record"); }

}  // namespace testsupport

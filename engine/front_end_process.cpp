#include "engine/front_end_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/paths.h"

extern char** environ;

namespace engine {
namespace {

// How often the waiting parent looks at the stop flag and the clock.
constexpr int kPollMilliseconds = 100;
// The other end of a pipe that only the child holds: it closes when the
// child ends, which wakes the parent at once.
constexpr int kLifeDescriptor = 4;
// Descriptors are moved above the ones the child gets before the hand-over,
// so that no hand-over overwrites another.
constexpr int kFirstFreeDescriptor = 10;

// Moves `fd` above the child's fixed descriptors, keeping close-on-exec.
int MoveUp(int fd) {
  if (fd < 0 || fd >= kFirstFreeDescriptor) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, kFirstFreeDescriptor);
  close(fd);
  return moved;
}

// The document, open for reading: a regular file (or a link to one), opened
// without waiting for a writer should it be a pipe.
int OpenSource(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return -1;
  }
  return MoveUp(fd);
}

int64_t MonotonicMilliseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

int KillAndWait(pid_t pid) {
  kill(pid, SIGKILL);
  return WaitFor(pid);
}

// The child's environment: the program's own. AddressSanitizer reserves far
// more address space than any limit, so a sanitizer build's helper cannot
// limit its address space; the sanitizer's own memory limits stand in.
std::vector<std::string> ChildEnvironment(const FrontEndLimits& limits) {
  std::vector<std::string> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    environment.emplace_back(*entry);
  }
#if defined(__SANITIZE_ADDRESS__)
  const std::string megabytes = std::to_string(limits.memoryBytes >> 20);
  const std::string options = "hard_rss_limit_mb=" + megabytes +
                              ":max_allocation_size_mb=" + megabytes +
                              ":allocator_may_return_null=1";
  bool found = false;
  for (std::string& entry : environment) {
    if (entry.rfind("ASAN_OPTIONS=", 0) == 0) {
      entry += ":" + options;
      found = true;
    }
  }
  if (!found) environment.push_back("ASAN_OPTIONS=" + options);
#endif
  return environment;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Starts the helper with the source as kFrontEndSourceDescriptor and the
// child's end of the life pipe; 0 with *pid set, or an errno value.
int Spawn(const std::string& helper, std::vector<std::string>& arguments,
          const FrontEndLimits& limits, int source, int life, pid_t* pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, source, kFrontEndSourceDescriptor);
  posix_spawn_file_actions_adddup2(&actions, life, kLifeDescriptor);
  // Nothing else of the program's reaches the child.
  posix_spawn_file_actions_addclosefrom_np(&actions, kLifeDescriptor + 1);

  // Default signal handling and no blocked signal whatever the calling
  // thread has, so the processor-time limit ends the child; a group of its
  // own, so a signal meant for the program's group is not the child's.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all;
  sigset_t none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

  std::vector<std::string> environment = ChildEnvironment(limits);
  std::vector<char*> argv = Pointers(arguments);
  std::vector<char*> envp = Pointers(environment);
  const int error =
      posix_spawn(pid, helper.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error;
}

FrontEndOutcome OutcomeOf(int status, const FrontEndLimits& limits) {
  if (WIFEXITED(status)) {
    switch (WEXITSTATUS(status)) {
      case kFrontEndHelperConverted:
        return {FrontEndEnd::kConverted, ""};
      case kFrontEndHelperOutOfMemory:
        return {FrontEndEnd::kFailed, "The front end needed more than its " +
                                          std::to_string(limits.memoryBytes >> 20) +
                                          " MiB of memory"};
      default:
        return {FrontEndEnd::kFailed, ""};
    }
  }
  if (!WIFSIGNALED(status)) return {FrontEndEnd::kFailed, "The front end ended in an unknown way"};
  const int signal = WTERMSIG(status);
  // SIGXCPU at the soft processor-time limit, SIGKILL at the hard one (the
  // parent's own kills are reported where it kills).
  if (signal == SIGXCPU || signal == SIGKILL) {
    return {FrontEndEnd::kFailed, "The front end used up its " + std::to_string(limits.cpuSeconds) +
                                      " s of processor time"};
  }
  return {FrontEndEnd::kFailed, "The front end ended with signal " + std::to_string(signal) + " (" +
                                    strsignal(signal) + ")"};
}

}  // namespace

std::string DefaultFrontEndHelperPath() {
  return platform::ExecutableFolder() + kFrontEndHelperFile;
}

FrontEndOutcome RunFrontEndProcess(const std::string& helper, const std::vector<std::string>& argv,
                                   const std::string& source, const FrontEndLimits& limits,
                                   const std::atomic<int>& stop) {
  if (stop.load() != 0) return {FrontEndEnd::kStopped, ""};
  // A document that cannot be opened fails as the front end fails on it.
  const int sourceFd = OpenSource(source);
  if (sourceFd < 0) return {FrontEndEnd::kFailed, ""};
  int life[2];
  if (pipe2(life, O_CLOEXEC) != 0) {
    close(sourceFd);
    return {FrontEndEnd::kFailed,
            std::string("The front end could not be started: ") + std::strerror(errno)};
  }
  life[0] = MoveUp(life[0]);
  life[1] = MoveUp(life[1]);

  std::vector<std::string> arguments{helper, std::to_string(limits.memoryBytes),
                                     std::to_string(limits.cpuSeconds)};
  arguments.insert(arguments.end(), argv.begin(), argv.end());
  pid_t pid = 0;
  const int error = (life[0] < 0 || life[1] < 0)
                        ? EMFILE
                        : Spawn(helper, arguments, limits, sourceFd, life[1], &pid);
  close(sourceFd);
  close(life[1]);
  if (error != 0) {
    close(life[0]);
    return {FrontEndEnd::kFailed,
            "The front end " + helper + " could not be started: " + std::strerror(error)};
  }

  const int64_t deadline = MonotonicMilliseconds() + int64_t{limits.wallSeconds} * 1000;
  FrontEndOutcome outcome;
  while (true) {
    pollfd ended{life[0], POLLIN, 0};
    if (poll(&ended, 1, kPollMilliseconds) > 0) {
      outcome = OutcomeOf(WaitFor(pid), limits);
      break;
    }
    if (stop.load() != 0) {
      KillAndWait(pid);
      outcome = {FrontEndEnd::kStopped, ""};
      break;
    }
    if (MonotonicMilliseconds() >= deadline) {
      KillAndWait(pid);
      outcome = {FrontEndEnd::kFailed,
                 "The front end ran longer than " + std::to_string(limits.wallSeconds) + " s"};
      break;
    }
  }
  close(life[0]);
  return outcome;
}

}  // namespace engine

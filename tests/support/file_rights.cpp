/*
 * Removes root's file-mode capabilities and runs test work under that restriction. ObeyFileModes
 * clears three capabilities with raw capget and capset calls, then checks the result by asking
 * whether the process may write into a fresh folder of mode 0500. RunObeyingFileModes forks; the
 * child calls ObeyFileModes and either runs the work or sends its reason through a pipe, and the
 * parent turns the child's exit status into a ChildRun.
 */
#include "tests/support/file_rights.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace testsupport {
namespace {

// The capabilities that let a process of root past the file modes.
constexpr int kFileModeCapabilities[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};

// The exit statuses of the child: the work ran, or the modes could not be
// obeyed (the reason is then in the pipe).
constexpr int kRan = 0;
constexpr int kCannotObey = 3;

}  // namespace

bool ObeyFileModes(std::string* why) {
  // A process that is not root already obeys the modes, so nothing changes.
  if (geteuid() != 0) return true;
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &header, data) != 0) {
    *why = std::string("capget: ") + std::strerror(errno);
    return false;
  }
  for (const int capability : kFileModeCapabilities) {
    // Capabilities are spread over 32-bit words: CAP_FOWNER, number 3, is bit 1 << 3 = 8 of word
    // 0.
    const unsigned bit = 1u << (capability % 32);
    data[capability / 32].effective &= ~bit;
    data[capability / 32].permitted &= ~bit;
    data[capability / 32].inheritable &= ~bit;
  }
  if (syscall(SYS_capset, &header, data) != 0) {
    *why = std::string("capset: ") + std::strerror(errno);
    return false;
  }
  // A folder closed to its owner now refuses this process.
  std::string folder = std::filesystem::temp_directory_path() / "obey-modes-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) {
    *why = std::string("mkdtemp: ") + std::strerror(errno);
    return false;
  }
  // AT_EACCESS checks with the effective ids this process acts with; a refused write check proves
  // the modes now bind.
  const bool obeys = chmod(folder.c_str(), 0500) == 0 &&
                     faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0;
  rmdir(folder.c_str());
  if (!obeys) *why = "root still writes into a folder of mode 0500";
  return obeys;
}

ChildRun RunObeyingFileModes(const std::function<void()>& work) {
  ChildRun run;
  int reasons[2];
  if (pipe2(reasons, O_CLOEXEC) != 0) {
    run.reason = std::string("pipe: ") + std::strerror(errno);
    return run;
  }
  const pid_t child = fork();
  if (child == 0) {
    close(reasons[0]);
    std::string why;
    if (!ObeyFileModes(&why)) {
      const ssize_t ignored = write(reasons[1], why.data(), why.size());
      (void)ignored;
      // Exit status 3 tells the parent to take the reason from the pipe.
      _exit(kCannotObey);
    }
    close(reasons[1]);
    work();
    _exit(kRan);
  }
  close(reasons[1]);
  if (child < 0) {
    run.reason = std::string("fork: ") + std::strerror(errno);
    close(reasons[0]);
    return run;
  }
  std::string why;
  char buffer[256];
  ssize_t got;
  // Reads until end of file, which comes once the child's write end is closed, before the work or
  // at exit; an interrupted read is retried.
  while ((got = read(reasons[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
    if (got > 0) why.append(buffer, static_cast<size_t>(got));
  }
  close(reasons[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == kRan) {
    run.ran = true;
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotObey) {
    run.reason = "the file modes could not be made to hold: " + why;
  } else {
    run.reason = "the child ended with status " + std::to_string(status);
  }
  return run;
}

}  // namespace testsupport

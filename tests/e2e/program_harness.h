// Runs the real program the way a user does: a portable copy of it in a
// folder of its own with a hand-written "Settings.ini", started as a child
// process with a private home, temporary and configuration folder.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

// The files that make up the program, copied from the build's output folder
// into `folder` (which must exist): the executable, the render library, the
// help page and every font file the program loads from beside itself.
// Empty when all were copied; otherwise what went wrong.
std::string CopyPortableProgram(const std::string& folder);

// Writes "Settings.ini" in `folder` by hand, section "Settings", one
// "key=value" line each, with the line ends a Windows editor leaves.
void WriteSettings(const std::string& folder,
                   const std::vector<std::pair<std::string, std::string>>& values);

// The Qt platform plugin the runs use: "offscreen", unless the variable
// BRK_E2E_PLATFORM names another one (scripts/test sets "xcb" under Xvfb).
std::string QtPlatform();

// A started program. The destructor kills it when it still runs.
class ProgramProcess {
 public:
  // Starts `program` with a clean environment under `privateRoot` (HOME,
  // TMPDIR, XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_RUNTIME_DIR, each a folder
  // there), no system bus, and a recording "xdg-open" first in PATH. Its
  // standard output and error go into a file there. Its display is
  // QT_QPA_PLATFORM=QtPlatform() with the test's own DISPLAY and
  // WAYLAND_DISPLAY; given `display` ("NAME=value" entries), it is exactly
  // those, and none of QT_QPA_PLATFORM, DISPLAY, WAYLAND_DISPLAY and
  // XDG_SESSION_TYPE comes from the test. With `ordinaryUser`, the program
  // runs as testsupport's ordinary user (when the test runs as root, its
  // private folders are given to that user; the test gives it the program's
  // own folders and checks testsupport::OrdinaryUserUnavailable first).
  ProgramProcess(const std::string& program, const std::string& privateRoot,
                 const std::optional<std::vector<std::string>>& display = std::nullopt,
                 bool ordinaryUser = false);
  ~ProgramProcess();
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Waits for the program to end, at most `limitSeconds` (a guard against a
  // hung run, not a speed check). True when it ended; `*exitStatus` is its
  // exit status, or 128 + the signal that ended it.
  bool WaitForExit(int limitSeconds, int* exitStatus);
  // True while the program runs.
  bool Running();
  // Ends the program with SIGTERM (SIGKILL when that is ignored).
  void Terminate();
  // Sends the program the signal `number`, while it runs.
  void Signal(int number);
  // Sends the signal `number` and waits for the program to end, at most
  // `limitSeconds` (a guard): its exit status as WaitForExit gives it, or -1
  // when it did not end.
  int EndWithSignal(int number, int limitSeconds);
  // Everything the program wrote to its standard output and error.
  std::string Output() const;
  // The arguments of every call of "xdg-open", one line each.
  std::string OpenCalls() const;
  const std::string& home() const { return home_; }
  const std::string& configHome() const { return config_; }
  const std::string& temporaryFolder() const { return tmp_; }
  const std::string& runtimeFolder() const { return runtime_; }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
  std::string home_, tmp_, config_, runtime_, outputFile_, openLog_;
};

// Polls `condition` until it holds or `limitSeconds` have passed (a guard,
// not a speed check). Returns the last result.
bool WaitUntil(int limitSeconds, const std::function<bool()>& condition);

}  // namespace e2e

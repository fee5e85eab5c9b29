/*
 * Prepares and runs the program the way a user would, then watches it as a child process.
 * CopyPortableProgram fills a folder with the program's files and fonts, and WriteSettings writes
 * its settings file. ProgramProcess makes private folders and a recording xdg-open script, builds
 * a fresh environment pointing at them, and forks and execs the program with its output sent to a
 * file. Afterwards, Running is the only call that reaps the child with waitpid, storing status_
 * and reaped_. WaitForExit, Terminate, Signal and the destructor all ask Running first.
 */
#include "tests/e2e/program_harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "tests/support/ordinary_user.h"
#include "tests/support/test_files.h"

// Read directly so every variable of the test's environment is looked at, not only known names.
extern char** environ;

namespace e2e {
namespace fs = std::filesystem;

namespace {

// What the program carries beside itself, besides its font files.
const char* const kProgramFiles[] = {"brackenfold", "brackenfold-frontend", "librastello.so",
                                     "help.html"};

// The comparison is case-sensitive, so a file ending ".TTF" is not copied.
bool IsFontFile(const fs::path& path) {
  const std::string extension = path.extension().string();
  return extension == ".ttf" || extension == ".otf";
}

// Variables of the test's own environment that must not reach the program:
// the folders it gets privately, the platform it is given, and the buses
// through which it could act on the real session or machine.
const char* const kReplacedVariables[] = {
    "HOME",
    "TMPDIR",
    "XDG_CONFIG_HOME",
    "XDG_CACHE_HOME",
    "XDG_DATA_HOME",
    "XDG_RUNTIME_DIR",
    "QT_QPA_PLATFORM",
    "PATH",
    "DBUS_SYSTEM_BUS_ADDRESS",
    "DBUS_SESSION_BUS_ADDRESS",
    "BRK_E2E_PLATFORM",
};

// The variables from which Qt chooses the display, left out when a test
// gives the program a display of its own.
const char* const kDisplayVariables[] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY",
                                         "XDG_SESSION_TYPE"};

template <size_t N>
bool IsNamed(const char* entry, const char* const (&names)[N]) {
  for (const char* name : names) {
    const size_t length = std::strlen(name);
    // Requiring '=' right after the name means a whole name must match: "PATHS=x" is not taken for
    // PATH.
    if (std::strncmp(entry, name, length) == 0 && entry[length] == '=') return true;
  }
  return false;
}

// chmod runs after creation so the mode is 0700 whatever the umask gives. The trailing slash lets
// callers join file names by plain concatenation.
std::string MakeFolder(const std::string& path) {
  fs::create_directories(path);
  chmod(path.c_str(), 0700);
  return path + "/";
}

}  // namespace

// Stops at the first copy that fails; files already copied stay in the folder.
std::string CopyPortableProgram(const std::string& folder) {
  const fs::path from = testsupport::BinaryDir();
  std::error_code error;
  for (const char* name : kProgramFiles) {
    if (!fs::copy_file(from / name, fs::path(folder) / name, fs::copy_options::overwrite_existing,
                       error)) {
      return std::string("cannot copy ") + name + ": " + error.message();
    }
  }
  // Only font files lying directly in the build folder are copied, not those in subfolders.
  for (const fs::directory_entry& entry : fs::directory_iterator(from, error)) {
    if (!entry.is_regular_file() || !IsFontFile(entry.path())) continue;
    if (!fs::copy_file(entry.path(), fs::path(folder) / entry.path().filename(),
                       fs::copy_options::overwrite_existing, error)) {
      return "cannot copy " + entry.path().filename().string() + ": " + error.message();
    }
  }
  return std::string();
}

void WriteSettings(const std::string& folder,
                   const std::vector<std::pair<std::string, std::string>>& values) {
  std::string text = "[Settings]\r\n";
  // Values are written unescaped: {{"log","1"}} gives "[Settings]\r\nlog=1\r\n".
  for (const auto& [key, value] : values) text += key + "=" + value + "\r\n";
  testsupport::WriteFile(folder + "Settings.ini", text);
}

std::string QtPlatform() {
  const char* chosen = std::getenv("BRK_E2E_PLATFORM");
  // An empty value counts as unset and falls back to "offscreen".
  return chosen != nullptr && chosen[0] != '\0' ? chosen : "offscreen";
}

ProgramProcess::ProgramProcess(const std::string& program, const std::string& privateRoot,
                               const std::optional<std::vector<std::string>>& display,
                               bool ordinaryUser) {
  home_ = MakeFolder(privateRoot + "home");
  tmp_ = MakeFolder(privateRoot + "tmp");
  config_ = MakeFolder(privateRoot + "config");
  const std::string cache = MakeFolder(privateRoot + "cache");
  runtime_ = MakeFolder(privateRoot + "runtime");
  const std::string& runtime = runtime_;
  const std::string tools = MakeFolder(privateRoot + "tools");
  outputFile_ = privateRoot + "program-output.txt";
  openLog_ = privateRoot + "xdg-open-calls.txt";

  // The desktop opener records its arguments instead of opening anything.
  const std::string opener = tools + "xdg-open";
  // "$*" joins all arguments with spaces, so each call appends one line to the log.
  testsupport::WriteFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + openLog_ + "'\n");
  chmod(opener.c_str(), 0755);

  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (IsNamed(*entry, kReplacedVariables)) continue;
    // The test's display variables pass through unless the caller supplies its own.
    if (display && IsNamed(*entry, kDisplayVariables)) continue;
    variables.emplace_back(*entry);
  }
  const char* path = std::getenv("PATH");
  // The tools folder comes first, so the recording xdg-open is found before any real one.
  variables.push_back("PATH=" + tools + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
  variables.push_back("HOME=" + home_);
  variables.push_back("TMPDIR=" + tmp_);
  variables.push_back("XDG_CONFIG_HOME=" + config_);
  variables.push_back("XDG_CACHE_HOME=" + cache);
  variables.push_back("XDG_RUNTIME_DIR=" + runtime);
  if (display) {
    variables.insert(variables.end(), display->begin(), display->end());
  } else {
    variables.push_back("QT_QPA_PLATFORM=" + QtPlatform());
  }
  // These socket paths are never created here, so any bus connection fails instead of reaching the
  // real session.
  variables.push_back("DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + privateRoot + "no-system-bus");
  variables.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + privateRoot + "no-session-bus");

  // envp points into the strings of variables, so it is built only after the last push_back; a
  // later change could move those strings.
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  // execve takes non-const char*, hence a modifiable copy of the path.
  std::string programCopy = program;
  char* argv[] = {programCopy.data(), nullptr};

  // Ownership is handed over before fork, so the program can still write its folders after it
  // gives up root.
  if (ordinaryUser) testsupport::GiveToOrdinaryUser(privateRoot);
  const bool becomeOrdinaryUser = ordinaryUser && testsupport::MustBecomeOrdinaryUser();

  pid_ = fork();
  if (pid_ == 0) {
    const int input = open("/dev/null", O_RDONLY);
    const int output = open(outputFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Distinct exit codes tell failures apart in WaitForExit: 126 setup, 125 switching user, 127
    // execve.
    if (input < 0 || output < 0 || chdir(privateRoot.c_str()) != 0) _exit(126);
    dup2(input, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(output, STDERR_FILENO);
    // The output file is opened before the user switch, so it is created with the starting user's
    // rights.
    if (becomeOrdinaryUser && !testsupport::BecomeOrdinaryUserForGood()) _exit(125);
    execve(argv[0], argv, envp.data());
    _exit(127);
  }
}

ProgramProcess::~ProgramProcess() {
  if (Running()) Terminate();
}

bool ProgramProcess::WaitForExit(int limitSeconds, int* exitStatus) {
  const bool ended = WaitUntil(limitSeconds, [this] { return !Running(); });
  if (ended && exitStatus != nullptr) {
    *exitStatus = WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
  }
  return ended;
}

bool ProgramProcess::Running() {
  if (pid_ <= 0 || reaped_) return false;
  // WNOHANG returns 0 while the child runs. Once it is reaped, reaped_ keeps later calls from
  // waiting on the same pid again.
  const pid_t done = waitpid(pid_, &status_, WNOHANG);
  if (done == pid_) reaped_ = true;
  return !reaped_;
}

void ProgramProcess::Terminate() {
  if (!Running()) return;
  kill(pid_, SIGTERM);
  // Allows 10 s after SIGTERM, then up to another 10 s after SIGKILL.
  if (!WaitForExit(10, nullptr)) {
    kill(pid_, SIGKILL);
    WaitForExit(10, nullptr);
  }
}

void ProgramProcess::Signal(int number) {
  if (Running()) kill(pid_, number);
}

int ProgramProcess::EndWithSignal(int number, int limitSeconds) {
  Signal(number);
  int status = -1;
  return WaitForExit(limitSeconds, &status) ? status : -1;
}

std::string ProgramProcess::Output() const { return testsupport::ReadFile(outputFile_); }

std::string ProgramProcess::OpenCalls() const { return testsupport::ReadFile(openLog_); }

bool WaitUntil(int limitSeconds, const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
  while (!condition()) {
    // At the deadline the condition is checked once more, so a result that turns true at the last
    // moment still counts.
    if (std::chrono::steady_clock::now() >= deadline) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace e2e

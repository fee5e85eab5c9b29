#include "tests/e2e/x_desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "tests/e2e/program_harness.h"

extern char** environ;

namespace e2e {
namespace {

// Guards against a part that never comes up or never goes, far above what
// it takes on a loaded machine with two cores. Each wait ends as soon as its
// condition holds.
constexpr int kStartLimitSeconds = 60;
constexpr int kEndLimitSeconds = 10;
// The descriptor on which the server writes its display number.
constexpr int kDisplayDescriptor = 3;
// How much of what a part wrote a failure quotes.
constexpr size_t kQuotedLines = 12;

// This process's environment with `changes` made: "NAME=value" sets NAME,
// a bare "NAME" removes it.
std::vector<std::string> ChangedEnvironment(const std::vector<std::string>& changes) {
  const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string name = nameOf(*entry);
    bool changed = false;
    for (const std::string& change : changes) changed = changed || nameOf(change) == name;
    if (!changed) environment.emplace_back(*entry);
  }
  for (const std::string& change : changes) {
    if (change.find('=') != std::string::npos) environment.push_back(change);
  }
  return environment;
}

// `texts` as exec takes them: pointers into them, and a null after the last.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers(texts.size() + 1, nullptr);
  std::transform(texts.begin(), texts.end(), pointers.begin(),
                 [](std::string& text) { return text.data(); });
  return pointers;
}

// Starts `argv` with the environment `changes`, its standard output and error
// into `outputFile` and, when `keep` is not -1, `keep` as its descriptor
// kDisplayDescriptor. It is ended with this thread, so that nothing of the
// desk outlives a test that dies. Its pid, or -1.
pid_t Launch(std::vector<std::string> argv, const std::vector<std::string>& changes,
             const std::string& outputFile, int keep = -1) {
  std::vector<std::string> environment = ChangedEnvironment(changes);
  std::vector<char*> arguments = Pointers(argv);
  std::vector<char*> variables = Pointers(environment);
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child != 0) return child;
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(126);
  const int input = open("/dev/null", O_RDONLY);
  const int output = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (input < 0 || output < 0) _exit(126);
  dup2(input, STDIN_FILENO);
  dup2(output, STDOUT_FILENO);
  dup2(output, STDERR_FILENO);
  int lowest = STDERR_FILENO + 1;
  if (keep >= 0) {
    if (keep == kDisplayDescriptor) {
      fcntl(keep, F_SETFD, 0);
    } else {
      dup2(keep, kDisplayDescriptor);
    }
    lowest = kDisplayDescriptor + 1;
  }
  closefrom(lowest);
  execvpe(arguments[0], arguments.data(), variables.data());
  _exit(127);
}

// The last `count` lines of `text`, without the end of the last one.
std::string LastLines(const std::string& text, size_t count) {
  const size_t end = !text.empty() && text.back() == '\n' ? text.size() - 1 : text.size();
  size_t start = end;
  for (size_t lines = 1; start > 0; --start) {
    if (text[start - 1] == '\n' && ++lines > count) break;
  }
  return text.substr(start, end - start);
}

std::string FirstLine(const std::string& text) {
  const size_t end = text.find('\n');
  return end == std::string::npos ? text : text.substr(0, end);
}

// Reads from `fd` until a whole line came, the writer closed it, or
// `limitSeconds` passed; the line without its end, or empty.
std::string ReadLine(int fd, int limitSeconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
  std::string text;
  while (text.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::string();
    pollfd readable{fd, POLLIN, 0};
    const int ready = poll(&readable, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::string();
    char buffer[64];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::string();
    text.append(buffer, static_cast<size_t>(got));
  }
  return text.substr(0, text.find('\n'));
}

}  // namespace

bool XDesktop::Available() { return QtPlatform() == "xcb"; }

XDesktop::XDesktop() {
  server_.name = "the X server (Xvfb)";
  server_.outputFile = dir_ / "server-output.txt";
  windowManager_.name = "the window manager (openbox)";
  windowManager_.outputFile = dir_ / "window-manager-output.txt";
  if (!StartServer()) return;
  std::string version;
  if (!XDoTool({"version"}, &version)) {
    error_ = "xdotool cannot be run";
    return;
  }
  StartWindowManager();
}

XDesktop::~XDesktop() {
  displayVariable_.reset();
  End(windowManager_);
  End(server_);
}

bool XDesktop::StartServer() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    error_ = std::string("no pipe for the X server: ") + std::strerror(errno);
    return false;
  }
  // The server picks a display number that no server uses, neither by its
  // lock file nor by any of its sockets, and writes it once it accepts
  // connections there.
  server_.pid = Launch({"Xvfb", "-displayfd", std::to_string(kDisplayDescriptor), "-screen", "0",
                        "1024x768x24", "-nolisten", "tcp", "-noreset"},
                       {}, server_.outputFile, ends[1]);
  close(ends[1]);
  const std::string number = server_.pid > 0 ? ReadLine(ends[0], kStartLimitSeconds) : "";
  close(ends[0]);
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
    error_ = "the X server did not start\n" + Circumstances();
    return false;
  }
  display_ = ":" + number;
  displayVariable_ = std::make_unique<testsupport::ScopedEnvironment>("DISPLAY", display_.c_str());
  return true;
}

bool XDesktop::StartWindowManager() {
  // Its own configuration and cache folders: neither a user's settings nor
  // another desk's files reach it; and no session manager.
  const std::string config = dir_ / "config";
  const std::string cache = dir_ / "cache";
  windowManager_.pid = Launch({"openbox", "--sm-disable"},
                              {"DISPLAY=" + display_, "XDG_CONFIG_HOME=" + config,
                               "XDG_CACHE_HOME=" + cache, "SESSION_MANAGER"},
                              windowManager_.outputFile);
  // A window mapped while the manager is still starting can stay unmapped:
  // wait until it answers for the desktop, which only a running one does. A
  // manager that ended will not answer.
  bool answered = false;
  WaitUntil(kStartLimitSeconds, [&] {
    answered = XDoTool({"get_desktop"});
    return answered || windowManager_.pid < 0 || Ended(windowManager_);
  });
  if (!answered) error_ = "the window manager did not start\n" + Circumstances();
  return answered;
}

bool XDesktop::Ended(Part& part) {
  if (part.pid <= 0 || part.ended) return true;
  if (waitpid(part.pid, &part.status, WNOHANG) != part.pid) return false;
  part.ended = true;
  return true;
}

void XDesktop::End(Part& part) {
  if (part.pid <= 0 || Ended(part)) return;
  kill(part.pid, SIGTERM);
  if (!WaitUntil(kEndLimitSeconds, [&] { return Ended(part); })) {
    kill(part.pid, SIGKILL);
    waitpid(part.pid, &part.status, 0);
    part.ended = true;
  }
}

std::string XDesktop::Report(Part& part) {
  std::ostringstream text;
  text << part.name;
  if (part.pid <= 0) {
    text << " could not be started\n";
    return text.str();
  }
  text << " (pid " << part.pid << ")";
  if (!Ended(part)) {
    text << " still runs";
  } else if (WIFEXITED(part.status)) {
    text << " exited with status " << WEXITSTATUS(part.status);
  } else if (WIFSIGNALED(part.status)) {
    text << " was ended by signal " << WTERMSIG(part.status) << " ("
         << strsignal(WTERMSIG(part.status)) << ")";
  }
  const std::string output = LastLines(testsupport::ReadFile(part.outputFile), kQuotedLines);
  text << (output.empty() ? " and wrote nothing\n" : "; it wrote last:\n" + output + "\n");
  return text.str();
}

std::string XDesktop::Circumstances() {
  std::string text = "display: " + (display_.empty() ? "none given by the server" : display_) +
                     "\n" + Report(server_);
  if (windowManager_.pid != -1) text += Report(windowManager_);
  if (display_.empty()) return text;
  // The desk's server has a screen of 1024 x 768.
  std::string screen;
  text += OnDisplay({"xdotool", "getdisplaygeometry"}, &screen, true)
              ? "a server with a screen of " + FirstLine(screen) + " answers on " + display_
              : "no X server answers on " + display_ + ": " + LastLines(screen, 2);
  std::string desktop;
  const bool known = OnDisplay({"xdotool", "get_desktop"}, &desktop, true);
  text += std::string("\nxdotool get_desktop ") + (known ? "answered: " : "failed: ") +
          LastLines(desktop, 2) + "\n";
  return text;
}

bool XDesktop::OnDisplay(const std::vector<std::string>& argv, std::string* output, bool errors) {
  std::vector<std::string> command = {"env", "DISPLAY=" + display_};
  // Through a shell only to join its standard error to its output.
  if (errors) command.insert(command.end(), {"sh", "-c", "exec \"$@\" 2>&1", "sh"});
  command.insert(command.end(), argv.begin(), argv.end());
  int status = -1;
  const std::string text = testsupport::RunCommand(command, &status);
  if (output != nullptr) *output = text;
  return status == 0;
}

bool XDesktop::XDoTool(const std::vector<std::string>& arguments, std::string* output) {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return OnDisplay(argv, output);
}

std::string XDesktop::WaitForWindow(const std::string& className, int limitSeconds) {
  std::string found;
  WaitUntil(limitSeconds, [&] {
    std::string output;
    XDoTool({"search", "--onlyvisible", "--classname", className}, &output);
    found = FirstLine(output);
    return !found.empty();
  });
  return found;
}

std::vector<std::string> XDesktop::Windows(const std::string& className) {
  std::string output;
  XDoTool({"search", "--onlyvisible", "--classname", className}, &output);
  std::vector<std::string> windows;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty()) windows.push_back(line);
  }
  return windows;
}

std::string XDesktop::ActiveWindow() {
  std::string output;
  return XDoTool({"getactivewindow"}, &output) ? FirstLine(output) : std::string();
}

std::string XDesktop::WaitForOtherActiveWindow(const std::string& window, int limitSeconds) {
  std::string active;
  WaitUntil(limitSeconds, [&] {
    active = ActiveWindow();
    return !active.empty() && active != window;
  });
  return active != window ? active : std::string();
}

bool XDesktop::Activate(const std::string& window) {
  // Refused until the window manager has taken over the screen.
  return WaitUntil(kStartLimitSeconds, [&] {
    return XDoTool({"windowactivate", "--sync", window});
  });
}

WindowSize XDesktop::Size(const std::string& window) {
  const WindowPlace place = Place(window);
  return {place.width, place.height};
}

WindowPlace XDesktop::Place(const std::string& window) {
  std::string output;
  WindowPlace place;
  if (!XDoTool({"getwindowgeometry", "--shell", window}, &output)) return place;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("X=", 0) == 0) place.x = std::atoi(line.c_str() + 2);
    if (line.rfind("Y=", 0) == 0) place.y = std::atoi(line.c_str() + 2);
    if (line.rfind("WIDTH=", 0) == 0) place.width = std::atoi(line.c_str() + 6);
    if (line.rfind("HEIGHT=", 0) == 0) place.height = std::atoi(line.c_str() + 7);
  }
  return place;
}

WindowSize XDesktop::ScreenSize() {
  std::string output;
  WindowSize size;
  if (!XDoTool({"getdisplaygeometry"}, &output)) return size;
  std::istringstream(output) >> size.width >> size.height;
  return size;
}

bool XDesktop::Capture(const std::string& window, const std::string& path) {
  return OnDisplay({"import", "-window", window, path});
}

bool XDesktop::Click(const std::string& window, int x, int y, int button) {
  // Without --sync, which waits for the pointer to leave the place it had:
  // at a place it already has (a second click on the same control) that
  // waits out xdotool's own 15 s. The server takes the motion and the click
  // of one connection in their order anyway.
  return XDoTool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click",
                  std::to_string(button)});
}

bool XDesktop::MovePointer(const std::string& window, int x, int y) {
  // Without --sync, as Click: the callers wait for what the move shows.
  // "--" keeps a negative coordinate from being read as an option.
  return XDoTool({"mousemove", "--window", window, "--", std::to_string(x), std::to_string(y)});
}

bool XDesktop::Type(const std::string& text) {
  return XDoTool({"type", "--delay", "5", "--", text});
}

bool XDesktop::Key(const std::string& keys) { return XDoTool({"key", "--", keys}); }

}  // namespace e2e

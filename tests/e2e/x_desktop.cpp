#include "tests/e2e/x_desktop.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "tests/e2e/program_harness.h"
#include "tests/support/test_files.h"

namespace e2e {
namespace {

// Runs xdotool with `arguments`; its output, and whether it succeeded.
bool XDoTool(const std::vector<std::string>& arguments, std::string* output = nullptr) {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  int status = -1;
  const std::string text = testsupport::RunCommand(argv, &status);
  if (output != nullptr) *output = text;
  return status == 0;
}

std::string FirstLine(const std::string& text) {
  const size_t end = text.find('\n');
  return end == std::string::npos ? text : text.substr(0, end);
}

}  // namespace

bool XDesktop::Available() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && display[0] != '\0' && QtPlatform() == "xcb";
}

XDesktop::XDesktop() {
  std::string version;
  if (!XDoTool({"version"}, &version)) {
    error_ = "xdotool cannot be run";
    return;
  }
  windowManager_ = fork();
  if (windowManager_ == 0) {
    const int devNull = open("/dev/null", O_RDWR);
    if (devNull >= 0) {
      dup2(devNull, STDIN_FILENO);
      dup2(devNull, STDOUT_FILENO);
      dup2(devNull, STDERR_FILENO);
    }
    execlp("openbox", "openbox", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (windowManager_ < 0) {
    error_ = "the window manager cannot be started";
    return;
  }
  // A window mapped while the manager is still starting can stay unmapped:
  // wait until it answers for the desktop, which only a running one does.
  std::string desktop;
  if (!WaitUntil(10, [&] { return XDoTool({"get_desktop"}, &desktop); })) {
    error_ = "the window manager did not start";
  }
}

XDesktop::~XDesktop() {
  if (windowManager_ <= 0) return;
  kill(windowManager_, SIGTERM);
  int status = 0;
  if (!WaitUntil(10, [&] { return waitpid(windowManager_, &status, WNOHANG) != 0; })) {
    kill(windowManager_, SIGKILL);
    waitpid(windowManager_, &status, 0);
  }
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
  return WaitUntil(20, [&] { return XDoTool({"windowactivate", "--sync", window}); });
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

bool XDesktop::Click(const std::string& window, int x, int y, int button) {
  return XDoTool({"mousemove", "--sync", "--window", window, std::to_string(x), std::to_string(y),
                  "click", std::to_string(button)});
}

bool XDesktop::Type(const std::string& text) {
  return XDoTool({"type", "--delay", "5", "--", text});
}

bool XDesktop::Key(const std::string& keys) { return XDoTool({"key", "--", keys}); }

}  // namespace e2e

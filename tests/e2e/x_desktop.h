// A user's desk on the X server that DISPLAY names: a window manager for the
// test's time (typed keys reach a line edit only in a window that a window
// manager has given the focus), and the real mouse and keyboard of that
// server driven through xdotool.
#pragma once

#include <string>
#include <vector>

namespace e2e {

// A window's size in pixels.
struct WindowSize {
  int width = 0;
  int height = 0;
};

// A window's place on the screen (its top-left corner, which may lie off the
// screen) and its size, in pixels.
struct WindowPlace {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

class XDesktop {
 public:
  // True when the environment names an X server to run on and asks for the
  // runs on it (BRK_E2E_PLATFORM=xcb, as scripts/test sets under Xvfb): the
  // desk takes the server's mouse and keyboard, which a user's own session
  // must not lose to a test.
  static bool Available();

  // Starts the window manager; error() says why when it could not.
  XDesktop();
  ~XDesktop();
  XDesktop(const XDesktop&) = delete;
  XDesktop& operator=(const XDesktop&) = delete;

  const std::string& error() const { return error_; }

  // The first mapped window of class `className` (a program's name), waited
  // for at most `limitSeconds`; empty when none came.
  std::string WaitForWindow(const std::string& className, int limitSeconds);
  // Every mapped window of class `className`.
  std::vector<std::string> Windows(const std::string& className);
  // The window with the keyboard focus, and a wait (bounded) until it is
  // another one than `window`; empty when none came.
  std::string ActiveWindow();
  std::string WaitForOtherActiveWindow(const std::string& window, int limitSeconds);
  // Gives `window` the focus, as a click on its title bar would.
  bool Activate(const std::string& window);
  WindowSize Size(const std::string& window);
  WindowPlace Place(const std::string& window);
  // The size of the screen; 0 x 0 when it cannot be read.
  WindowSize ScreenSize();

  // A click of the left (1) or right (3) button at (x, y) of `window`.
  bool Click(const std::string& window, int x, int y, int button = 1);
  // Types `text` as keystrokes into the window with the focus.
  bool Type(const std::string& text);
  // Presses a key or key combination, e.g. "Return" or "ctrl+a".
  bool Key(const std::string& keys);

 private:
  std::string error_;
  pid_t windowManager_ = -1;
};

}  // namespace e2e

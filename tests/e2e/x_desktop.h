// A user's desk on an X server of the test's own: a virtual server (Xvfb)
// started for the test on a display number the server chose itself, a window
// manager on it (typed keys reach a line edit only in a window that a window
// manager has given the focus), and the real mouse and keyboard of that
// server driven through xdotool. No other X server on the machine, and no
// user's session, takes part: while the desk lives, DISPLAY names its server
// in this process, so the programs a test starts (ProgramProcess) and every X
// client go there.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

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
  // True when the runs on a real X server are asked for
  // (BRK_E2E_PLATFORM=xcb, as scripts/test sets).
  static bool Available();

  // Starts the server, then the window manager on it; error() says why when
  // either did not come up.
  XDesktop();
  // Ends the window manager, then the server.
  ~XDesktop();
  XDesktop(const XDesktop&) = delete;
  XDesktop& operator=(const XDesktop&) = delete;

  const std::string& error() const { return error_; }
  // The desk's display, e.g. ":3".
  const std::string& display() const { return display_; }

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
  // Writes a picture of `window` as it is on the screen into the PNG file
  // `path`.
  bool Capture(const std::string& window, const std::string& path);

  // A click of the left (1) or right (3) button at (x, y) of `window`.
  bool Click(const std::string& window, int x, int y, int button = 1);
  // Moves the pointer in one jump to (x, y) of `window`, a place that may
  // lie outside it.
  bool MovePointer(const std::string& window, int x, int y);
  // Types `text` as keystrokes into the window with the focus.
  bool Type(const std::string& text);
  // Presses a key or key combination, e.g. "Return" or "ctrl+a".
  bool Key(const std::string& keys);

 private:
  // A process of the desk: the server or the window manager.
  struct Part {
    std::string name;
    std::string outputFile;  // its standard output and error
    pid_t pid = -1;
    bool ended = false;
    int status = 0;  // as waitpid gave it, once ended
  };

  // Each sets error_ and returns false when its part did not come up.
  bool StartServer();
  bool StartWindowManager();
  // Whether `part` has ended (and is reaped).
  static bool Ended(Part& part);
  // Ends `part`: SIGTERM, then SIGKILL when it does not go.
  static void End(Part& part);
  // How `part` stands and the last lines it wrote.
  static std::string Report(Part& part);
  // What a failed start leaves to go by: the display, how each part stands
  // and what it wrote last, and what answers on the display.
  std::string Circumstances();
  // Runs the X client `argv` on this desk; its output, and whether it
  // succeeded. With `errors`, its standard error is part of the output.
  bool OnDisplay(const std::vector<std::string>& argv, std::string* output = nullptr,
                 bool errors = false);
  bool XDoTool(const std::vector<std::string>& arguments, std::string* output = nullptr);

  testsupport::TempDir dir_;  // what the parts write, and their own folders
  std::string error_;
  std::string display_;
  // DISPLAY of this process, naming display_ while the desk lives.
  std::unique_ptr<testsupport::ScopedEnvironment> displayVariable_;
  Part server_;
  Part windowManager_;
};

}  // namespace e2e

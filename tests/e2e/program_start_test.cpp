// The program started where Qt finds no display it can use: it says so in
// one line of its own and ends with status 1, not with Qt's abort (a core
// dump and advice to reinstall).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/program_harness.h"
#include "tests/support/test_files.h"

namespace {

// A guard against a start that hangs, far above what a start takes.
constexpr int kStartLimitSeconds = 60;

// An X display number no server listens on here.
std::string UnusedXDisplay() {
  int number = 7300;
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
  return ":" + std::to_string(number);
}

struct StartCase {
  const char* what;
  std::vector<std::string> display;  // the variables the program gets
  std::string expected;              // part of the line it writes
};

TEST(ProgramStart, WithoutAUsableDisplayOneLineAndStatusOne) {
  const std::string unusedDisplay = UnusedXDisplay();
  const StartCase cases[] = {
      {"no display variables", {}, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
      {"a display no server listens on",
       {"DISPLAY=" + unusedDisplay},
       "cannot open the display (DISPLAY=\"" + unusedDisplay + "\")"},
      {"a Qt platform that does not exist",
       {"QT_QPA_PLATFORM=nonesuch"},
       "the Qt platform \"nonesuch\" named by QT_QPA_PLATFORM (neither DISPLAY nor "
       "WAYLAND_DISPLAY is set)"},
      {"the X11 platform named, its display gone",
       {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + unusedDisplay},
       "the Qt platform \"xcb\" named by QT_QPA_PLATFORM (DISPLAY=\"" + unusedDisplay + "\")"},
  };
  for (const StartCase& start : cases) {
    SCOPED_TRACE(start.what);
    testsupport::TempDir root;
    const std::string app = root / "app/";
    std::filesystem::create_directories(app);
    ASSERT_EQ(e2e::CopyPortableProgram(app), "");

    e2e::ProgramProcess program(app + "brackenfold", root / "session/", start.display);
    ASSERT_TRUE(program.started());
    int status = -1;
    ASSERT_TRUE(program.WaitForExit(kStartLimitSeconds, &status)) << program.Output();

    // Status 1 from the program itself: Qt's abort would be 128 + SIGABRT.
    EXPECT_EQ(status, 1) << program.Output();
    const std::string output = program.Output();
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    EXPECT_EQ(output.rfind("brackenfold: ", 0), 0u) << output;
    EXPECT_NE(output.find(start.expected), std::string::npos) << output;
    EXPECT_EQ(output.find("einstall"), std::string::npos) << output;
  }
}

}  // namespace

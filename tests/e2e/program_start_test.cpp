// The program's start. Where Qt finds no display it can use, it says so in
// one line of its own and ends with status 1, not with Qt's abort (a core
// dump and advice to reinstall). Headless, a start that cannot go on says
// why in one line and ends with status 1 instead of waiting on a message
// box nobody sees, and a settings file it cannot read is named before the
// defaults take its place. On a desktop, a start's message box stands over
// the window's place, a start that cannot go on ends with status 1 once its
// box is closed, and a termination signal ends a start that waits on it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/program_harness.h"
#include "tests/e2e/x_desktop.h"
#include "tests/support/ordinary_user.h"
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
  bool advice;                       // whether the line tells how to start headless
};

// What the line tells a user who has no desktop session.
constexpr char kHeadlessAdvice[] = "QT_QPA_PLATFORM=offscreen and autorun=1";

TEST(ProgramStart, WithoutAUsableDisplayOneLineAndStatusOne) {
  const std::string unusedDisplay = UnusedXDisplay();
  const StartCase cases[] = {
      {"no display variables", {}, "neither DISPLAY nor WAYLAND_DISPLAY is set", true},
      {"a display no server listens on",
       {"DISPLAY=" + unusedDisplay},
       "cannot open the display (DISPLAY=\"" + unusedDisplay + "\")",
       true},
      {"a Qt platform that does not exist",
       {"QT_QPA_PLATFORM=nonesuch"},
       "the Qt platform \"nonesuch\" named by QT_QPA_PLATFORM (neither DISPLAY nor "
       "WAYLAND_DISPLAY is set)",
       false},
      {"the X11 platform named, its display gone",
       {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + unusedDisplay},
       "the Qt platform \"xcb\" named by QT_QPA_PLATFORM (DISPLAY=\"" + unusedDisplay + "\")",
       false},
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
    // Headless, the window would never be seen: only monitoring at start
    // makes sense there.
    EXPECT_EQ(output.find(kHeadlessAdvice) != std::string::npos, start.advice) << output;
  }
}

// The messages of a start that cannot go on, as their boxes give them.
constexpr char kNoInputText[] = "You must select a folder for monitoring.";
constexpr char kNoOutputText[] =
    "You must select a output folder which the image file will be saved to.";
constexpr char kNoLibraryText[] = "Can't find dynamic library: librastello.so,please reinstall!";
constexpr char kNoHelperText[] =
    "Can't start helper program: brackenfold-frontend,please reinstall!";

// How often `part` stands in `text`.
size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A portable copy of the program in `root`/app/ set to monitor a folder at
// start and end after one pass, as the README's headless recipe has it.
class ProgramStartFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string& folder : {app_, in_, out_}) std::filesystem::create_directories(folder);
    ASSERT_EQ(e2e::CopyPortableProgram(app_), "");
    testsupport::WriteFile(root_ / "a-file", "not a folder");
  }

  void WriteSettings(const std::string& input, const std::string& output) {
    e2e::WriteSettings(
        app_,
        {{"autorun", "1"}, {"input", input}, {"doutput", output}, {"runsec", "0"}, {"after", "5"}});
  }

  testsupport::TempDir root_;
  const std::string app_ = root_ / "app/";
  const std::string in_ = root_ / "in/";
  const std::string out_ = root_ / "out/";
  // A folder that cannot be made: its parent is a file.
  const std::string unusable_ = root_ / "a-file/folder/";
};

using HeadlessStart = ProgramStartFixture;

TEST_F(HeadlessStart, AStartThatCannotGoOnSaysWhyInOneLineAndEndsWithStatusOne) {
  const std::string helper = app_ + "brackenfold-frontend";
  // Folder permissions bind only an ordinary user.
  const std::string noOrdinaryUser = testsupport::OrdinaryUserUnavailable();
  const struct {
    const char* what;
    bool badInput, badOutput;
    std::function<void()> spoil;  // what is wrong with the program's folder
    const char* message;
    bool ordinaryUser = false;  // run as an ordinary user
  } cases[] = {
      {"an input folder that cannot be made", true, false, [] {}, kNoInputText},
      {"an output folder that cannot be made", false, true, [] {}, kNoOutputText},
      {"an input folder that may not be listed", false, false, [&] { chmod(in_.c_str(), 0); },
       kNoInputText, true},
      {"an input folder whose entries may not be reached", false, false,
       [&] { chmod(in_.c_str(), 0644); }, kNoInputText, true},
      {"no render library", false, false, [&] { std::filesystem::remove(app_ + "librastello.so"); },
       kNoLibraryText},
      {"no front-end helper", false, false, [&] { std::filesystem::remove(helper); },
       kNoHelperText},
      {"a helper that may not be run", false, false, [&] { chmod(helper.c_str(), 0644); },
       kNoHelperText},
      {"a helper that is no program", false, false,
       [&] {
         testsupport::WriteFile(helper, "not a program\n");
         chmod(helper.c_str(), 0755);
       },
       kNoHelperText},
  };
  bool skipped = false;
  for (const auto& start : cases) {
    SCOPED_TRACE(start.what);
    if (start.ordinaryUser && !noOrdinaryUser.empty()) {
      skipped = true;
      continue;
    }
    ASSERT_EQ(e2e::CopyPortableProgram(app_), "");
    chmod(helper.c_str(), 0755);
    chmod(in_.c_str(), 0755);
    if (start.ordinaryUser) testsupport::GiveToOrdinaryUser(root_.path());
    start.spoil();
    WriteSettings(start.badInput ? unusable_ : in_, start.badOutput ? unusable_ : out_);
    // Headless, also where the tests have an X server; in a private folder
    // of each case's own, which the program's user owns.
    e2e::ProgramProcess program(
        app_ + "brackenfold", root_ / ("session-" + std::to_string(&start - cases) + "/"),
        std::vector<std::string>{"QT_QPA_PLATFORM=offscreen"}, start.ordinaryUser);
    ASSERT_TRUE(program.started());
    int status = -1;
    ASSERT_TRUE(program.WaitForExit(kStartLimitSeconds, &status)) << "the start waited for ever\n"
                                                                  << program.Output();
    EXPECT_EQ(status, 1) << program.Output();
    // The box's text, once, as a line of its own; no other box's.
    const std::string output = program.Output();
    EXPECT_EQ(Count(output, std::string("brackenfold: ") + start.message + "\n"), 1u) << output;
    for (const char* other : {kNoInputText, kNoOutputText, kNoLibraryText, kNoHelperText}) {
      if (other != start.message) {
        EXPECT_EQ(output.find(other), std::string::npos) << output;
      }
    }
  }
  if (skipped) GTEST_SKIP() << "the cases of an ordinary user: " << noOrdinaryUser;
}

TEST_F(HeadlessStart, ASettingsFileThatCannotBeReadIsNamedAndNeverWrittenOver) {
  const std::string file = app_ + "Settings.ini";
  // The settings of a headless start, as the user meant them.
  const std::string meant =
      "autorun=1\r\ninput=" + in_ + "\r\ndoutput=" + out_ + "\r\nrunsec=0\r\nafter=5\r\n";
  const std::string noOrdinaryUser = testsupport::OrdinaryUserUnavailable();
  const struct {
    const char* what;
    std::function<void()> make;  // makes the settings file
    std::string reason;          // in the line, after the file's name
    bool ordinaryUser = false;   // run as an ordinary user
  } cases[] = {
      {"a file that may not be read",
       [&] {
         testsupport::WriteFile(file, "[Settings]\r\n" + meant);
         chmod(file.c_str(), 0);
       },
       "Permission denied", true},
      {"a folder in the file's place", [&] { std::filesystem::create_directory(file); },
       "Is a directory"},
      {"a section line that lost its bracket",
       [&] { testsupport::WriteFile(file, "Settings]\r\n" + meant); },
       "line 1 cannot be read as a section, a key or a comment"},
      {"a file an editor wrote in UTF-16",
       [&] {
         std::string wide = "\xFF\xFE";
         for (const char c : "[Settings]\r\n" + meant) wide += std::string{c, '\0'};
         testsupport::WriteFile(file, wide);
       },
       "line 1 cannot be read as a section, a key or a comment"},
  };
  bool skipped = false;
  for (const auto& start : cases) {
    SCOPED_TRACE(start.what);
    if (start.ordinaryUser && !noOrdinaryUser.empty()) {
      skipped = true;
      continue;
    }
    std::filesystem::remove_all(file);
    if (start.ordinaryUser) testsupport::GiveToOrdinaryUser(root_.path());
    start.make();
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    const std::string bytes = testsupport::ReadFile(file);
    // A private folder of each case's own: the program's user owns it.
    e2e::ProgramProcess program(
        app_ + "brackenfold", root_ / ("session-" + std::to_string(&start - cases) + "/"),
        std::vector<std::string>{"QT_QPA_PLATFORM=offscreen"}, start.ordinaryUser);
    ASSERT_TRUE(program.started());
    const std::string line = "brackenfold: The settings file " + file + " cannot be read (" +
                             start.reason +
                             "): the defaults are used and the file is left as it is\n";
    // With the defaults nobody asked for monitoring: the program waits, and
    // says why at once.
    EXPECT_TRUE(e2e::WaitUntil(kStartLimitSeconds, [&] {
      return program.Output().find(line) != std::string::npos;
    })) << program.Output();
    EXPECT_EQ(program.EndWithSignal(SIGTERM, kStartLimitSeconds), 0) << program.Output();
    EXPECT_EQ(Count(program.Output(), "brackenfold: "), 1u) << program.Output();
    // The pages' saves at the end left the file as it was.
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(testsupport::ReadFile(file), bytes);
  }
  if (skipped) GTEST_SKIP() << "the cases of an ordinary user: " << noOrdinaryUser;
}

// The program on an X server of the test's own, with a window manager.
class DesktopStart : public ProgramStartFixture {
 protected:
  void SetUp() override {
    if (!e2e::XDesktop::Available())
      GTEST_SKIP() << "the runs on a real X server are not asked for (BRK_E2E_PLATFORM=xcb)";
    ProgramStartFixture::SetUp();
    desktop_ = std::make_unique<e2e::XDesktop>();
    ASSERT_TRUE(desktop_->error().empty()) << desktop_->error();
  }

  // Starts the program without its render library; the file list's message
  // box comes while the main window is being built. Returns that box.
  std::string StartWithoutTheLibrary() {
    std::filesystem::remove(app_ + "librastello.so");
    e2e::WriteSettings(app_, {{"autorun", "0"}});
    program_ = std::make_unique<e2e::ProgramProcess>(app_ + "brackenfold", root_ / "session/");
    EXPECT_TRUE(program_->started());
    const std::string box = desktop_->WaitForWindow("brackenfold", kStartLimitSeconds);
    EXPECT_NE(box, "") << "no message box came\n" << program_->Output();
    return box;
  }

  std::unique_ptr<e2e::XDesktop> desktop_;
  std::unique_ptr<e2e::ProgramProcess> program_;
};

TEST_F(DesktopStart, TheMissingLibrarysMessageStandsOverTheWindowsPlace) {
  const std::string box = StartWithoutTheLibrary();
  ASSERT_NE(box, "");
  // The window is centred on the screen (this desk has no panel); the box
  // centres on the window, give or take the frame the window manager adds.
  const e2e::WindowPlace place = desktop_->Place(box);
  const e2e::WindowSize screen = desktop_->ScreenSize();
  ASSERT_GT(place.width, 0);
  constexpr int kFrameAllowance = 40;
  EXPECT_NEAR(place.x + place.width / 2, screen.width / 2, kFrameAllowance)
      << place.x << "," << place.y << " on " << screen.width << "x" << screen.height;
  EXPECT_NEAR(place.y + place.height / 2, screen.height / 2, kFrameAllowance)
      << place.x << "," << place.y << " on " << screen.width << "x" << screen.height;
}

TEST_F(DesktopStart, ATerminationSignalEndsAStartThatWaitsOnItsMessageBox) {
  for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(number);
    ASSERT_NE(StartWithoutTheLibrary(), "");
    ASSERT_EQ(program_->EndWithSignal(number, kStartLimitSeconds), 0)
        << "the signal did not end the program, or not with status 0\n"
        << program_->Output();
    // Ended as its close ends it: the pages saved their settings.
    EXPECT_NE(testsupport::ReadFile(app_ + "Settings.ini").find("outMode="), std::string::npos);
    ASSERT_EQ(e2e::CopyPortableProgram(app_), "");
  }
}

TEST_F(DesktopStart, AStartThatCannotGoOnEndsWithStatusOneOnceItsMessageIsClosed) {
  const struct {
    const char* what;
    const char* missing;  // the file of the program's folder that is not there
  } cases[] = {
      {"no render library", "librastello.so"},
      {"no front-end helper", "brackenfold-frontend"},
  };
  for (const auto& start : cases) {
    SCOPED_TRACE(start.what);
    ASSERT_EQ(e2e::CopyPortableProgram(app_), "");
    std::filesystem::remove(app_ + start.missing);
    e2e::WriteSettings(app_, {{"autorun", "0"}});
    e2e::ProgramProcess program(app_ + "brackenfold", root_ / "session/");
    ASSERT_TRUE(program.started());
    const std::string box = desktop_->WaitForWindow("brackenfold", kStartLimitSeconds);
    ASSERT_NE(box, "") << "no message box came\n" << program.Output();
    // The user reads the message and presses OK (its default button).
    ASSERT_TRUE(desktop_->Activate(box));
    ASSERT_TRUE(desktop_->Key("Return"));
    int status = -1;
    ASSERT_TRUE(program.WaitForExit(kStartLimitSeconds, &status))
        << "the program went on after its message\n"
        << program.Output();
    EXPECT_EQ(status, 1) << program.Output();
  }
}

}  // namespace

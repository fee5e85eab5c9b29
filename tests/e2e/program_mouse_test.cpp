// The whole program driven as a user drives it, on a real X server with a
// window manager: real clicks on its window and real keystrokes into its
// edits and dialogs, each flow in one run of a portable copy. Each test
// starts a virtual X server of its own; skipped unless the runs on a real X
// server are asked for (scripts/test asks for them).
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/front_end_channel.h"
#include "tests/e2e/program_harness.h"
#include "tests/e2e/run_checks.h"
#include "tests/e2e/x_desktop.h"
#include "tests/support/test_files.h"
#include "tests/support/xps_maker.h"

namespace {
namespace fs = std::filesystem;
using testsupport::FileExists;
using testsupport::ReadFile;
using testsupport::WriteFile;

constexpr bool kAllFormats = std::string_view(BRK_EDITION) == "vantorx";
// Guards against a hung program, far above what each step takes.
constexpr int kWindowLimitSeconds = 60;
constexpr int kRunLimitSeconds = 180;
// Stop ends a run within a second, however long its wait has to go; a
// loaded machine is allowed far more, still far below the wait of ten
// minutes.
constexpr int kStopLimitSeconds = 30;

// A point in pixels of the main window.
struct Point {
  int x, y;
};

// A rectangle in dialog units.
struct Units {
  int x, y, width, height;
};

// Where the program's controls are: the main window is 515 x 326 dialog
// units, its pages start where the left and top skin bitmaps (170 and 59
// pixels) end, and each control sits at its template's place.
constexpr int kWindowUnitsWide = 515, kWindowUnitsHigh = 326;
constexpr int kPageLeft = 170, kPageTop = 59;
constexpr Units kCloseUnits{488, 0, 20, 14};

Units TabUnits(int n) { return {10, 30 * n, 90, 20}; }

// Controls of the pages.
constexpr Units kAddButton{339, 7, 34, 18};
constexpr Units kConvertButton{339, 95, 50, 40};
constexpr Units kDestinationEdit{93, 167, 236, 12};
constexpr Units kFileList{7, 7, 326, 128};
constexpr Units kInputEdit{78, 24, 216, 12};
constexpr Units kOutputEdit{78, 84, 216, 12};
constexpr Units kStartButton{144, 234, 102, 36};
constexpr Units kStatusLine{24, 210, 348, 12};
constexpr Units kRecordLog{18, 102, 52, 10};

struct Source {
  std::string name;
  int pages;  // 0: a document that fails
};
const Source kSources[] = {{"one.xps", 1}, {"three.xps", 3}, {"broken.xps", 0}};

class ProgramByMouse : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::XDesktop::Available())
      GTEST_SKIP() << "the runs on a real X server are not asked for (BRK_E2E_PLATFORM=xcb)";
    desktop_ = std::make_unique<e2e::XDesktop>();
    ASSERT_TRUE(desktop_->error().empty()) << desktop_->error();
    for (const std::string& folder : {app_, in_, out_, logs_}) fs::create_directories(folder);
    ASSERT_EQ(e2e::CopyPortableProgram(app_), "");
    sources_.assign(std::begin(kSources), std::end(kSources));
    for (const Source& source : sources_) WriteSource(source);
  }

  void WriteSource(const Source& source) {
    WriteFile(in_ + source.name,
              source.pages > 0 ? e2e::MakeDocument(source.pages) : "not a document");
  }

  // Starts the program on `settings` and waits for its window, focused.
  void Start(const std::map<std::string, std::string>& settings) {
    e2e::WriteSettings(app_, {settings.begin(), settings.end()});
    program_ = std::make_unique<e2e::ProgramProcess>(app_ + "brackenfold", root_ / "session/");
    ASSERT_TRUE(program_->started());
    window_ = desktop_->WaitForWindow("brackenfold", kWindowLimitSeconds);
    ASSERT_NE(window_, "") << "no window came\n" << program_->Output();
    ASSERT_TRUE(desktop_->Activate(window_));
    size_ = desktop_->Size(window_);
    ASSERT_GT(size_.width, 0);
  }

  // The centre of a rectangle of the main window, or of a page.
  Point WindowPoint(const Units& units) const {
    return {(units.x * 2 + units.width) * size_.width / (2 * kWindowUnitsWide),
            (units.y * 2 + units.height) * size_.height / (2 * kWindowUnitsHigh)};
  }
  Point PagePoint(const Units& units) const {
    const Point inWindow = WindowPoint(units);
    return {kPageLeft + inWindow.x, kPageTop + inWindow.y};
  }

  void ClickAt(const Point& point, int button = 1) {
    ASSERT_TRUE(desktop_->Click(window_, point.x, point.y, button));
  }
  void ClickTab(int n) { ClickAt(WindowPoint(TabUnits(n))); }
  void ClickOnPage(const Units& units) { ClickAt(PagePoint(units)); }

  // Clicks into an edit of the page and types `text` over what it holds.
  void TypeInto(const Units& edit, const std::string& text) {
    ClickOnPage(edit);
    ASSERT_TRUE(desktop_->Key("ctrl+a"));
    ASSERT_TRUE(desktop_->Type(text));
  }

  // The close picture ends the program only when no run is active.
  void CloseAndExpectExit() {
    ClickAt(WindowPoint(kCloseUnits));
    int status = -1;
    ASSERT_TRUE(program_->WaitForExit(kWindowLimitSeconds, &status))
        << "the close picture did not end the program\n"
        << program_->Output();
    EXPECT_EQ(status, 0);
  }

  // Dark pixels in the page rectangle `units` of a picture of the window.
  int DarkPixelsIn(const Units& units) {
    const std::string shot = root_ / "window.png";
    if (!desktop_->Capture(window_, shot)) return -1;
    const rastellotest::Picture picture = e2e::ReadImage(shot);
    const Point from = PagePoint({units.x, units.y, 0, 0});
    const Point to = PagePoint({units.x + units.width, units.y + units.height, 0, 0});
    int dark = 0;
    for (int y = from.y; y < to.y && y < picture.height; ++y) {
      for (int x = from.x; x < to.x && x < picture.width; ++x) {
        const uint8_t* pixel = picture.At(x, y);
        dark += pixel[0] + pixel[1] + pixel[2] < 200;
      }
    }
    return dark;
  }

  // The pixels of the window's rectangle `units` as the screen shows them;
  // empty when no picture could be taken.
  std::vector<uint8_t> PixelsIn(const Units& units) {
    const std::string shot = root_ / "window.png";
    if (!desktop_->Capture(window_, shot)) return {};
    const rastellotest::Picture picture = e2e::ReadImage(shot);
    const Point from = WindowPoint({units.x, units.y, 0, 0});
    const Point to = WindowPoint({units.x + units.width, units.y + units.height, 0, 0});
    std::vector<uint8_t> pixels;
    for (int y = from.y; y < to.y && y < picture.height; ++y) {
      for (int x = from.x; x < to.x && x < picture.width; ++x) {
        pixels.insert(pixels.end(), picture.At(x, y), picture.At(x, y) + 3);
      }
    }
    return pixels;
  }

  std::string Extension() const { return kAllFormats ? ".png" : ".tif"; }

  std::set<std::string> ExpectedImages() const {
    std::set<std::string> names;
    for (const Source& source : sources_) {
      const std::string stem = fs::path(source.name).stem().string();
      if (source.pages == 1) names.insert(stem + Extension());
      for (int page = 1; source.pages > 1 && page <= source.pages; ++page) {
        char number[16];
        std::snprintf(number, sizeof number, "%04d", page);
        names.insert(stem + number + Extension());
      }
    }
    return names;
  }

  std::map<std::string, std::string> ExpectedStates() const {
    std::map<std::string, std::string> states;
    for (const Source& source : sources_) {
      states[in_ + source.name] = source.pages > 0 ? "Succeed" : "Failed";
    }
    return states;
  }

  bool HasImages(const std::string& folder) const {
    for (const std::string& name : ExpectedImages()) {
      if (!FileExists(folder + name)) return false;
    }
    return true;
  }

  testsupport::TempDir root_;
  const std::string app_ = root_ / "Portable Corvanel/";
  const std::string in_ = root_ / "in/";
  const std::string out_ = root_ / "out/";
  const std::string logs_ = root_ / "logs/";
  std::vector<Source> sources_;
  std::unique_ptr<e2e::XDesktop> desktop_;
  std::unique_ptr<e2e::ProgramProcess> program_;
  std::string window_;
  e2e::WindowSize size_;
};

TEST_F(ProgramByMouse, HotFolderTypedStartedAndStoppedDuringItsInterval) {
  // Passes every ten minutes: only Stop ends this run soon.
  ASSERT_NO_FATAL_FAILURE(Start({{"runsec", "1"},
                                 {"second", "600"},
                                 {"log", "1"},
                                 {"logpath", logs_},
                                 {"xdpi", "100"},
                                 {"ydpi", "72"},
                                 {"type", "4"}}));
  ClickTab(2);
  TypeInto(kInputEdit, in_);
  TypeInto(kOutputEdit, out_);
  // A document the front end spins on holds the pass for as long as the
  // test wants, however fast the machine converts the others.
  const std::string spinning = in_ + "spinning.xps";
  WriteFile(spinning, testsupport::XpsWithEndlessGlyphs(ReadFile(testsupport::kSansFontFile)));
  sources_.push_back({"spinning.xps", 0});
  const int darkBefore = DarkPixelsIn(kStatusLine);
  ASSERT_GE(darkBefore, 0);
  const int startButtonIdle = DarkPixelsIn(kStartButton);
  ClickOnPage(kStartButton);
  // The pass comes to it, whatever its place in the folder.
  pid_t frontEnd = 0;
  ASSERT_TRUE(e2e::WaitUntil(kRunLimitSeconds,
                             [&] {
                               // The program's helper, never the program.
                               frontEnd = testsupport::DescendantHolding(
                                   spinning, engine::kFrontEndSourceDescriptor, program_->pid());
                               return frontEnd != 0;
                             }))
      << "the pass did not come to " << spinning << "\n"
      << program_->Output();
  // While the pass runs, the status line names the document converted.
  EXPECT_TRUE(e2e::WaitUntil(kWindowLimitSeconds,
                             [&] { return DarkPixelsIn(kStatusLine) > darkBefore + 50; }));
  // Ended as a crash would end it, the document fails and the pass goes on.
  kill(frontEnd, SIGKILL);
  ASSERT_TRUE(e2e::WaitUntil(kRunLimitSeconds, [&] { return HasImages(out_); }))
      << ::testing::PrintToString(e2e::FileNames(out_)) << "\n"
      << program_->Output();
  EXPECT_EQ(e2e::FileNames(out_), ExpectedImages());
  for (const std::string& name : ExpectedImages()) e2e::ExpectRedAndWhiteHalves(out_ + name);

  // The pass has ended: its log is written while monitoring waits. Every
  // document of the pass is logged: the good ones converted, the broken and
  // the spinning one failed.
  const std::string log = logs_ + e2e::TodaysLogName("Monitor_");
  auto logStates = [&] { return e2e::StatesByInput(e2e::ParseLog(ReadFile(log))); };
  ASSERT_TRUE(e2e::WaitUntil(kRunLimitSeconds, [&] { return logStates() == ExpectedStates(); }))
      << ReadFile(log);
  // Stop, during the ten-minute wait: the run ends at once, and the button
  // shows "Start" again (the mouse is moved off it, as it was before).
  ClickOnPage(kStartButton);
  ClickOnPage(kStatusLine);
  ASSERT_TRUE(e2e::WaitUntil(kStopLimitSeconds,
                             [&] { return DarkPixelsIn(kStartButton) == startButtonIdle; }))
      << "Stop did not end the run within " << kStopLimitSeconds << " s\n"
      << program_->Output();
  EXPECT_EQ(logStates(), ExpectedStates());
  // The page is idle again: the close picture is no longer refused.
  CloseAndExpectExit();
}

TEST_F(ProgramByMouse, FileListAddedInTheFileDialogAndConverted) {
  // The file dialog opens in the folder of the last file chosen; the images
  // go beside their documents; an existing image is overwritten.
  ASSERT_NO_FATAL_FAILURE(Start({{"OpenFile", in_ + "one.xps"},
                                 {"outMode", "0"},
                                 {"exists", "1"},
                                 {"log", "1"},
                                 {"logpath", logs_},
                                 {"xdpi", "100"},
                                 {"ydpi", "72"},
                                 {"type", "4"}}));
  ClickOnPage(kAddButton);
  const std::string dialog = desktop_->WaitForOtherActiveWindow(window_, kWindowLimitSeconds);
  ASSERT_NE(dialog, "") << "no file dialog came\n" << program_->Output();
  std::string names;
  for (const Source& source : kSources) names += "\"" + source.name + "\" ";
  ASSERT_TRUE(desktop_->Type(names));
  ASSERT_TRUE(desktop_->Key("Return"));
  ASSERT_TRUE(e2e::WaitUntil(kWindowLimitSeconds, [&] {
    return desktop_->ActiveWindow() == window_;
  })) << "the file dialog stayed open";

  ClickOnPage(kConvertButton);
  const std::string logName = e2e::TodaysLogName(kAllFormats ? "vantorlog_" : "quellixlog_");
  // The batch writes its log when its last row has ended.
  ASSERT_TRUE(e2e::WaitUntil(
      kRunLimitSeconds,
      [&] { return e2e::StatesByInput(e2e::ParseLog(ReadFile(logs_ + logName))).size() == 3; }))
      << ReadFile(logs_ + logName) << "\n"
      << program_->Output();
  // Every row ended: the good documents converted, the broken one failed.
  EXPECT_EQ(e2e::StatesByInput(e2e::ParseLog(ReadFile(logs_ + logName))), ExpectedStates());
  for (const std::string& name : ExpectedImages()) e2e::ExpectRedAndWhiteHalves(in_ + name);
  CloseAndExpectExit();
}

// Dialog units to the program's pixels at scale 1, by the template rule
// with Tahoma 8's base units (6 x 13), halves rounded away from zero.
int PixelsX(int units) { return (units * 6 * 2 + 4) / 8; }
int PixelsY(int units) { return (units * 13 * 2 + 8) / 16; }

TEST_F(ProgramByMouse, AtTwiceTheScaleTheTitleAndTheCloseStayOnTheScreen) {
  // The window is then larger than a small screen (1546 x 1060 pixels).
  testsupport::ScopedEnvironment scale("QT_SCALE_FACTOR", "2");
  ASSERT_NO_FATAL_FAILURE(Start({}));
  const e2e::WindowSize screen = desktop_->ScreenSize();
  ASSERT_GT(screen.width, 0);
  const e2e::WindowPlace place = desktop_->Place(window_);
  // The title row is on the screen.
  EXPECT_GE(place.y, 0);
  EXPECT_LT(place.y + size_.height / 20, screen.height);
  if (place.height <= screen.height) {
    EXPECT_LE(place.y + place.height, screen.height);
  }
  // So is the close picture: all of the window when it fits, else its
  // right end, the left running off the screen.
  const int closeLeft = place.x + kCloseUnits.x * size_.width / kWindowUnitsWide;
  const int closeRight =
      place.x + (kCloseUnits.x + kCloseUnits.width) * size_.width / kWindowUnitsWide;
  EXPECT_GE(closeLeft, 0);
  EXPECT_LE(closeRight, screen.width);
  if (place.width <= screen.width) {
    EXPECT_GE(place.x, 0);
  }
  // It closes with the mouse.
  CloseAndExpectExit();
}

TEST_F(ProgramByMouse, AtOneAndAHalfTheScaleTheFileListHasItsFourEdges) {
  constexpr double kScale = 1.5;
  testsupport::ScopedEnvironment scale("QT_SCALE_FACTOR", "1.5");
  ASSERT_NO_FATAL_FAILURE(Start({}));
  const e2e::WindowPlace place = desktop_->Place(window_);
  // The screen as it shows (the window may stand partly off it).
  const std::string shot = root_ / "screen.png";
  int status = -1;
  testsupport::RunCommand({"import", "-window", "root", shot}, &status);
  ASSERT_EQ(status, 0);
  const rastellotest::Picture picture = e2e::ReadImage(shot);
  ASSERT_TRUE(picture.valid());
  // The list (7, 7, 326, 128 units) on the page, which starts where the
  // left and top skin end (113 and 36 units), in the screen's pixels.
  const int left = PixelsX(113) + PixelsX(7), top = PixelsY(36) + PixelsY(7);
  const int right = left + PixelsX(326), bottom = top + PixelsY(128);
  auto screenX = [&](double x) { return place.x + static_cast<int>(x * kScale); };
  auto screenY = [&](double y) { return place.y + static_cast<int>(y * kScale); };
  // Whether a pixel darker than the page's white lies on the line from
  // (x0, y0) to (x1, y1), a few pixels across an edge.
  auto lineAcross = [&](int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) continue;
        const uint8_t* pixel = picture.At(x, y);
        if (pixel[0] + pixel[1] + pixel[2] < 3 * 235) return true;
      }
    }
    return false;
  };
  // Each edge, at three places along it, below the header and above the
  // last row, where the list is empty and white.
  for (int step = 1; step <= 3; ++step) {
    const double alongY = top + (bottom - top) * step / 4.0 + 10;
    const double alongX = left + (right - left) * step / 4.0;
    EXPECT_TRUE(lineAcross(screenX(left) - 2, screenY(alongY), screenX(left) + 2, screenY(alongY)))
        << "left edge, place " << step;
    EXPECT_TRUE(
        lineAcross(screenX(right) - 3, screenY(alongY), screenX(right) + 1, screenY(alongY)))
        << "right edge, place " << step;
    EXPECT_TRUE(
        lineAcross(screenX(alongX), screenY(bottom) - 3, screenX(alongX), screenY(bottom) + 1))
        << "bottom edge, place " << step;
    EXPECT_TRUE(lineAcross(screenX(alongX), screenY(top) - 2, screenX(alongX), screenY(top) + 2))
        << "top edge, place " << step;
  }
  CloseAndExpectExit();
}

TEST_F(ProgramByMouse, TheFocusShowsAfterAFileTypedIntoTheDialogAndAConversion) {
  ASSERT_NO_FATAL_FAILURE(
      Start({{"OpenFile", in_ + "three.xps"}, {"outMode", "1"}, {"output", out_}, {"type", "4"}}));
  // The whole path typed into the file dialog's name box: its completion
  // list is still open when Enter ends the dialog.
  ClickOnPage(kAddButton);
  const std::string dialog = desktop_->WaitForOtherActiveWindow(window_, kWindowLimitSeconds);
  ASSERT_NE(dialog, "") << "no file dialog came\n" << program_->Output();
  ASSERT_TRUE(desktop_->Type(in_ + "one.xps"));
  ASSERT_TRUE(desktop_->Key("Return"));
  // The page stores the file chosen once it has added it.
  ASSERT_TRUE(
      e2e::WaitUntil(kWindowLimitSeconds,
                     [&] {
                       return ReadFile(app_ + "Settings.ini").find("OpenFile=" + in_ + "one.xps") !=
                              std::string::npos;
                     }))
      << "the file was not added\n"
      << program_->Output();
  ClickOnPage(kConvertButton);
  ASSERT_TRUE(e2e::WaitUntil(kRunLimitSeconds, [&] {
    return FileExists(out_ + "one" + Extension());
  })) << program_->Output();

  // A click into the destination edit shows its focus frame, drawn in the
  // highlight colour (blue) where the edit's border is grey without it.
  ClickOnPage(kDestinationEdit);
  auto blueOnTheBorder = [&] {
    const std::string shot = root_ / "window.png";
    int status = -1;
    testsupport::RunCommand({"import", "-window", window_, shot}, &status);
    if (status != 0) return false;
    const rastellotest::Picture picture = e2e::ReadImage(shot);
    const Point from = PagePoint({kDestinationEdit.x, kDestinationEdit.y, 0, 0});
    const Point to = PagePoint({kDestinationEdit.x + kDestinationEdit.width,
                                kDestinationEdit.y + kDestinationEdit.height, 0, 0});
    int blue = 0;
    for (int y = from.y - 2; y <= to.y + 2 && y < picture.height; ++y) {
      for (int x : {from.x - 1, from.x, from.x + 1}) {
        const uint8_t* pixel = picture.At(x, y);
        blue += pixel[2] > pixel[0] + 50;
      }
    }
    return blue > 5;
  };
  EXPECT_TRUE(e2e::WaitUntil(10, blueOnTheBorder)) << "the edit shows no focus";
  CloseAndExpectExit();
}

TEST_F(ProgramByMouse, ATabsHighlightGoesWhenThePointerJumpsOffIt) {
  ASSERT_NO_FATAL_FAILURE(Start({}));
  const Units tab = TabUnits(2);
  const Point onTab = WindowPoint(tab);
  // Left of the window, on the screen.
  const Point outside{-40, onTab.y};
  ASSERT_GE(desktop_->Place(window_).x, -outside.x) << "no room left of the window";
  ASSERT_TRUE(desktop_->MovePointer(window_, outside.x, outside.y));
  // The tab as it shows unlit, once the window is drawn: before, the
  // rectangle is of one colour.
  std::vector<uint8_t> unlit;
  ASSERT_TRUE(e2e::WaitUntil(kWindowLimitSeconds, [&] {
    unlit = PixelsIn(tab);
    for (size_t i = 3; i < unlit.size(); ++i) {
      if (unlit[i] != unlit[i % 3]) return true;
    }
    return false;
  })) << "the tab was not drawn";
  struct Case {
    const char* name;
    Point to;  // one jump from the tab, never over the window's background
  };
  const Case cases[] = {
      {"onto a button of the page", PagePoint(kAddButton)},
      {"onto the page's list", PagePoint(kFileList)},
      {"out of the window", outside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(desktop_->MovePointer(window_, onTab.x, onTab.y));
    ASSERT_TRUE(e2e::WaitUntil(kWindowLimitSeconds, [&] {
      const std::vector<uint8_t> now = PixelsIn(tab);
      return !now.empty() && now != unlit;
    })) << "the tab did not light under the pointer";
    ASSERT_TRUE(desktop_->MovePointer(window_, c.to.x, c.to.y));
    EXPECT_TRUE(e2e::WaitUntil(kWindowLimitSeconds, [&] { return PixelsIn(tab) == unlit; }))
        << "the tab stayed lit";
  }
  CloseAndExpectExit();
}

TEST_F(ProgramByMouse, RecordLogClickedOnTheOptionsPageIsStored) {
  ASSERT_NO_FATAL_FAILURE(Start({{"log", "0"}}));
  ClickTab(3);
  ClickOnPage(kRecordLog);
  // Leaving the page stores its settings.
  ClickTab(4);
  EXPECT_TRUE(e2e::WaitUntil(kWindowLimitSeconds, [&] {
    return ReadFile(app_ + "Settings.ini").find("log=1") != std::string::npos;
  })) << ReadFile(app_ + "Settings.ini");
  CloseAndExpectExit();
}

TEST_F(ProgramByMouse, ATerminationSignalAnswersAnOpenSaveDialogAsCancel) {
  // "Ask always", and one.xps's image exists: the run asks for a name.
  const std::string taken = out_ + "one" + Extension();
  WriteFile(taken, "taken");
  e2e::WriteSettings(app_, {{"autorun", "1"},
                            {"input", in_},
                            {"doutput", out_},
                            {"runsec", "1"},
                            {"second", "600"},
                            {"exists", "0"},
                            {"log", "1"},
                            {"logpath", logs_},
                            {"xdpi", "100"},
                            {"ydpi", "72"},
                            {"type", "4"}});
  program_ = std::make_unique<e2e::ProgramProcess>(app_ + "brackenfold", root_ / "session/");
  ASSERT_TRUE(program_->started());
  // The main window and the save dialog over it.
  ASSERT_TRUE(e2e::WaitUntil(kWindowLimitSeconds,
                             [&] { return desktop_->Windows("brackenfold").size() >= 2; }))
      << "no save dialog came\n"
      << program_->Output();

  ASSERT_EQ(program_->EndWithSignal(SIGTERM, kRunLimitSeconds), 0)
      << "the signal did not end the program, or not with status 0\n"
      << program_->Output();
  // Answered as Cancel: the numbered name; the run ended and wrote its log.
  EXPECT_EQ(ReadFile(taken), "taken");
  e2e::ExpectRedAndWhiteHalves(out_ + "one001" + Extension());
  const auto states =
      e2e::StatesByInput(e2e::ParseLog(ReadFile(logs_ + e2e::TodaysLogName("Monitor_"))));
  ASSERT_EQ(states.count(in_ + "one.xps"), 1u) << program_->Output();
  EXPECT_EQ(states.at(in_ + "one.xps"), "Succeed");
}

}  // namespace

// The folder-monitor page: its layout, its settings, the start and end of a
// run, and the controls' rules. Runs go through the real engine and the
// real library, on folders the tests make; a repeated run with a long
// interval keeps monitoring until the test stops it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "app/control_table.h"
#include "app/converter_dlg.h"
#include "app/directory.h"
#include "app/edition.h"
#include "platform/autostart.h"
#include "tests/app/app_test_support.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/xps_maker.h"

namespace {

using D = CDirectory;

// Serves the GUI thread until `condition` holds, at most `limitMs` (a
// guard, not a speed check). The worker's calls need the served events.
bool PumpUntil(const std::function<bool()>& condition, int limitMs = 20000) {
  QDeadlineTimer deadline(limitMs);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  return true;
}

template <typename T = QWidget>
T* Ctl(const QWidget* page, int id) {
  T* control = app::Control<T>(page, id);
  EXPECT_NE(control, nullptr) << id;
  return control;
}

QToolButton* StartButton(const QWidget* page) { return Ctl<QToolButton>(page, D::kStartButton); }

void ClickStart(const QWidget* page) { apptest::Click(StartButton(page)); }

class MonitorPage : public apptest::SettingsTest {
 protected:
  MonitorPage() {
    std::filesystem::create_directories(in_);
    std::filesystem::create_directories(out_);
  }

  // Folders that pass the check at Start.
  void WriteValidFolders() {
    WriteText("input", in_);
    WriteText("doutput", out_);
  }

  // Settings of a run that keeps monitoring (one pass, then a long wait)
  // until the test stops it.
  void WriteLongRun() {
    WriteValidFolders();
    WriteInt("runsec", 1);
    WriteText("second", "600");
  }

  // Shows `window` and turns to the monitor page as a user does.
  CDirectory* ShowMonitorPage(CConverterDlg& window) {
    window.show();
    apptest::Click(&window, window.TabRect(2).center());
    EXPECT_EQ(window.CurrentPage(), 2);
    return window.MonitorPage();
  }

  const std::string in_ = dir_ / "in/";
  const std::string out_ = dir_ / "out/";
};

TEST(DirectoryLayout, ControlsStandWhereDialogNineSays) {
  CDirectory page(nullptr, nullptr);
  EXPECT_EQ(page.size(), QSize(594, 449));
  const struct {
    int id;
    QRect geometry;
  } controls[] = {
      {D::kInputGroup, QRect(18, 10, 558, 88)},
      {D::kInputEdit, QRect(117, 39, 324, 20)},
      {D::kBrowseInputButton, QRect(450, 39, 63, 23)},
      {D::kOpenOutputButton, QRect(522, 137, 36, 23)},
      {D::kSecondsEdit, QRect(153, 280, 54, 20)},
      {D::kStatusLine, QRect(36, 341, 522, 20)},
      {D::kStartButton, QRect(216, 380, 153, 59)},
      {D::kIntervalCheck, QRect(36, 281, 113, 16)},
  };
  for (const auto& control : controls) {
    EXPECT_EQ(Ctl(&page, control.id)->geometry(), control.geometry) << control.id;
  }
  EXPECT_EQ(Ctl(&page, D::kTypeCombo)->geometry().topLeft(), QPoint(360, 254));
  EXPECT_EQ(Ctl(&page, D::kTypeCombo)->width(), 189);
  // Every control carries its id; the captions are the template's.
  const int ids[] = {1040, 1041, 1047, 1068, 1048, 1049, 1050, 1051, 1052, 1053, 1065,
                     1062, 1056, 1057, 1058, 1059, 1067, 1066, 1069, 1070, 1131};
  for (int id : ids) EXPECT_NE(app::Control(&page, id), nullptr) << id;
  EXPECT_EQ(Ctl<QLabel>(&page, D::kStatusLine)->text(), "Static");
  EXPECT_EQ(StartButton(&page)->text(), "Start");
  EXPECT_EQ(Ctl<QCheckBox>(&page, D::kDeleteSourceCheck)->text(),
            "Delete source file when success");
  EXPECT_EQ(Ctl<QLineEdit>(&page, D::kSecondsEdit)->alignment() & Qt::AlignHorizontal_Mask,
            Qt::AlignRight);
  auto* combo = Ctl<QComboBox>(&page, D::kTypeCombo);
  ASSERT_EQ(combo->count(), 8);
  EXPECT_EQ(combo->itemText(0), "BMP");
  EXPECT_EQ(combo->itemText(7), "PCX");
  EXPECT_EQ(combo->isEnabled(), app::IsAllFormatsEdition());
}

TEST_F(MonitorPage, FirstShowingLoadsTheSettingsAndMakesTheFolders) {
  const std::string input = dir_ / "made/in/";
  const std::string output = dir_ / "made/out/last";
  WriteText("input", input);
  WriteText("doutput", output);
  WriteInt("subdir", 1);
  WriteInt("keepsub", 1);
  WriteInt("winstart", 1);
  WriteText("second", "17");
  WriteInt("log", 1);
  WriteText("logpath", "/var/log/somewhere/");
  WriteInt("xdpi", 123);
  WriteInt("type", 4);
  CDirectory page(nullptr, nullptr);
  page.show();
  EXPECT_EQ(Ctl<QLineEdit>(&page, D::kInputEdit)->text().toStdString(), input);
  EXPECT_EQ(Ctl<QLineEdit>(&page, D::kOutputEdit)->text().toStdString(), output);
  // Every level that ends with a '/' is made, so the output's last is not.
  EXPECT_TRUE(std::filesystem::is_directory(input));
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "made/out"));
  EXPECT_FALSE(std::filesystem::exists(output));
  EXPECT_TRUE(Ctl<QCheckBox>(&page, D::kSubfoldersCheck)->isChecked());
  EXPECT_TRUE(Ctl<QCheckBox>(&page, D::kKeepSubfolderCheck)->isChecked());
  EXPECT_TRUE(Ctl<QCheckBox>(&page, D::kStartWithSystemCheck)->isChecked());
  EXPECT_FALSE(Ctl<QCheckBox>(&page, D::kDeleteSourceCheck)->isChecked());
  EXPECT_EQ(Ctl<QLineEdit>(&page, D::kSecondsEdit)->text(), "17");
  EXPECT_FALSE(Ctl(&page, D::kSecondsEdit)->isEnabled());  // "runsec" 0
  EXPECT_EQ(Ctl<QLabel>(&page, D::kStatusLine)->text(), "");
  EXPECT_EQ(page.logFlag, 1);
  EXPECT_EQ(page.logFolder, "/var/log/somewhere/");
  EXPECT_EQ(page.job.xdpi, 123);
  // The TIFF edition always writes TIFF and shows it.
  const int type = app::IsAllFormatsEdition() ? 4 : 6;
  EXPECT_EQ(page.job.type, type);
  EXPECT_EQ(Ctl<QComboBox>(&page, D::kTypeCombo)->currentIndex(), type);
  EXPECT_EQ(page.running.load(), 0);
}

// A stored folder longer than the page keeps is never cut into another
// folder: it is shown whole, not made, refused at Start and not typed longer.
TEST_F(MonitorPage, AStoredFolderTooLongIsShownWholeAndRefused) {
  std::string tooLong = dir_ / "";
  while (tooLong.size() <= 255) tooLong += "level/";
  WriteText("input", tooLong);
  WriteText("doutput", out_);
  CDirectory page(nullptr, nullptr);
  page.show();
  auto* edit = Ctl<QLineEdit>(&page, D::kInputEdit);
  EXPECT_EQ(edit->text().toStdString(), tooLong);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "level"));
  edit->setFocus();
  edit->end(false);
  QTest::keyClicks(edit, "x");
  EXPECT_EQ(edit->text().toStdString(), tooLong);
  apptest::ModalAnswer answer(apptest::PressButton("OK"));
  ClickStart(&page);
  EXPECT_EQ(answer.text().toStdString(), D::kNoInputFolderText);
  EXPECT_EQ(page.running.load(), 0);
  page.hide();
  EXPECT_EQ(ReadText("input"), tooLong);
}

TEST_F(MonitorPage, SavesWhenHiddenOnlyAfterItsFirstShowing) {
  WriteValidFolders();
  WriteInt("type", 3);
  {
    CDirectory page(nullptr, nullptr);
    page.hide();
    page.DestroyPage();
    EXPECT_EQ(ReadText("runsec"), "<missing>");
  }
  CDirectory page(nullptr, nullptr);
  page.show();
  Ctl<QLineEdit>(&page, D::kOutputEdit)->setText("/typed/without/slash");
  apptest::Click(Ctl<QCheckBox>(&page, D::kIntervalCheck));
  apptest::Click(Ctl<QCheckBox>(&page, D::kAutoRunCheck));
  if (app::IsAllFormatsEdition()) {
    auto* combo = Ctl<QComboBox>(&page, D::kTypeCombo);
    combo->setCurrentIndex(5);  // a change the page makes, not a choice
  }
  page.hide();
  EXPECT_EQ(ReadText("input"), in_);
  EXPECT_EQ(ReadText("doutput"), "/typed/without/slash");
  EXPECT_EQ(ReadInt("runsec"), 1);
  EXPECT_EQ(ReadInt("autorun"), 1);
  EXPECT_EQ(ReadInt("del_success"), 0);
  EXPECT_EQ(ReadText("second"), "5");
  // The TIFF edition leaves "type" alone.
  EXPECT_EQ(ReadInt("type"), app::IsAllFormatsEdition() ? 5 : 3);
}

TEST_F(MonitorPage, AChosenTypeIsWrittenAtOnce) {
  if (!app::IsAllFormatsEdition()) GTEST_SKIP() << "the TIFF edition's combo is disabled";
  CDirectory page(nullptr, nullptr);
  page.show();
  auto* combo = Ctl<QComboBox>(&page, D::kTypeCombo);
  combo->setFocus();
  QTest::keyClick(combo, Qt::Key_Down);  // TIFF to PCX, as the user picks it
  EXPECT_EQ(ReadInt("type"), 7);
  EXPECT_EQ(page.job.type, 7);
}

TEST_F(MonitorPage, AutorunWithValidFoldersMonitorsWithTheStoredOptions) {
  WriteLongRun();
  WriteInt("autorun", 1);
  WriteInt("log", 1);
  WriteText("logpath", dir_ / "logs/");
  WriteInt("ydpi", 222);
  WriteInt("exists", 1);
  CConverterDlg window(settingsPath());
  window.show();
  CDirectory* page = window.MonitorPage();
  EXPECT_EQ(window.CurrentPage(), 2);
  EXPECT_EQ(page->running.load(), 1);
  EXPECT_EQ(window.ConvertingState(), 1);
  EXPECT_EQ(StartButton(page)->text(), "Stop");
  // The run took the options and log settings stored before it started.
  EXPECT_EQ(page->job.ydpi, 222);
  EXPECT_EQ(page->logFlag, 1);
  EXPECT_EQ(page->logFolder, dir_ / "logs/");
  EXPECT_EQ(page->existsPolicy, 1);
  EXPECT_EQ(page->inputFolder.substr(0, in_.size()), in_);
  EXPECT_EQ(page->intervalSeconds, 600);
  // Its first pass finds nothing and says so.
  EXPECT_TRUE(PumpUntil([&] {
    return Ctl<QLabel>(page, D::kStatusLine)->text() ==
           "Current: Please add more supported files to the folder!";
  }));
  ClickStart(page);
  EXPECT_TRUE(PumpUntil([&] { return window.ConvertingState() == 0; }));
}

TEST_F(MonitorPage, AutorunWithAnEmptyInputFolderWarnsAndStaysIdle) {
  WriteInt("autorun", 1);
  WriteText("doutput", out_);
  apptest::ModalAnswer answer(apptest::PressButton("OK"));
  CConverterDlg window(settingsPath());
  ASSERT_TRUE(answer.answered());
  EXPECT_EQ(answer.text(), "You must select a folder for monitoring.");
  EXPECT_EQ(answer.title(), app::kProductName);
  CDirectory* page = window.MonitorPage();
  EXPECT_EQ(page->running.load(), 0);
  EXPECT_EQ(StartButton(page)->text(), "Start");
  EXPECT_EQ(window.ConvertingState(), 0);
  // Page switches are allowed again.
  window.show();
  apptest::Click(&window, window.TabRect(3).center());
  EXPECT_EQ(window.CurrentPage(), 3);
}

TEST_F(MonitorPage, StartChecksBothFolders) {
  // Folders an ordinary user may not list or enter; root may do both, so
  // those cases click Start as an ordinary user, who may reach the folders
  // they stand in.
  const std::string locked = dir_ / "locked/";
  const std::string unsearchable = dir_ / "unsearchable/";
  for (const std::string& folder : {locked, unsearchable}) {
    std::filesystem::create_directories(folder);
    testsupport::WriteFile(folder + "a.xps", testsupport::MakeXps({{96, 96, ""}}));
  }
  chmod(locked.c_str(), 0);
  chmod(unsearchable.c_str(), 0644);
  chmod(dir_.path().c_str(), 0755);
  const std::string noOrdinaryUser = testsupport::OrdinaryUserUnavailable();
  const struct {
    std::string input, output, message;
    bool ordinaryUser = false;
  } cases[] = {
      {"", out_, D::kNoInputFolderText},
      {dir_ / "absent-in/", out_, D::kNoInputFolderText},
      {dir_ / "Settings.ini", out_, D::kNoInputFolderText},
      {locked, out_, D::kNoInputFolderText, true},
      {unsearchable, out_, D::kNoInputFolderText, true},
      {in_, "", D::kNoOutputFolderText},
      {in_, dir_ / "absent-out", D::kNoOutputFolderText},
  };
  bool skipped = false;
  for (const auto& c : cases) {
    if (c.ordinaryUser && !noOrdinaryUser.empty()) {
      skipped = true;
      continue;
    }
    CDirectory page(nullptr, nullptr);
    page.show();
    Ctl<QLineEdit>(&page, D::kInputEdit)->setText(QString::fromStdString(c.input));
    Ctl<QLineEdit>(&page, D::kOutputEdit)->setText(QString::fromStdString(c.output));
    apptest::ModalAnswer answer(apptest::PressButton("OK"));
    {
      std::optional<testsupport::ScopedOrdinaryUser> user;
      if (c.ordinaryUser) user.emplace();
      ASSERT_TRUE(!user || user->active());
      ClickStart(&page);
    }
    EXPECT_EQ(answer.text().toStdString(), c.message) << c.input << " | " << c.output;
    EXPECT_EQ(answer.title(), app::kProductName);
    EXPECT_EQ(page.running.load(), 0);
    EXPECT_EQ(StartButton(&page)->text(), "Start");
  }
  if (skipped) GTEST_SKIP() << "the cases of an ordinary user: " << noOrdinaryUser;
}

TEST_F(MonitorPage, AFailedBindingWarnsAndDoesNotStart) {
  WriteValidFolders();
  WriteInt("autorun", 1);
  CDirectory page(nullptr, nullptr);
  page.SetRenderLibraryPath(dir_ / "no-such-library.so");
  apptest::ModalAnswer answer(apptest::PressButton("OK"));
  page.show();
  ASSERT_TRUE(answer.answered());
  EXPECT_EQ(answer.text(), "Can't find dynamic library: librastello.so,please reinstall!");
  EXPECT_EQ(answer.title(), "Error");
  EXPECT_EQ(page.running.load(), 0);
  // Start by hand never runs on a missing library.
  apptest::ModalAnswer again(apptest::PressButton("OK"));
  ClickStart(&page);
  EXPECT_TRUE(again.answered());
  EXPECT_EQ(page.running.load(), 0);
}

TEST_F(MonitorPage, BrowseTakesTheChosenFolderWithATrailingSlash) {
  std::filesystem::create_directories(dir_ / "Data");
  const struct {
    int button;
    int edit;
    const char* title;
    std::string choose;  // empty: Cancel
    std::string result;
  } cases[] = {
      {D::kBrowseInputButton, D::kInputEdit, D::kSelectInputTitle, dir_ / "Data", dir_ / "Data/"},
      {D::kBrowseOutputButton, D::kOutputEdit, D::kSelectOutputTitle, "/", "/"},
      {D::kBrowseOutputButton, D::kOutputEdit, D::kSelectOutputTitle, "", "unchanged"},
  };
  for (const auto& c : cases) {
    CDirectory page(nullptr, nullptr);
    page.show();
    auto* edit = Ctl<QLineEdit>(&page, c.edit);
    edit->setText("unchanged");
    bool nonNative = false;
    QString startFolder;
    apptest::ModalAnswer answer([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      nonNative = dialog->testOption(QFileDialog::DontUseNativeDialog);
      startFolder = dialog->directory().absolutePath();
      if (c.choose.empty()) {
        dialog->reject();
        return;
      }
      dialog->setDirectory(QString::fromStdString(c.choose));
      static_cast<QDialog*>(dialog)->accept();  // the dialog's own accept, as OK does
    });
    apptest::Click(Ctl<QAbstractButton>(&page, c.button));
    ASSERT_TRUE(answer.answered());
    EXPECT_EQ(answer.title(), c.title);
    EXPECT_TRUE(nonNative);
    // At the root of the folder tree, not in the working folder.
    EXPECT_EQ(startFolder, QStringLiteral("/"));
    EXPECT_EQ(edit->text().toStdString(), c.result) << c.choose;
  }
}

TEST_F(MonitorPage, OpenHandsEachFolderToTheDesktop) {
  WriteValidFolders();
  apptest::FakeOpener opener;
  CDirectory page(nullptr, nullptr);
  page.show();
  apptest::Click(Ctl<QAbstractButton>(&page, D::kOpenInputButton));
  EXPECT_EQ(opener.WaitForCalls(1), QStringList{QString::fromStdString(in_)});
  apptest::Click(Ctl<QAbstractButton>(&page, D::kOpenOutputButton));
  EXPECT_EQ(opener.WaitForCalls(2),
            (QStringList{QString::fromStdString(in_), QString::fromStdString(out_)}));
}

TEST_F(MonitorPage, TheIntervalCheckRulesTheSecondsEditAlsoAroundARun) {
  WriteValidFolders();
  CDirectory page(nullptr, nullptr);
  page.show();
  auto* seconds = Ctl(&page, D::kSecondsEdit);
  auto* check = Ctl<QCheckBox>(&page, D::kIntervalCheck);
  EXPECT_FALSE(seconds->isEnabled());
  check->click();
  EXPECT_TRUE(seconds->isEnabled());
  check->click();
  EXPECT_FALSE(seconds->isEnabled());

  // Unticked: a single pass; the edit stays disabled during and after it.
  ClickStart(&page);
  EXPECT_EQ(page.running.load(), 1);
  EXPECT_FALSE(seconds->isEnabled());
  EXPECT_FALSE(check->isEnabled());
  ASSERT_TRUE(PumpUntil([&] { return !page.WorkerActive(); }));
  EXPECT_FALSE(seconds->isEnabled());
  EXPECT_TRUE(check->isEnabled());

  // Ticked: disabled while monitoring, enabled again after the Stop.
  check->click();
  ClickStart(&page);
  EXPECT_FALSE(seconds->isEnabled());
  ClickStart(&page);
  ASSERT_TRUE(PumpUntil([&] { return !page.WorkerActive(); }));
  EXPECT_TRUE(seconds->isEnabled());
}

TEST_F(MonitorPage, TheSecondsEditTakesThreeDigitsButKeepsALongerStoredText) {
  CDirectory page(nullptr, nullptr);
  page.show();
  auto* seconds = Ctl<QLineEdit>(&page, D::kSecondsEdit);
  Ctl<QCheckBox>(&page, D::kIntervalCheck)->click();
  seconds->clear();
  seconds->setFocus();
  QTest::keyClicks(seconds, "1x2-3 4");
  EXPECT_EQ(seconds->text(), "123");
  QTest::keyClick(seconds, Qt::Key_Backspace);
  QTest::keyClicks(seconds, "9");
  EXPECT_EQ(seconds->text(), "129");
  page.hide();
  page.DestroyPage();

  // A stored 1234 is shown and used; typing cannot grow it, deleting may.
  WriteLongRun();
  WriteText("second", "1234");
  CDirectory stored(nullptr, nullptr);
  stored.show();
  auto* edit = Ctl<QLineEdit>(&stored, D::kSecondsEdit);
  EXPECT_EQ(edit->text(), "1234");
  edit->setFocus();
  edit->end(false);
  QTest::keyClicks(edit, "5");
  EXPECT_EQ(edit->text(), "1234");
  ClickStart(&stored);
  EXPECT_EQ(stored.intervalSeconds, 1234);
  ClickStart(&stored);
  ASSERT_TRUE(PumpUntil([&] { return !stored.WorkerActive(); }));
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->text(), "123");
}

TEST_F(MonitorPage, StartWithWindowsWritesAndRemovesTheAutostartEntry) {
  const std::string config = dir_ / "config";
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old != nullptr ? old : "";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  const std::string entry = platform::AutostartEntryPath(app::kProductName);
  ASSERT_EQ(entry, config + "/autostart/" + app::kProductName + ".desktop");

  CDirectory page(nullptr, nullptr);
  page.show();
  auto* check = Ctl<QCheckBox>(&page, D::kStartWithSystemCheck);
  apptest::Click(check);
  ASSERT_TRUE(testsupport::FileExists(entry));
  const std::string text = testsupport::ReadFile(entry);
  const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
  EXPECT_NE(text.find("\nName=" + std::string(app::kProductName) + "\n"), std::string::npos);
  EXPECT_NE(text.find("\nExec=" + platform::DesktopExecArgument(program) + "\n"), std::string::npos)
      << text;
  int status = -1;
  const std::string complaints = testsupport::RunCommand({"desktop-file-validate", entry}, &status);
  EXPECT_EQ(status, 0) << complaints;
  // The tick itself is saved with the other settings, when the page hides.
  EXPECT_EQ(ReadText("winstart"), "<missing>");

  apptest::Click(check);
  EXPECT_FALSE(testsupport::FileExists(entry));
  page.hide();
  EXPECT_EQ(ReadInt("winstart"), 0);
  if (old != nullptr) {
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
}

TEST_F(MonitorPage, StopKeepsTheButtonDisabledUntilTheRunHasEnded) {
  WriteLongRun();
  CConverterDlg window(settingsPath());
  CDirectory* page = ShowMonitorPage(window);
  ClickStart(page);
  ASSERT_EQ(page->running.load(), 1);
  EXPECT_EQ(window.ConvertingState(), 1);
  const int lockedIds[] = {D::kBrowseInputButton, D::kBrowseOutputButton, D::kSubfoldersCheck,
                           D::kDeleteSourceCheck, D::kKeepSubfolderCheck, D::kStartWithSystemCheck,
                           D::kAutoRunCheck,      D::kIntervalCheck,      D::kSecondsEdit};
  for (int id : lockedIds) EXPECT_FALSE(Ctl(page, id)->isEnabled()) << id;
  const int openIds[] = {D::kInputEdit, D::kOutputEdit, D::kOpenInputButton, D::kOpenOutputButton};
  for (int id : openIds) EXPECT_TRUE(Ctl(page, id)->isEnabled()) << id;
  EXPECT_TRUE(PumpUntil([&] { return !Ctl<QLabel>(page, D::kStatusLine)->text().isEmpty(); }));

  ClickStart(page);  // now "Stop"
  bool disabledThroughout = true;
  ASSERT_TRUE(PumpUntil([&] {
    // Until the run gives the page back (the button reads "Start" again), the
    // button stays disabled; the worker's flag drops only a moment later.
    if (StartButton(page)->text() == "Stop" && StartButton(page)->isEnabled())
      disabledThroughout = false;
    return !page->WorkerActive();
  }));
  EXPECT_TRUE(disabledThroughout);
  EXPECT_TRUE(StartButton(page)->isEnabled());
  EXPECT_EQ(StartButton(page)->text(), "Start");
  EXPECT_EQ(Ctl<QLabel>(page, D::kStatusLine)->text(), "");
  EXPECT_EQ(window.ConvertingState(), 0);
  for (int id : lockedIds) EXPECT_TRUE(Ctl(page, id)->isEnabled()) << id;
}

TEST_F(MonitorPage, StopDuringAPageDoesNotWaitForTheNextOne) {
  // Page 1 takes the renderer a few seconds at 300 dpi, page 2 minutes.
  // The library's thread starts drawing page 2 ahead just before page 1 is
  // drawn; Stop comes then.
  testsupport::WriteFile(in_ + "heavy.xps", testsupport::XpsCurvesPages(250, 30000));
  WriteValidFolders();
  WriteInt("type", 4);
  WriteInt("xdpi", 300);
  WriteInt("ydpi", 300);
  CConverterDlg window(settingsPath());
  CDirectory* page = ShowMonitorPage(window);
  ClickStart(page);
  ASSERT_TRUE(PumpUntil([] { return testsupport::HasThreadNamed(getpid(), "rastello-ahead"); }));

  ClickStart(page);  // now "Stop"
  // Page 1 is finished and page 2 abandoned: the run gives the page back
  // long before page 2 could be drawn. Page 2 holds 120 times page 1's
  // curves, so two minutes leave a slow, loaded machine room for page 1 and
  // still end far sooner than page 2 would.
  EXPECT_TRUE(PumpUntil(
      [&] { return StartButton(page)->text() == "Start" && StartButton(page)->isEnabled(); },
      120000));
  EXPECT_TRUE(PumpUntil([&] { return !page->WorkerActive(); }));
  EXPECT_EQ(window.ConvertingState(), 0);
  EXPECT_TRUE(testsupport::FileExists(in_ + "heavy.xps"));
  EXPECT_EQ(testsupport::FolderEntries(out_),
            std::vector<std::string>{std::string("heavy0001") +
                                     (app::IsAllFormatsEdition() ? ".png" : ".tif")});
}

TEST_F(MonitorPage, ARunThatEndsByItselfKeepsItsLastStatus) {
  WriteValidFolders();
  CDirectory page(nullptr, nullptr);
  page.show();
  ClickStart(&page);
  ASSERT_TRUE(PumpUntil([&] { return !page.WorkerActive(); }));
  EXPECT_EQ(Ctl<QLabel>(&page, D::kStatusLine)->text(),
            "Current: Please add more supported files to the folder!");
  EXPECT_EQ(StartButton(&page)->text(), "Start");
  EXPECT_EQ(page.running.load(), 0);
  // The next showing empties it.
  page.hide();
  page.show();
  EXPECT_EQ(Ctl<QLabel>(&page, D::kStatusLine)->text(), "");
}

TEST_F(MonitorPage, ALogThatCannotBeWrittenIsSaidOnceInABox) {
  WriteValidFolders();
  const std::string blocker = dir_ / "a-file";
  testsupport::WriteFile(blocker, "not a folder");
  const std::string logs = blocker + "/logs/";
  WriteInt("log", 1);
  WriteText("logpath", logs);
  CDirectory page(nullptr, nullptr);
  page.show();
  // Every message box is read and closed with OK.
  std::vector<QString> texts, titles;
  QTimer boxes;
  QObject::connect(&boxes, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible() || box->windowHandle() == nullptr ||
        !box->windowHandle()->isExposed() || box->property("read").toBool()) {
      return;
    }
    box->setProperty("read", true);
    texts.push_back(box->text());
    titles.push_back(box->windowTitle());
    apptest::PressButton("OK")(box);
  });
  boxes.start(10);
  // Two runs of a single pass: each flushes its log at its start, after its
  // pass and at its end.
  for (int run = 0; run < 2; ++run) {
    ClickStart(&page);
    ASSERT_TRUE(PumpUntil([&] { return !page.WorkerActive(); }));
  }
  ASSERT_EQ(texts.size(), 1u);
  const std::string text = texts[0].toStdString();
  const std::string start = "The log cannot be written to " + logs + "Monitor_";
  const std::string end = ".log: Not a directory";
  EXPECT_EQ(text.rfind(start, 0), 0u) << text;
  EXPECT_TRUE(text.size() > end.size() &&
              text.compare(text.size() - end.size(), end.size(), end) == 0)
      << text;
  EXPECT_EQ(titles[0], app::kProductName);
}

// "Ask always" with an existing image: the worker asks through a save
// dialog on the GUI thread and waits for the answer; Cancel gives the
// numbered name.
TEST_F(MonitorPage, AskAlwaysAsksFromTheRunAndCancelNumbersTheName) {
  WriteValidFolders();
  WriteInt("exists", 0);
  WriteInt("type", 4);
  const std::string extension = app::IsAllFormatsEdition() ? ".png" : ".tif";
  testsupport::WriteFile(
      in_ + "one.xps",
      testsupport::MakeXps({{96, 96, testsupport::XpsRectangle(0, 0, 48, 96, "#FF0000FF")}}));
  testsupport::WriteFile(out_ + "one" + extension, "taken");
  CDirectory page(nullptr, nullptr);
  page.show();
  bool nonNative = false;
  apptest::ModalAnswer answer([&](QWidget* modal) {
    if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
      nonNative = dialog->testOption(QFileDialog::DontUseNativeDialog);
      EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
      EXPECT_EQ(dialog->nameFilters().join('|').toStdString(), app::IsAllFormatsEdition()
                                                                   ? "PNG File(*.png) (*.png)"
                                                                   : "TIFF File(*.tif) (*.tif)");
    }
    static_cast<QDialog*>(modal)->reject();
  });
  ClickStart(&page);
  ASSERT_TRUE(PumpUntil([&] { return !page.WorkerActive(); }));
  ASSERT_TRUE(answer.answered());
  EXPECT_EQ(answer.title(), app::kProductName);
  EXPECT_TRUE(nonNative);
  EXPECT_EQ(testsupport::ReadFile(out_ + "one" + extension), "taken");
  EXPECT_TRUE(testsupport::FileExists(out_ + "one001" + extension));
}

TEST_F(MonitorPage, TheTiffEditionsTypeComboStaysDisabled) {
  if (!app::IsTiffEdition()) GTEST_SKIP() << "the all-formats edition's combo is live";
  WriteValidFolders();
  WriteInt("type", 2);
  CDirectory page(nullptr, nullptr);
  page.show();
  auto* combo = Ctl<QComboBox>(&page, D::kTypeCombo);
  EXPECT_EQ(combo->currentText(), "TIFF");
  EXPECT_FALSE(combo->isEnabled());
  ClickStart(&page);
  ASSERT_TRUE(PumpUntil([&] { return !page.WorkerActive(); }));
  EXPECT_FALSE(combo->isEnabled());
  page.hide();
  EXPECT_EQ(ReadInt("type"), 2);
}

TEST_F(MonitorPage, EnterAndEscapeDoNothing) {
  WriteValidFolders();
  CDirectory page(nullptr, nullptr);
  page.show();
  apptest::PressEnterAndEscape(Ctl(&page, D::kInputEdit));
  apptest::PressEnterAndEscape(&page);
  EXPECT_TRUE(page.isVisible());
  EXPECT_EQ(page.running.load(), 0);
}

}  // namespace

// How the program ends other than by its close picture: a termination
// signal (raised in this process, so the real handlers and the real watch
// answer it) ends the main window as its close does, also while a run's save
// dialog waits for an answer; and a start that cannot go on ends the program
// with status 1: on a desk once its message is closed, and where nobody sees
// a window instead of waiting on a box.
#include "app/termination.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "app/control_table.h"
#include "app/converter_dlg.h"
#include "app/directory.h"
#include "app/edition.h"
#include "app/maindlg.h"
#include "app/unseen_windows.h"
#include "tests/app/app_test_support.h"
#include "tests/support/xps_maker.h"

namespace {

class ProgramEndTest : public apptest::SettingsTest {
 protected:
  ProgramEndTest() {
    // A start that failed in an earlier test of this process is forgotten.
    app::ForgetProgramEnd();
    app::WatchTerminationSignals();
  }
  ~ProgramEndTest() override {
    // The next test starts with no end asked for, on a desk where windows
    // are seen.
    app::ForgetProgramEnd();
    app::SetWindowsUnseen(false);
  }

  // Runs `window` as the program does; `whileRunning` runs once its event
  // loop does. False when the window was still open after a guard of 60
  // seconds (a hung end), which then closes it.
  static bool RunUntilClosed(CConverterDlg& window, std::function<void()> whileRunning) {
    QTimer::singleShot(0, &window, std::move(whileRunning));
    bool guardFired = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &window, [&] {
      guardFired = true;
      window.done(QDialog::Accepted);
    });
    guard.start(60000);
    app::RunMainWindow(&window);
    return !guardFired;
  }
};

TEST_F(ProgramEndTest, ASignalEndsTheWindowAsItsCloseDoesAndKeepsWhatWasChosen) {
  const std::string chosen = dir_ / "chosen/";
  {
    CConverterDlg window(settingsPath());
    CMaindlg* list = window.ListPage();
    ASSERT_TRUE(RunUntilClosed(window, [&] {
      // DPI 200 and a destination, chosen in the window; then the session
      // ends.
      app::Control<QComboBox>(list, CMaindlg::kXDpiCombo)->setEditText("200");
      apptest::Click(app::Control(list, CMaindlg::kDestinationRadio), QPoint(4, 4));
      app::Control<QLineEdit>(list, CMaindlg::kDestinationEdit)
          ->setText(QString::fromStdString(chosen));
      raise(SIGTERM);
    }));
    EXPECT_EQ(window.result(), QDialog::Rejected);
  }
  EXPECT_TRUE(app::ProgramEnding());
  EXPECT_EQ(app::ProgramExitStatus(), 0);
  EXPECT_EQ(ReadInt("xdpi"), 200);
  EXPECT_EQ(ReadInt("outMode"), 1);
  EXPECT_EQ(ReadText("output"), chosen);
  // The options page saved too.
  EXPECT_EQ(ReadInt("exists"), 2);
}

TEST_F(ProgramEndTest, ASignalWhileTheSaveDialogIsOpenAnswersCancelAndEndsTheRun) {
  const std::string in = dir_ / "in/";
  const std::string out = dir_ / "out/";
  const std::string logs = dir_ / "logs/";
  for (const std::string& folder : {in, out, logs}) std::filesystem::create_directories(folder);
  const std::string extension = app::IsAllFormatsEdition() ? ".png" : ".tif";
  testsupport::WriteFile(
      in + "one.xps",
      testsupport::MakeXps({{96, 96, testsupport::XpsRectangle(0, 0, 48, 96, "#FF0000FF")}}));
  testsupport::WriteFile(out + "one" + extension, "taken");
  WriteInt("autorun", 1);
  WriteText("input", in);
  WriteText("doutput", out);
  WriteInt("runsec", 1);
  WriteText("second", "600");
  WriteInt("exists", 0);
  WriteInt("type", 4);
  WriteInt("log", 1);
  WriteText("logpath", logs);
  bool dialogSeen = false;
  {
    CConverterDlg window(settingsPath());
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QFileDialog*>(widget) == nullptr || !widget->isVisible()) continue;
        watch.stop();
        dialogSeen = true;
        raise(SIGTERM);
        return;
      }
    });
    ASSERT_TRUE(RunUntilClosed(window, [&] { watch.start(10); }));
    EXPECT_FALSE(window.MonitorPage()->WorkerActive());
  }
  EXPECT_TRUE(dialogSeen);
  // Cancel's answer: the numbered name; the run's log is written.
  EXPECT_EQ(testsupport::ReadFile(out + "one" + extension), "taken");
  EXPECT_TRUE(testsupport::FileExists(out + "one001" + extension));
  std::string log;
  for (const std::string& name : testsupport::FolderEntries(logs)) {
    log += testsupport::ReadFile(logs + name);
  }
  EXPECT_NE(log.find("[Input]: " + in + "one.xps"), std::string::npos) << log;
  EXPECT_EQ(ReadInt("autorun"), 1);
}

TEST_F(ProgramEndTest, OnADeskAStartThatCannotGoOnEndsWithStatusOneOnceItsMessageIsClosed) {
  CConverterDlg window(settingsPath());
  window.show();
  // The file list of a program without its library: the message comes while
  // the page is built, and the user closes it.
  apptest::ModalAnswer ok(apptest::PressButton("OK"));
  CMaindlg page(&window, nullptr, dir_ / "nowhere/librastello.so");
  ASSERT_TRUE(ok.answered());
  EXPECT_EQ(ok.text(), "Can't find dynamic library: librastello.so,please reinstall!");
  QObject::connect(&page, &CPage::CloseRequested, &window, &QDialog::reject);
  ASSERT_TRUE(RunUntilClosed(window, [] {}));
  EXPECT_EQ(window.result(), QDialog::Rejected);
  EXPECT_EQ(app::ProgramExitStatus(), app::kStartFailedStatus);
}

TEST_F(ProgramEndTest, WhereNobodySeesWindowsAStartThatCannotGoOnEndsWithStatusOne) {
  app::SetWindowsUnseen(true);
  // Monitoring at start, with no input folder: the check at Start fails.
  WriteInt("autorun", 1);
  CConverterDlg window(settingsPath());
  EXPECT_TRUE(app::ProgramEnding());
  EXPECT_EQ(app::ProgramExitStatus(), app::kStartFailedStatus);
  // The window is not run at all: nothing waits on it.
  bool ran = false;
  QTimer::singleShot(0, &window, [&] {
    ran = true;
    window.done(QDialog::Accepted);
  });
  app::RunMainWindow(&window);
  EXPECT_FALSE(ran);
}

}  // namespace

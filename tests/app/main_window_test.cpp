// The main window: page switching by the tabs, the refusal while a run is
// active, the autorun start, the converting state from a worker, the close
// request, hover pictures, dragging, and the keys that must close nothing.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <thread>
#include <utility>
#include <vector>

#include "app/control_table.h"
#include "app/converter_dlg.h"
#include "app/directory.h"
#include "app/edition.h"
#include "app/gui_thread.h"
#include "app/maindlg.h"
#include "app/ppre.h"
#include "tests/app/app_test_support.h"

namespace {

using apptest::Click;
using apptest::ModalAnswer;
using apptest::MoveMouse;
using apptest::PressButton;

class MainWindowTest : public apptest::SettingsTest {
 protected:
  // The shown page, checked against the markers and the pages' visibility.
  static int ShownPage(const CConverterDlg& window) {
    int shown = 0;
    for (int n = 1; n <= 4; ++n) {
      const bool pageShown = !window.Page(n)->isHidden();
      const bool markerShown = !app::Control(&window, 1014 + n)->isHidden();
      EXPECT_EQ(pageShown, markerShown) << "page " << n;
      if (pageShown) {
        EXPECT_EQ(shown, 0) << "two pages shown";
        shown = n;
      }
    }
    return shown;
  }

  static void ClickTab(CConverterDlg& window, int n) { Click(&window, window.TabRect(n).center()); }
};

TEST_F(MainWindowTest, StartsOnTheFileListWithoutASettingsFile) {
  CConverterDlg window(settingsPath());
  EXPECT_EQ(window.CurrentPage(), 1);
  EXPECT_EQ(window.ConvertingState(), 0);
  EXPECT_EQ(ShownPage(window), 1);
  EXPECT_EQ(window.windowTitle(), QString::fromUtf8(app::kProductName));
  EXPECT_EQ(app::Control<QLabel>(&window, 1008)->text(), QString::fromUtf8(app::kProductName));
  EXPECT_EQ(app::SettingsPath(), settingsPath());
}

TEST_F(MainWindowTest, DisabledControlsOnThePagesShowGreyText) {
  CConverterDlg window(settingsPath());
  window.show();
  // The page frame draws its line in black; the pages' text must not take
  // that colour in every state, or a disabled radio looks enabled.
  for (int n = 1; n <= 4; ++n) {
    const QPalette palette = window.Page(n)->palette();
    EXPECT_NE(palette.color(QPalette::Disabled, QPalette::WindowText),
              palette.color(QPalette::Active, QPalette::WindowText))
        << "page " << n;
  }
  // The RLE radio is disabled for the fresh settings' colour.
  const auto* rle = app::Control<QAbstractButton>(window.Page(1), 1120);
  ASSERT_FALSE(rle->isEnabled());
  EXPECT_EQ(rle->palette().color(QPalette::Disabled, QPalette::WindowText),
            QApplication::palette().color(QPalette::Disabled, QPalette::WindowText));
}

TEST_F(MainWindowTest, TabsSwitchPagesAndMarkers) {
  CConverterDlg window(settingsPath());
  window.show();
  for (int n : {3, 4, 2, 1, 4}) {
    ClickTab(window, n);
    EXPECT_EQ(window.CurrentPage(), n);
    EXPECT_EQ(ShownPage(window), n);
  }
}

// The tabs take no focus: a page switch must not leave the keyboard on an
// edit of the page it hid, where typed text would change a setting unseen.
TEST_F(MainWindowTest, KeysTypedAfterAPageSwitchNeverReachTheHiddenPage) {
  CConverterDlg window(settingsPath());
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  ClickTab(window, 2);
  auto* input = app::Control<QLineEdit>(window.MonitorPage(), CDirectory::kInputEdit);
  Click(input);
  ASSERT_EQ(QApplication::focusWidget(), input);
  QTest::keyClick(window.windowHandle(), Qt::Key_A);
  ASSERT_EQ(input->text(), "a");

  for (int n : {1, 3, 4}) {
    ClickTab(window, n);
    QTest::keyClick(window.windowHandle(), Qt::Key_B);
    EXPECT_EQ(input->text(), "a") << "page " << n;
    const QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus == nullptr || focus->isVisible()) << "page " << n;
  }
}

TEST_F(MainWindowTest, ReleaseInATabSwitchesWhereverThePressWas) {
  CConverterDlg window(settingsPath());
  window.show();
  QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, QPoint(60, 420));
  QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, window.TabRect(3).center());
  EXPECT_EQ(window.CurrentPage(), 3);
}

TEST_F(MainWindowTest, AClickOnTheCurrentTabSavesAndLoadsNothing) {
  CConverterDlg window(settingsPath());
  window.show();
  ClickTab(window, 3);
  auto* after = app::Control<QComboBox>(window.OptionsPage(), 1045);
  ASSERT_EQ(after->currentIndex(), 0);
  // A value the options page would load if shown again, and overwrite if hidden.
  WriteInt("after", 4);
  ClickTab(window, 3);
  EXPECT_EQ(after->currentIndex(), 0) << "the page loaded its settings again";
  EXPECT_EQ(ReadInt("after"), 4) << "the page saved its settings";
  // Leaving the page saves it, as usual.
  ClickTab(window, 4);
  EXPECT_EQ(ReadInt("after"), 0);
}

TEST_F(MainWindowTest, WhileConvertingTabsAndCloseAreRefused) {
  CConverterDlg window(settingsPath());
  window.show();
  EXPECT_EQ(window.OnConvertingState(1), 1);
  const QPoint targets[] = {window.TabRect(1).center(), window.TabRect(2).center(),
                            window.TabRect(3).center(), window.TabRect(4).center(),
                            window.CloseRect().center()};
  for (const QPoint& target : targets) {
    ModalAnswer answer(PressButton(QStringLiteral("OK")));
    Click(&window, target);
    EXPECT_TRUE(answer.answered());
    EXPECT_EQ(answer.text(), QString::fromUtf8(CConverterDlg::kRefusalText));
    EXPECT_EQ(answer.title(), QString::fromUtf8(app::kProductName));
    EXPECT_EQ(window.CurrentPage(), 1);
    EXPECT_EQ(ShownPage(window), 1);
    EXPECT_TRUE(window.isVisible());
  }
  // A close asked by the window system is refused the same way.
  {
    ModalAnswer answer(PressButton(QStringLiteral("OK")));
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(answer.answered());
    EXPECT_EQ(answer.text(), QString::fromUtf8(CConverterDlg::kRefusalText));
    EXPECT_TRUE(window.isVisible());
  }
  // Minimising still works.
  Click(&window, window.MinimizeRect().center());
  EXPECT_TRUE(window.windowState() & Qt::WindowMinimized);
  EXPECT_TRUE(window.isVisible());
  // Once the run has ended the tabs work again.
  window.showNormal();
  EXPECT_EQ(window.OnConvertingState(0), 1);
  ClickTab(window, 2);
  EXPECT_EQ(window.CurrentPage(), 2);
}

TEST_F(MainWindowTest, CloseEndsTheWindowAsOk) {
  CConverterDlg window(settingsPath());
  window.show();
  Click(&window, window.CloseRect().center());
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.result(), QDialog::Accepted);
}

TEST_F(MainWindowTest, MinimiseHidesItsHighlight) {
  CConverterDlg window(settingsPath());
  window.show();
  MoveMouse(&window, window.MinimizeRect().center());
  EXPECT_FALSE(app::Control(&window, 1004)->isHidden());
  Click(&window, window.MinimizeRect().center());
  EXPECT_TRUE(window.windowState() & Qt::WindowMinimized);
  EXPECT_TRUE(app::Control(&window, 1004)->isHidden());
}

TEST_F(MainWindowTest, CloseRequestEndsTheWindowEvenWhileConverting) {
  CConverterDlg window(settingsPath());
  window.show();
  window.OnConvertingState(1);
  window.ListPage()->RequestMainWindowClose();
  EXPECT_TRUE(window.isVisible()) << "the request waits for the event loop";
  QCoreApplication::processEvents();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.result(), QDialog::Rejected);
}

TEST_F(MainWindowTest, CloseRequestMadeDuringSetUpEndsTheModalRun) {
  CConverterDlg window(settingsPath());
  window.MonitorPage()->RequestMainWindowClose();
  EXPECT_EQ(window.exec(), QDialog::Rejected);
}

TEST_F(MainWindowTest, AutorunStartsOnTheMonitorPageAsConverting) {
  WriteInt("autorun", 1);
  // Valid folders and a long interval: the monitor page starts monitoring
  // and goes on until it is stopped.
  std::filesystem::create_directories(dir_ / "in");
  std::filesystem::create_directories(dir_ / "out");
  WriteText("input", dir_ / "in/");
  WriteText("doutput", dir_ / "out/");
  WriteInt("runsec", 1);
  WriteText("second", "600");
  CConverterDlg window(settingsPath());
  EXPECT_EQ(window.CurrentPage(), 2);
  EXPECT_EQ(window.ConvertingState(), 1);
  EXPECT_EQ(ShownPage(window), 2);
  window.show();
  {
    ModalAnswer answer(PressButton(QStringLiteral("OK")));
    ClickTab(window, 1);
    EXPECT_TRUE(answer.answered());
    EXPECT_EQ(window.CurrentPage(), 2);
  }
  // The monitor page ends its run when it is stopped.
  apptest::Click(app::Control<QAbstractButton>(window.MonitorPage(), CDirectory::kStartButton));
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.ConvertingState() == 0; }, 20000));
  EXPECT_EQ(ShownPage(window), 2);
  ClickTab(window, 1);
  EXPECT_EQ(window.CurrentPage(), 1);
}

TEST_F(MainWindowTest, AMessageOfTheAutorunStartShowsOnTheCentredWindow) {
  // No folders: the monitor's start refuses them with a message box while
  // the window is being made.
  WriteInt("autorun", 1);
  QPoint windowPlace(-1, -1);
  QSize windowSize;
  ModalAnswer answer([&](QWidget* modal) {
    const QWidget* main = modal->parentWidget()->window();
    windowPlace = main->pos();
    windowSize = main->size();
    PressButton(QStringLiteral("OK"))(modal);
  });
  CConverterDlg window(settingsPath());
  ASSERT_TRUE(answer.answered());
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(windowPlace, screen.center() - QRect(QPoint(), windowSize).center());
}

TEST_F(MainWindowTest, AutorunOtherThanOneStartsOnTheFileList) {
  for (const char* value : {"0", "2", "yes", "-1"}) {
    WriteText("autorun", value);
    CConverterDlg window(settingsPath());
    EXPECT_EQ(window.CurrentPage(), 1) << value;
    EXPECT_EQ(window.ConvertingState(), 0) << value;
  }
}

TEST_F(MainWindowTest, ConvertingStateFromAWorkerWaitsForTheGuiThread) {
  CConverterDlg window(settingsPath());
  const std::vector<std::pair<const char*, engine::RunView*>> pages = {
      {"file list", window.ListPage()}, {"folder monitor", window.MonitorPage()}};
  for (const auto& [name, page] : pages) {
    std::atomic<bool> handled{false};
    QEventLoop loop;
    std::thread worker([&] {
      page->SetConvertingState(1);
      // The main window has handled the state by the time the call returns.
      handled = window.ConvertingState() == 1;
      app::RunOnGuiThread(&window, [&] { loop.quit(); });
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    worker.join();
    EXPECT_TRUE(handled) << name;
    // On the GUI thread the state is handled at once.
    page->SetConvertingState(0);
    EXPECT_EQ(window.ConvertingState(), 0) << name;
  }
}

TEST_F(MainWindowTest, EnterAndEscapeCloseNothing) {
  CConverterDlg window(settingsPath());
  window.show();
  apptest::PressEnterAndEscape(&window);
  ClickTab(window, 3);
  auto* edit = app::Control<QLineEdit>(window.OptionsPage(), 1043);
  auto* combo = app::Control<QComboBox>(window.OptionsPage(), 1045);
  for (QWidget* target : {static_cast<QWidget*>(edit), static_cast<QWidget*>(combo),
                          static_cast<QWidget*>(window.OptionsPage())}) {
    target->setFocus();
    apptest::PressEnterAndEscape(target);
  }
  QCoreApplication::processEvents();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.CurrentPage(), 3);
  EXPECT_EQ(combo->currentIndex(), 0);
}

TEST_F(MainWindowTest, HighlightsFollowTheMouse) {
  CConverterDlg window(settingsPath());
  window.show();
  const int tab1Hot = app::IsTiffEdition() ? 1133 : 1021;
  struct Spot {
    QPoint point;
    int shown;  // the one highlighted picture, or 0
  };
  const Spot spots[] = {
      {window.MinimizeRect().center(), 1004},
      {window.CloseRect().center(), 1007},
      {window.TabRect(1).center(), tab1Hot},
      {window.TabRect(2).center(), 1023},
      {window.TabRect(3).center(), 1025},
      {window.TabRect(4).center(), 1027},
      {QPoint(60, 420), 0},
  };
  for (const Spot& spot : spots) {
    MoveMouse(&window, spot.point);
    for (int id : {1004, 1007, 1021, 1133, 1023, 1025, 1027}) {
      EXPECT_EQ(!app::Control(&window, id)->isHidden(), id == spot.shown)
          << "picture " << id << " at " << spot.point.x() << "," << spot.point.y();
    }
  }
}

// The pointer moves as the platform moves it: the window sees it enter and
// leave, and its own hit-testing gives each move to the widget under it. A
// jump straight from a picture onto the page or off the window never
// crosses the window's background, so no move of the window's own tells it
// the pointer has gone.
TEST_F(MainWindowTest, AHighlightGoesWhenThePointerJumpsOffItsPicture) {
  CConverterDlg window(settingsPath());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto pointerTo = [&window](QPoint point) {
    QCursor::setPos(window.mapToGlobal(point));
    QCoreApplication::processEvents();
  };
  auto onPage = [&window](int id) {
    const QWidget* control = app::Control(window.ListPage(), id);
    return control->mapTo(&window, control->rect().center());
  };
  const int tab1Hot = app::IsTiffEdition() ? 1133 : 1021;
  const QPoint skin(60, 420);  // the window's background, away from every picture
  struct Case {
    const char* name;
    QPoint from;
    int hot;  // its highlighted picture
    QPoint to;
    int hotThere;  // the picture highlighted there, or 0
  };
  const Case cases[] = {
      {"tab 2 onto a button of the page", window.TabRect(2).center(), 1023,
       onPage(CMaindlg::kAddButton), 0},
      {"tab 3 onto the page's list", window.TabRect(3).center(), 1025, onPage(CMaindlg::kFileList),
       0},
      {"tab 4 onto a drop-down of the page", window.TabRect(4).center(), 1027,
       onPage(CMaindlg::kTypeCombo), 0},
      {"tab 1 out of the window to the left", window.TabRect(1).center(), tab1Hot,
       QPoint(-30, window.TabRect(1).center().y()), 0},
      {"tab 4 out of the window below", window.TabRect(4).center(), 1027,
       QPoint(window.TabRect(4).center().x(), window.height() + 30), 0},
      {"close out of the window above", window.CloseRect().center(), 1007,
       QPoint(window.CloseRect().center().x(), -30), 0},
      {"tab 2 onto tab 3", window.TabRect(2).center(), 1023, window.TabRect(3).center(), 1025},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pointerTo(skin);
    pointerTo(c.from);
    ASSERT_FALSE(app::Control(&window, c.hot)->isHidden());
    pointerTo(c.to);
    for (int id : {1004, 1007, 1021, 1133, 1023, 1025, 1027}) {
      EXPECT_EQ(!app::Control(&window, id)->isHidden(), id == c.hotThere) << "picture " << id;
    }
  }
}

TEST_F(MainWindowTest, ARefusedClickLeavesTheHighlightWhereTheMouseIs) {
  CConverterDlg window(settingsPath());
  window.show();
  window.OnConvertingState(1);
  struct Case {
    const char* name;
    QPoint target;    // clicked while converting
    int hot;          // its highlighted picture
    bool leaveByKey;  // the message is answered by key, the mouse left on the target
  };
  const Case cases[] = {
      {"tab 3, OK clicked", window.TabRect(3).center(), 1025, false},
      {"tab 2, OK clicked", window.TabRect(2).center(), 1023, false},
      {"close, OK clicked", window.CloseRect().center(), 1007, false},
      {"tab 4, Enter pressed", window.TabRect(4).center(), 1027, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QCursor::setPos(window.mapToGlobal(c.target));
    MoveMouse(&window, c.target);
    ASSERT_FALSE(app::Control(&window, c.hot)->isHidden());
    ModalAnswer answer([&c](QWidget* box) {
      if (c.leaveByKey) {
        QTest::keyClick(box, Qt::Key_Return);
        return;
      }
      // The mouse goes to the message's button.
      for (QAbstractButton* button : box->findChildren<QAbstractButton*>()) {
        if (!button->isVisible()) continue;
        QCursor::setPos(button->mapToGlobal(button->rect().center()));
        Click(button);
        return;
      }
    });
    Click(&window, c.target);
    ASSERT_TRUE(answer.answered());
    EXPECT_EQ(answer.text(), QString::fromUtf8(CConverterDlg::kRefusalText));
    EXPECT_EQ(window.CurrentPage(), 1);
    // Highlighted only while the mouse still stands on it.
    EXPECT_EQ(!app::Control(&window, c.hot)->isHidden(), c.leaveByKey);
  }
}

TEST_F(MainWindowTest, DraggingTheTitleAreaMovesTheWindow) {
  CConverterDlg window(settingsPath());
  window.show();
  window.move(100, 100);
  const QPoint start = window.pos();
  QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, QPoint(200, 15));
  QTest::mouseMove(&window, QPoint(230, 35));
  QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, QPoint(230, 35));
  // Either the window system moved it or the window followed the mouse.
  EXPECT_NE(window.pos(), start);
}

}  // namespace

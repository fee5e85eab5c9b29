// The pages by mouse, as a user reaches them: every enabled control of every
// page is the widget the main window finds under its centre, and a click
// delivered to the main window's QWindow there reaches the control's
// handler. Files dropped on the list through the window are added, and
// refused while a run is active.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/control_table.h"
#include "app/converter_dlg.h"
#include "app/directory.h"
#include "app/edition.h"
#include "app/maindlg.h"
#include "app/ppre.h"
#include "app/progress_list.h"
#include "tests/app/app_test_support.h"
#include "tests/support/xps_maker.h"

namespace {

// Closes every modal window and menu that opens while it lives (the file
// dialogs, folder browsers, message boxes and the list's menu that the
// clicked controls open), keeping the class name of each.
class DismissEverything {
 public:
  DismissEverything() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (QWidget* popup = QApplication::activePopupWidget()) {
        seen_ << QString::fromUtf8(popup->metaObject()->className());
        popup->close();
        return;
      }
      auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (modal == nullptr || !modal->isVisible() || modal->windowHandle() == nullptr ||
          !modal->windowHandle()->isExposed()) {
        return;
      }
      seen_ << QString::fromUtf8(modal->metaObject()->className());
      modal->reject();
    });
    timer_.start();
  }
  const QStringList& seen() const { return seen_; }

 private:
  QTimer timer_;
  QStringList seen_;
};

// What a user can click on a page: the named controls of the kinds that
// take the mouse.
bool IsClickable(QWidget* widget) {
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    return label->textFormat() == Qt::RichText && label->text().contains(QLatin1String("<a "));
  }
  return qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
         qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractSlider*>(widget) ||
         qobject_cast<QAbstractItemView*>(widget);
}

// Where a user clicks a control: its centre, or the middle of a link's text
// (a link label is wider than its text).
QPoint ClickPoint(QWidget* widget) {
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    QTextDocument document;
    document.setHtml(label->text());
    const int width = label->fontMetrics().horizontalAdvance(document.toPlainText());
    return QPoint(std::min(width / 2, widget->width() / 2), widget->height() / 2);
  }
  return widget->rect().center();
}

// One state of one page in which its controls are clicked.
struct PageState {
  const char* name;
  int page;
  // Brings the page into the state, after the window has shown it.
  std::function<void(CConverterDlg&, const std::string& folder)> prepare;
};

void AddDocuments(CConverterDlg& window, const std::string& folder) {
  const std::string a = folder + "/a.xps", b = folder + "/b.xps";
  for (const std::string& path : {a, b}) {
    testsupport::WriteFile(path, testsupport::MakeXps({{96, 96, ""}}));
  }
  CMaindlg* page = window.ListPage();
  page->OnDropFiles({QString::fromStdString(a), QString::fromStdString(b)});
  page->List()->topLevelItem(1)->setSelected(true);
  page->OnListClick();
}

void CheckBoxOn(QWidget* page, int id) {
  auto* box = app::Control<QAbstractButton>(page, id);
  if (!box->isChecked()) box->click();
}

// Picks the last type of the file list whose options show `shownId`.
void ChooseTypeShowing(CConverterDlg& window, int shownId) {
  auto* combo = app::Control<QComboBox>(window.ListPage(), CMaindlg::kTypeCombo);
  for (int i = combo->count() - 1; i >= 0; --i) {
    combo->setCurrentIndex(i);
    emit combo->activated(i);
    if (!app::Control(window.ListPage(), shownId)->isHidden()) return;
  }
}

const PageState kStates[] = {
    {"file list, empty", 1, nullptr},
    {"file list, rows selected, custom size, destination", 1,
     [](CConverterDlg& window, const std::string& folder) {
       AddDocuments(window, folder);
       CheckBoxOn(window.ListPage(), CMaindlg::kCustomSizeCheck);
       CheckBoxOn(window.ListPage(), CMaindlg::kDestinationRadio);
     }},
    {"file list, TIFF compressions", 1,
     [](CConverterDlg& window, const std::string&) {
       ChooseTypeShowing(window, CMaindlg::kFirstCompressionRadio);
       app::Control<QAbstractButton>(window.ListPage(), CMaindlg::kJpegCompressionRadio)->click();
     }},
    {"file list, JPEG quality", 1,
     [](CConverterDlg& window, const std::string&) {
       ChooseTypeShowing(window, CMaindlg::kJpegSlider);
     }},
    {"hot folder", 2, nullptr},
    {"hot folder, interval", 2,
     [](CConverterDlg& window, const std::string&) {
       CheckBoxOn(window.MonitorPage(), CDirectory::kIntervalCheck);
     }},
    {"options", 3, nullptr},
    {"options, log recorded", 3,
     [](CConverterDlg& window, const std::string&) { CheckBoxOn(window.OptionsPage(), 1042); }},
    {"about", 4, nullptr},
};

class PageMouseTest : public apptest::SettingsTest {
 protected:
  // A shown main window on page `state.page`, reached by its tab, in `state`.
  std::unique_ptr<CConverterDlg> OpenWindow(const PageState& state) {
    // Fresh settings: what an earlier click stored (autorun, a type) would
    // change the page.
    std::filesystem::remove(settingsPath());
    auto window = std::make_unique<CConverterDlg>(settingsPath());
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    apptest::Click(window.get(), window->TabRect(state.page).center());
    EXPECT_EQ(window->CurrentPage(), state.page);
    if (state.prepare) state.prepare(*window, dir_.path());
    return window;
  }

  // The names of the controls a user can click on the shown page.
  static QStringList ClickableControls(const CConverterDlg& window) {
    QStringList names;
    QWidget* page = window.Page(window.CurrentPage());
    for (QWidget* widget : page->findChildren<QWidget*>()) {
      if (widget->objectName().isEmpty() || !widget->isVisible() || !widget->isEnabled()) continue;
      if (IsClickable(widget)) names << widget->objectName();
    }
    return names;
  }

  // Clicks `control` through the window and says what its handler did, or
  // why the click did not reach it.
  static std::string ClickAndObserve(CConverterDlg& window, QWidget* control,
                                     const DismissEverything& dismissed) {
    const QPoint point = ClickPoint(control);
    QWidget* hit = window.childAt(control->mapTo(&window, point));
    if (hit != control && !control->isAncestorOf(hit)) {
      return std::string("the window finds ") +
             (hit ? hit->metaObject()->className() + (" " + hit->objectName().toStdString())
                  : "nothing") +
             " there";
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
      QSignalSpy clicked(button, &QAbstractButton::clicked);
      apptest::Click(control, point);
      return clicked.count() == 1 ? "" : "no clicked signal";
    }
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
      if (combo->isEditable()) {
        // A click on its text goes to its edit.
        combo->clearFocus();
        apptest::Click(control, point);
        return window.focusWidget() == combo || combo->isAncestorOf(window.focusWidget())
                   ? ""
                   : "its edit did not take the focus";
      }
      apptest::Click(control, point);
      // The list drops as a popup, which the dismisser may already have closed.
      // A guard far above what that takes on a loaded machine.
      const bool dropped = QTest::qWaitFor(
          [&] {
            return combo->view()->isVisible() ||
                   dismissed.seen().contains(QLatin1String("QComboBoxPrivateContainer"));
          },
          20000);
      combo->hidePopup();
      return dropped ? "" : "its list did not drop";
    }
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
      edit->clearFocus();
      apptest::Click(control, point);
      return window.focusWidget() == edit ? "" : "it did not take the focus";
    }
    if (auto* slider = qobject_cast<QAbstractSlider*>(control)) {
      QSignalSpy pressed(slider, &QAbstractSlider::sliderPressed);
      QSignalSpy action(slider, &QAbstractSlider::actionTriggered);
      apptest::Click(control, point);
      return pressed.count() + action.count() > 0 ? "" : "the slider did not move";
    }
    if (auto* label = qobject_cast<QLabel*>(control)) {
      QSignalSpy activated(label, &QLabel::linkActivated);
      apptest::Click(control, point);
      return activated.count() == 1 ? "" : "the link was not activated";
    }
    if (qobject_cast<QAbstractItemView*>(control) != nullptr) {
      // The list answers the right button with its menu, which has been
      // shown and closed by the time the click returns.
      apptest::Click(control, point, Qt::RightButton);
      return dismissed.seen().contains("QMenu") ? "" : "its menu did not open";
    }
    return "not a control a user clicks";
  }
};

TEST_F(PageMouseTest, EveryEnabledControlOfEveryPageAnswersAClickThroughTheWindow) {
  apptest::FakeOpener opener;
  for (const PageState& state : kStates) {
    QStringList names;
    {
      auto window = OpenWindow(state);
      names = ClickableControls(*window);
    }
    // Every state shows some controls; a page without any would pass unseen.
    EXPECT_GE(names.size(), 3) << state.name;
    for (const QString& name : names) {
      // A fresh window for each control: a click changes what the next finds.
      DismissEverything dialogs;
      auto window = OpenWindow(state);
      QWidget* control = window->Page(state.page)->findChild<QWidget*>(name);
      ASSERT_NE(control, nullptr) << state.name << ": " << name.toStdString();
      EXPECT_EQ(ClickAndObserve(*window, control, dialogs), "")
          << state.name << ": control " << name.toStdString() << " ("
          << control->metaObject()->className() << ")";
      // A run a click started ends before its window goes.
      EXPECT_TRUE(QTest::qWaitFor([&] { return window->ConvertingState() == 0; }, 60000))
          << state.name << ": " << name.toStdString();
    }
  }
}

TEST_F(PageMouseTest, OnlyWidgetsWithoutChildrenAreLeftOutOfTheMouse) {
  // A widget transparent for the mouse takes its children out of
  // hit-testing with it: only the skin's pictures and labels may be.
  CConverterDlg window(settingsPath());
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    if (!widget->testAttribute(Qt::WA_TransparentForMouseEvents)) continue;
    EXPECT_TRUE(widget->findChildren<QWidget*>().isEmpty())
        << widget->metaObject()->className() << " " << widget->objectName().toStdString();
  }
}

// Drags `files` onto the file list through the main window's QWindow and
// drops them there; true when the window accepted the drop.
bool DropOnList(CConverterDlg& window, const std::vector<std::string>& files) {
  QMimeData data;
  QList<QUrl> urls;
  for (const std::string& file : files) urls << QUrl::fromLocalFile(QString::fromStdString(file));
  data.setUrls(urls);
  QWidget* list = window.ListPage()->List();
  const QPoint at = list->mapTo(&window, list->rect().center());
  QWindow* target = window.windowHandle();
  // As the platform does: the enter, then a move that starts with the
  // enter's answer, then the drop.
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  if (enter.isAccepted() && enter.dropAction() != Qt::IgnoreAction) {
    move.setDropAction(enter.dropAction());
    move.accept();
  }
  QCoreApplication::sendEvent(target, &move);
  if (!move.isAccepted()) {
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(target, &leave);
    return false;
  }
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

TEST_F(PageMouseTest, FilesDroppedOnTheListThroughTheWindowAreAdded) {
  const std::string a = dir_ / "a.xps", b = dir_ / "b.xps";
  for (const std::string& path : {a, b}) testsupport::WriteFile(path, "document");
  CConverterDlg window(settingsPath());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  CProgressList* list = window.ListPage()->List();

  EXPECT_TRUE(DropOnList(window, {a}));
  ASSERT_EQ(list->GetItemCount(), 1);
  EXPECT_EQ(list->GetItemText(0, 0).toStdString(), a);

  // While a run is active the page refuses the drag.
  window.ListPage()->converting.store(1);
  EXPECT_FALSE(DropOnList(window, {b}));
  window.ListPage()->converting.store(0);
  EXPECT_EQ(list->GetItemCount(), 1);

  EXPECT_TRUE(DropOnList(window, {b}));
  EXPECT_EQ(list->GetItemCount(), 2);
}

}  // namespace

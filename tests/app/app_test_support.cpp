/*
 * Backs the GUI tests with a settings file per test, timed answers to modal windows, clicks routed
 * through top-level QWindows, and a recording xdg-open. SettingsTest redirects the program's
 * settings path for its lifetime and restores it afterwards. FakeOpener puts its script's folder
 * first in PATH; the script logs each call to a file that Calls reads and WaitForCalls polls while
 * pumping events.
 */
#include "tests/app/app_test_support.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <sys/stat.h>

#include "app/settings_path.h"
#include "platform/ini_file.h"

namespace apptest {

// dir_ is declared before settingsPath_, so the folder exists when the path is built; the old path
// is kept for the destructor.
SettingsTest::SettingsTest()
    : settingsPath_(dir_ / "Settings.ini"), previousPath_(app::SettingsPath()) {
  app::SetSettingsPath(settingsPath_);
}

SettingsTest::~SettingsTest() { app::SetSettingsPath(previousPath_); }

int SettingsTest::ReadInt(const char* key, int defaultValue) const {
  return platform::IniReadInt(settingsPath_, "Settings", key, defaultValue);
}

std::string SettingsTest::ReadText(const char* key, const std::string& defaultValue) const {
  return platform::IniReadString(settingsPath_, "Settings", key, defaultValue, 4096);
}

// A failed ASSERT here ends only this helper, not the calling test, so the test goes on after a
// write that failed.
void SettingsTest::WriteInt(const char* key, int value) const {
  ASSERT_TRUE(platform::IniWriteInt(settingsPath_, "Settings", key, value));
}

void SettingsTest::WriteText(const char* key, const std::string& value) const {
  ASSERT_TRUE(platform::IniWriteString(settingsPath_, "Settings", key, value));
}

bool SettingsTest::SettingsFileExists() const { return testsupport::FileExists(settingsPath_); }

// Polls every 10 ms from the event loop, which a modal window's own loop keeps running; the timer
// stops before answer_ so nothing answers twice, and the text is copied first since the answer may
// close the box.
ModalAnswer::ModalAnswer(std::function<void(QWidget*)> answer)
    : answer_(std::move(answer)), timer_(std::make_unique<QTimer>()) {
  timer_->setInterval(10);
  QObject::connect(timer_.get(), &QTimer::timeout, [this] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible() || modal->windowHandle() == nullptr ||
        !modal->windowHandle()->isExposed()) {
      return;
    }
    timer_->stop();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      text_ = box->text();
      title_ = box->windowTitle();
    } else {
      title_ = modal->windowTitle();
    }
    answered_ = true;
    answer_(modal);
  });
  timer_->start();
}

ModalAnswer::~ModalAnswer() = default;

std::function<void(QWidget*)> PressButton(const QString& caption) {
  return [caption](QWidget* modal) {
    for (QAbstractButton* button : modal->findChildren<QAbstractButton*>()) {
      // '&' marks a mnemonic, so "OK" matches "&OK"; hidden buttons are skipped.
      if (button->text().remove(QLatin1Char('&')) == caption && button->isVisible()) {
        Click(button);
        return;
      }
    }
    // With no matching button a QDialog is rejected; any other window is left open, though
    // answered() is already true.
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
  };
}

void Click(QWidget* widget, QPoint point, Qt::MouseButton button) {
  QWidget* top = widget->window();
  QWindow* window = top->windowHandle();
  // Non-fatal: the helper records the failure and returns without clicking.
  if (window == nullptr || !top->isVisible()) {
    ADD_FAILURE() << "a click on a window that is not shown";
    return;
  }
  QTest::mouseClick(window, button, Qt::NoModifier, widget->mapTo(top, point));
}

void Click(QWidget* widget, Qt::MouseButton button) {
  Click(widget, widget->rect().center(), button);
}

void ChooseItem(QComboBox* combo, int index) {
  Click(combo);
  QAbstractItemView* view = combo->view();
  if (!view->isVisible()) {
    ADD_FAILURE() << "the drop-down list did not open";
    return;
  }
  const QPoint item = view->visualRect(combo->model()->index(index, 0)).center();
  // The list follows the mouse before it takes a click.
  MoveMouse(view->viewport(), item);
  Click(view->viewport(), item);
  if (view->isVisible()) ADD_FAILURE() << "the drop-down list stayed open";
}

void MoveMouse(QWidget* widget, QPoint point) {
  // Sent directly: the platform drops a move to where the cursor already is,
  // which another window of an earlier test may have left there.
  QMouseEvent move(QEvent::MouseMove, point, widget->mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
}

void PressEnterAndEscape(QWidget* widget) {
  QTest::keyClick(widget, Qt::Key_Return);
  // Key_Return and Key_Enter are distinct keys, so both are sent.
  QTest::keyClick(widget, Qt::Key_Enter);
  QTest::keyClick(widget, Qt::Key_Escape);
}

FakeOpener::FakeOpener() {
  const char* path = std::getenv("PATH");
  previousPath_ = path != nullptr ? path : "";
  const std::string script = dir_ / "xdg-open";
  // Each run appends its joined arguments as one line to calls.txt in the script's own folder.
  testsupport::WriteFile(script,
                         "#!/bin/sh\n"
                         "printf '%s\\n' \"$*\" >> \"$(dirname \"$0\")/calls.txt\"\n");
  // Without the execute bit the PATH lookup would not run it.
  chmod(script.c_str(), 0755);
  setenv("PATH", (dir_.path() + ":" + previousPath_).c_str(), 1);
}

// An unset PATH comes back as an empty one.
FakeOpener::~FakeOpener() { setenv("PATH", previousPath_.c_str(), 1); }

QStringList FakeOpener::Calls() const {
  QFile file(QString::fromStdString(dir_ / "calls.txt"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
  // The final newline leaves an empty last element, which is dropped; a missing file reads as no
  // calls.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

QStringList FakeOpener::WaitForCalls(int count) const {
  // Waits at most 10 s, pumping events so queued work such as a click's handler can start the
  // opener; it returns whatever was recorded, so a shortfall shows in the test's comparison.
  QDeadlineTimer deadline(10000);
  while (Calls().size() < count && !deadline.hasExpired()) {
    QCoreApplication::processEvents();
    QThread::msleep(10);
  }
  return Calls();
}

}  // namespace apptest

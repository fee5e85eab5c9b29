// Helpers shared by the GUI tests: a settings file of the test's own, answers
// to modal dialogs, clicks, and a fake desktop opener.
#pragma once

#include <gtest/gtest.h>

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "app/control_table.h"
#include "tests/support/test_files.h"

class QComboBox;
class QTimer;

// Readable QStrings in the tests' failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace apptest {

// A test with its own settings file in a fresh folder (the file itself does
// not exist until something writes it); the program's settings path points
// at it for the test's duration.
class SettingsTest : public ::testing::Test {
 protected:
  SettingsTest();
  ~SettingsTest() override;

  const std::string& settingsPath() const { return settingsPath_; }
  int ReadInt(const char* key, int defaultValue = -12345) const;
  std::string ReadText(const char* key, const std::string& defaultValue = "<missing>") const;
  void WriteInt(const char* key, int value) const;
  void WriteText(const char* key, const std::string& value) const;
  bool SettingsFileExists() const;

  testsupport::TempDir dir_;

 private:
  std::string settingsPath_;
  std::string previousPath_;
};

// Answers the next modal window (message box or dialog) that opens while
// this object lives: once QApplication::activeModalWidget() is visible and
// exposed, `answer` runs with it. Arm it before the action that opens the
// window; text() and title() keep what a message box said.
class ModalAnswer {
 public:
  explicit ModalAnswer(std::function<void(QWidget*)> answer);
  ~ModalAnswer();
  bool answered() const { return answered_; }
  const QString& text() const { return text_; }
  const QString& title() const { return title_; }

 private:
  std::function<void(QWidget*)> answer_;
  std::unique_ptr<QTimer> timer_;
  bool answered_ = false;
  QString text_;
  QString title_;
};

// An answer that presses a message box's button of `role` text ("OK",
// "Cancel", ...) or, for any other dialog, rejects it.
std::function<void(QWidget*)> PressButton(const QString& caption);

// A press and release of `button` at `point` of `widget`, delivered to the
// QWindow of its top-level window as the window system delivers a user's
// click: the window's own hit-testing decides which widget gets it, so a
// widget covered by another or taken out of mouse input never sees it. The
// window must be shown.
void Click(QWidget* widget, QPoint point, Qt::MouseButton button = Qt::LeftButton);
// The same at the centre of `widget`.
void Click(QWidget* widget, Qt::MouseButton button = Qt::LeftButton);
// Opens the drop-down list of `combo` with a click and clicks its item
// `index`, each through its top-level window, as a user chooses an item.
void ChooseItem(QComboBox* combo, int index);
// A mouse move to `point` of `widget` with no button held.
void MoveMouse(QWidget* widget, QPoint point);
// Enter, Return and Escape pressed on `widget`.
void PressEnterAndEscape(QWidget* widget);

// Puts a recording "xdg-open" first in PATH for the object's life; calls()
// gives the argument vectors it was started with, one line per call.
class FakeOpener {
 public:
  FakeOpener();
  ~FakeOpener();
  // Waits (bounded) until `count` calls have been recorded and returns them.
  QStringList WaitForCalls(int count) const;
  QStringList Calls() const;

 private:
  testsupport::TempDir dir_;
  std::string previousPath_;
};

}  // namespace apptest

// The main of the GUI tests: one QApplication for all of them, on the
// offscreen platform unless the environment names another.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "app/dialog_units.h"
#include "app/unseen_windows.h"
#include "tests/support/test_files.h"

namespace {

QtMessageHandler standardHandler = nullptr;

// The offscreen platform says so for every masked or resized window.
void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QLatin1String("This plugin does not support"))) return;
  if (standardHandler != nullptr) standardHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Listing the tests (at build time) needs no window system.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  standardHandler = qInstallMessageHandler(QuietMessages);
  // The pages make folders in the user's home (the file list's default
  // destination); the tests get a home of their own.
  testsupport::TempDir home;
  setenv("HOME", home.path().c_str(), 1);
  QApplication application(argc, argv);
  QApplication::setFont(dlu::DialogFont());
  // The tests answer the program's dialogs themselves, offscreen too.
  app::SetWindowsUnseen(false);
  return RUN_ALL_TESTS();
}

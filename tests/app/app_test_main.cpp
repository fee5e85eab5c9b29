// The main of the GUI tests: one QApplication for all of them, on the
// offscreen platform unless the environment names another.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/dialog_units.h"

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
  QApplication application(argc, argv);
  QApplication::setFont(dlu::DialogFont());
  return RUN_ALL_TESTS();
}

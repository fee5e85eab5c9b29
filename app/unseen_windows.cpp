/*
 * Answers whether the program's windows go unseen, from Qt's platform name or from a value that
 * SetWindowsUnseen stored. The answer is held in one atomic so that any thread may ask. The first
 * WindowsUnseen call asks the platform and stores the answer, unless a value was stored before it.
 * Messages are written to standard error in place of boxes.
 */
#include "app/unseen_windows.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <atomic>
#include <cstdio>

namespace app {
namespace {

enum : int { kAskPlatform = -1, kSeen = 0, kUnseen = 1 };

std::atomic<int> windowsUnseen{kAskPlatform};

bool PlatformUnseen() {
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

}  // namespace

bool WindowsUnseen() {
  int unseen = windowsUnseen.load();
  if (unseen == kAskPlatform) {
    // The platform is chosen once, when the application object is built.
    unseen = PlatformUnseen() ? kUnseen : kSeen;
    int expected = kAskPlatform;
    // Stores the platform's answer only if nothing was stored meanwhile; the reload returns
    // whichever value won.
    windowsUnseen.compare_exchange_strong(expected, unseen);
    unseen = windowsUnseen.load();
  }
  return unseen == kUnseen;
}

void SetWindowsUnseen(bool unseen) { windowsUnseen.store(unseen ? kUnseen : kSeen); }

void WriteMessageLine(const std::string& text) {
  QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  if (program.isEmpty()) program = QStringLiteral("brackenfold");
  std::string line = program.toStdString() + ": ";
  for (const char c : text) line += c == '\r' || c == '\n' ? ' ' : c;
  line += '\n';
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace app

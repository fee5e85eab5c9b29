#include "app/display_start.h"

#include <unistd.h>

#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace app {
namespace {

struct HeldMessage {
  QtMsgType type;
  std::string file, function, category;
  int line;
  QString text;
};

// The watch's state; Qt's message handler is a plain function.
std::mutex watchMutex;
bool watching = false;
QtMessageHandler previousHandler = nullptr;
std::vector<HeldMessage> heldMessages;
std::string programName = "brackenfold";
std::string platformArgument;  // the value of "-platform", when given

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The value of Qt's "-platform" (or "--platform") argument, when given.
std::string PlatformArgument(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) {
      return argv[i + 1];
    }
  }
  return std::string();
}

// The display variables that are set, as "DISPLAY=":0"", comma-separated;
// empty when neither is.
std::string DisplayVariables() {
  std::string named;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const std::string value = Variable(name);
    if (value.empty()) continue;
    if (!named.empty()) named += ", ";
    named += std::string(name) + "=\"" + value + "\"";
  }
  return named;
}

// The one line for a start that found no usable display, naming what Qt
// was given to find one.
std::string MissingDisplayLine() {
  const std::string prefix = programName + ": ";
  const std::string displays = DisplayVariables();
  const std::string displaysOrNone =
      displays.empty() ? "neither DISPLAY nor WAYLAND_DISPLAY is set" : displays;
  std::string platform = platformArgument, source = "given with -platform";
  if (platform.empty()) {
    platform = Variable("QT_QPA_PLATFORM");
    source = "named by QT_QPA_PLATFORM";
  }
  if (!platform.empty()) {
    return prefix + "cannot start on the Qt platform \"" + platform + "\" " + source + " (" +
           displaysOrNone + ")";
  }
  // Without a window the program is of use only when it monitors a folder
  // from its start: with autorun=0 it would wait, unseen, for ever.
  const std::string advice =
      "; start it in a desktop session, or, to monitor a folder without a window, with "
      "QT_QPA_PLATFORM=offscreen and autorun=1 in Settings.ini";
  if (displays.empty()) {
    return prefix + "no display to show the window on: " + displaysOrNone + advice;
  }
  return prefix + "cannot open the display (" + displays + ")" + advice;
}

void HandleMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    // Qt would abort after this returns: end here, as a program that could
    // not start ends, without a core dump.
    const std::string line = MissingDisplayLine() + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    _exit(1);
  }
  std::lock_guard<std::mutex> lock(watchMutex);
  if (!watching) {
    previousHandler(type, context, text);
    return;
  }
  heldMessages.push_back({type, context.file != nullptr ? context.file : "",
                          context.function != nullptr ? context.function : "",
                          context.category != nullptr ? context.category : "", context.line, text});
}

const char* OrNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

}  // namespace

DisplayStartWatch::DisplayStartWatch(int argc, char** argv) {
  if (argc > 0 && argv[0] != nullptr) {
    const char* slash = std::strrchr(argv[0], '/');
    programName = slash != nullptr ? slash + 1 : argv[0];
  }
  platformArgument = PlatformArgument(argc, argv);
  std::lock_guard<std::mutex> lock(watchMutex);
  watching = true;
  previousHandler = qInstallMessageHandler(HandleMessage);
}

DisplayStartWatch::~DisplayStartWatch() { End(); }

void DisplayStartWatch::End() {
  std::vector<HeldMessage> held;
  {
    std::lock_guard<std::mutex> lock(watchMutex);
    if (!watching) return;
    watching = false;
    qInstallMessageHandler(previousHandler);
    held.swap(heldMessages);
  }
  for (const HeldMessage& message : held) {
    const QMessageLogContext context(OrNull(message.file), message.line, OrNull(message.function),
                                     OrNull(message.category));
    previousHandler(message.type, context, message.text);
  }
}

}  // namespace app

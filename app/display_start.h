// The program's start on a display. When Qt can start none of its display
// platforms (no desktop session, a display that is gone, a platform name
// that does not exist) it aborts with a message that suggests reinstalling.
// A user is told instead, in one line, which display is missing, and the
// program ends with status 1.
#pragma once

namespace app {

// Watches Qt's messages while the application object is built. Until End,
// Qt's messages are held back; a fatal one, which is Qt finding no platform
// it could start, prints the line about the missing display and ends the
// process with status 1. End (or the destructor) hands the held messages on
// to the handler that was there before, as Qt would have shown them.
class DisplayStartWatch {
 public:
  // `argc` and `argv` are the program's, read for a "-platform" argument.
  DisplayStartWatch(int argc, char** argv);
  ~DisplayStartWatch();
  DisplayStartWatch(const DisplayStartWatch&) = delete;
  DisplayStartWatch& operator=(const DisplayStartWatch&) = delete;

  void End();
};

}  // namespace app

// The signals that ask a program to end (SIGTERM, SIGINT, SIGHUP), turned
// into bytes on a pipe, so that an event loop can watch for them and end the
// program in its own time rather than inside a signal handler.
#pragma once

namespace platform {

// Installs handlers for the three signals that write the signal's number as
// one byte into a pipe, and returns the pipe's reading end (non-blocking,
// close-on-exec). The first call installs them; later calls return the same
// descriptor. -1 when the pipe or a handler could not be made (the signals
// then keep their default action).
int TerminationSignalPipe();

// Takes every byte waiting on `fd` and returns the last signal number read,
// 0 when none was waiting.
int TakeTerminationSignal(int fd);

}  // namespace platform

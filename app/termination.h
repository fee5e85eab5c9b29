// How the program ends other than by its close picture: on a termination
// signal (SIGTERM, SIGINT, SIGHUP, as a service manager or a desktop logout
// sends them), or when its start cannot go on where nobody sees a window.
// Either ends it as its close does: every dialog still open is answered as
// Cancel, a run that goes on is stopped and waited for (so its log is
// written and its page given back), then the main window closes and its
// pages save their settings. The program then ends with the status asked
// for, and its temporary files go with it.
//
// Nothing here waits inside a handler: a request to end may come while a
// dialog's own event loop runs on the GUI thread, and a worker may be
// waiting for that dialog's answer. The end goes on from a timer instead.
#pragma once

class CConverterDlg;

namespace app {

// The exit status of a start that could not go on.
inline constexpr int kStartFailedStatus = 1;

// Watches the termination signals on the GUI thread from now on. The program
// calls it as soon as its application object exists, before the main window
// is built; the handlers themselves are installed by
// platform::TerminationSignalPipe first of all, so that a signal that comes
// earlier waits on the pipe until then.
void WatchTerminationSignals();

// Runs `window` modally until it closes; an end asked for meanwhile closes
// it. When the program is ending already (the start could not go on, or a
// signal came while the window was being built), the window is not run at
// all: destroying it then stops the runs and saves the settings.
void RunMainWindow(CConverterDlg* window);

// Asks the program to end with `status`; the first request's status
// stands. GUI thread only.
void EndProgram(int status);

// Records that the start could not go on (its message has been shown and
// the main window asked to close): the program then ends with
// kStartFailedStatus, unless an end was asked for before, whose status
// stands. Ends nothing by itself. GUI thread only.
void NoteFailedStart();

// True once an end was asked for.
bool ProgramEnding();

// The status the program ends with: 0 unless an end or a failed start asked
// for another.
int ProgramExitStatus();

// Forgets an end asked for and a failed start, for tests that share one
// application object.
void ForgetProgramEnd();

}  // namespace app

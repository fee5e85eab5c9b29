// The actions that may end a run, chosen on the options page and stored as
// the settings value "after".
#pragma once

#include <string>

namespace engine {

// The index of the options page's action combo box and the stored value.
enum AfterAction : int {
  kAfterDoNothing = 0,
  kAfterShutDown = 1,
  kAfterStandBy = 2,
  kAfterRestart = 3,
  kAfterLogOff = 4,
  kAfterExitProgram = 5,
  kAfterOpenOutput = 6,
};

// The combo box texts, indexed by AfterAction.
inline constexpr const char* kAfterActionTexts[] = {
    "Do Nothing", "Shut Down", "Stand By", "Restart", "Log Off", "Exit Program", "Open Output",
};

// Runs the action of `code`; `folder` is used by kAfterOpenOutput only, and
// an empty folder opens nothing. Any other code does nothing. Nothing is
// reported. kAfterExitProgram does not return: it calls the exit hook,
// removes this process's temporary PDF and ends the process.
void RunAfterAction(int code, const std::string& folder);

// The four system actions. Each asks the login manager without asking the
// user and returns 1 when the request was accepted, else 0; callers may
// ignore the result, since a refused request passes silently.
int ShutDownSystem();
int StandBySystem();
int RestartSystem();
int LogOffUser();

// Called by kAfterExitProgram on its own thread just before the process
// ends, so that whoever holds an open log file can close it. No window is
// closed and no setting is saved. Null (the default) calls nothing.
using ExitHook = void (*)();
void SetExitHook(ExitHook hook);

}  // namespace engine

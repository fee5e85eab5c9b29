#include "engine/after_action.h"

#include <unistd.h>

#include <atomic>

#include "engine/temporary_pdf.h"
#include "platform/session_actions.h"
#include "platform/shell_open.h"

namespace engine {
namespace {

std::atomic<ExitHook> exitHook{nullptr};

[[noreturn]] void ExitProgramNow() {
  if (const ExitHook hook = exitHook.load()) hook();
  // The end of the program, where the temporary PDF goes too.
  RemoveTemporaryPdf();
  // At once: no exit handlers, no destructors, no other thread is waited for.
  _exit(0);
}

}  // namespace

int ShutDownSystem() { return platform::RequestPowerOff(); }
int StandBySystem() { return platform::RequestSuspend(); }
int RestartSystem() { return platform::RequestReboot(); }
int LogOffUser() { return platform::RequestSessionEnd(); }

void SetExitHook(ExitHook hook) { exitHook.store(hook); }

void RunAfterAction(int code, const std::string& folder) {
  switch (code) {
    case kAfterShutDown:
      ShutDownSystem();
      break;
    case kAfterStandBy:
      StandBySystem();
      break;
    case kAfterRestart:
      RestartSystem();
      break;
    case kAfterLogOff:
      LogOffUser();
      break;
    case kAfterExitProgram:
      ExitProgramNow();
    case kAfterOpenOutput:
      if (!folder.empty()) platform::ShellOpen(folder);
      break;
    default:
      break;
  }
}

}  // namespace engine

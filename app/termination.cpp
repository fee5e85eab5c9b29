#include "app/termination.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>

#include "app/converter_dlg.h"
#include "app/directory.h"
#include "app/maindlg.h"
#include "engine/after_action.h"
#include "platform/termination_signals.h"

namespace app {
namespace {

// Stops both converting pages' runs and serves their workers' calls onto
// this thread until both workers are gone.
void StopRuns(CConverterDlg* window) {
  CMaindlg* list = window->ListPage();
  CDirectory* monitor = window->MonitorPage();
  list->stop = 1;
  monitor->stop = 1;
  while (list->WorkerActive() || monitor->WorkerActive()) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    QThread::msleep(1);
  }
}

}  // namespace

void EndOnTerminationSignals(CConverterDlg* window) {
  const int fd = platform::TerminationSignalPipe();
  if (fd < 0) return;
  auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, window);
  QObject::connect(notifier, &QSocketNotifier::activated, window, [window, notifier, fd] {
    if (platform::TakeTerminationSignal(fd) == 0) return;
    // Once: further signals while the runs stop change nothing.
    notifier->setEnabled(false);
    StopRuns(window);
    engine::RunAfterAction(engine::kAfterExitProgram, std::string());
  });
}

}  // namespace app

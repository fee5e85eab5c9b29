// The folder-monitor page as its run sees it: the page interface that the
// worker calls, each call made on the GUI thread while the worker waits,
// and the worker thread itself.
#include <QCoreApplication>
#include <QLabel>
#include <QThread>
#include <system_error>
#include <thread>

#include "app/converter_dlg.h"
#include "app/directory.h"
#include "app/gui_thread.h"
#include "app/run_dialogs.h"

void CDirectory::ShowMessage(const std::string& text, const std::string& caption,
                             engine::MessageIcon icon) {
  app::ShowRunMessage(this, text, caption, icon);
}

void CDirectory::RequestMainWindowClose() {
  if (MainWindow() != nullptr) MainWindow()->RequestClose();
}

void CDirectory::SetConvertingState(int state) {
  if (MainWindow() != nullptr) MainWindow()->SendConvertingState(state);
}

bool CDirectory::AskSavePath(const std::string& filter, const std::string& title,
                             std::string* chosenPath) {
  return app::AskRunSavePath(this, filter, title, chosenPath);
}

void CDirectory::SetStatusLine(const std::string& text) {
  app::RunOnGuiThread(this, [&] {
    statusLine_->setText(QString::fromStdString(text));
    update(statusRect_);
  });
}

void CDirectory::FinishMonitorControls(bool stopped) {
  app::RunOnGuiThread(this, [&] { SetControlsEnabled(true, stopped); });
}

bool CDirectory::StartWorker() {
  // The flag belongs to the worker as much as to the page: the worker sets
  // it as the last thing it does, after it has left the page's code.
  auto done = std::make_shared<std::atomic<bool>>(false);
  workerDone_ = done;
  try {
    std::thread([this, done] {
      RunMonitorToEnd();
      done->store(true);
    }).detach();
  } catch (const std::system_error&) {
    workerDone_.reset();
    return false;
  }
  return true;
}

void CDirectory::WaitForWorker() {
  // The worker's calls onto this thread must still be served while it
  // ends; the user's clicks wait until it has.
  while (WorkerActive()) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    QThread::msleep(1);
  }
}

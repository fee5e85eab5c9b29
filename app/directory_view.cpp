// The folder-monitor page as its run sees it: the page interface that the
// worker calls, each call made on the GUI thread while the worker waits.
#include <QLabel>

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


// The folder-monitor page as its run sees it: the calls of the page
// interface that are the monitor's own (app::RunPage answers the rest), each
// made on the GUI thread while the worker waits.
#include <QLabel>

#include "app/directory.h"
#include "app/gui_thread.h"

void CDirectory::SetStatusLine(const std::string& text) {
  app::RunOnGuiThread(this, [&] {
    statusLine_->setText(QString::fromStdString(text));
    update(statusRect_);
  });
}

void CDirectory::FinishMonitorControls(bool stopped) {
  app::RunOnGuiThread(this, [&] { SetControlsEnabled(true, stopped); });
}

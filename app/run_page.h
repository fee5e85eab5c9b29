// The base of the two pages that run conversions, the file list and the
// folder monitor: a page (CPage) that is also its run's view (`View`, the
// engine's ListRunView or MonitorRunView), with the four calls of the view
// that both pages answer alike. The worker thread makes these calls; each
// is handled on the GUI thread.
#pragma once

#include <QMetaObject>
#include <string>

#include "app/edition.h"
#include "app/gui_thread.h"
#include "app/page.h"
#include "app/run_dialogs.h"
#include "app/termination.h"
#include "app/unseen_windows.h"
#include "engine/run_view.h"

namespace app {

template <typename View>
class RunPage : public CPage, public View {
 public:
  using CPage::CPage;

  // A modal message box owned by the page; the worker waits for its OK.
  void ShowMessage(const std::string& text, const std::string& caption,
                   engine::MessageIcon icon) override {
    ShowRunMessage(this, text, caption, icon);
  }

  // A message box captioned with the product name, or a line where nobody
  // sees it; the run goes on.
  void ShowProblem(const std::string& text) override { ShowRunProblem(this, text, kProductName); }

  // CloseRequested is emitted from the event loop, not at once: a page that
  // fails while it is being built asks before the main window has connected
  // it, and the main window ends as soon as its event loop runs. The start
  // could not go on: the program ends with the status that says so.
  void RequestMainWindowClose() override {
    NoteFailedStart();
    QMetaObject::invokeMethod(
        this, [this] { emit CloseRequested(); }, Qt::QueuedConnection);
  }

  // ConvertingStateChanged is emitted on the GUI thread, directly when the
  // page is called there; a worker waits until the main window has handled
  // it, so the window's state is the run's when the worker goes on.
  void SetConvertingState(int state) override {
    RunOnGuiThread(this, [this, state] { emit ConvertingStateChanged(state); });
  }

  // The "Ask always" save dialog owned by the page; the worker waits for the
  // answer.
  bool AskSavePath(const std::string& filter, const std::string& title,
                   std::string* chosenPath) override {
    return AskRunSavePath(this, filter, title, chosenPath);
  }

  // Nobody answers a dialog that nobody sees.
  bool SomeoneCanAnswer() override { return !WindowsUnseen(); }
};

}  // namespace app

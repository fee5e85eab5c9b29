// What a run does to its page, as the page implements it. The runs call these
// on their worker thread; a page turns each into a call on its GUI thread
// that waits for the answer, and tests record them.
#pragma once

#include <string>

namespace engine {

enum class MessageIcon { kStop, kInformation, kExclamation };

// Shared by both converting pages.
class RunView {
 public:
  virtual ~RunView() = default;

  // A modal message box with an OK button, owned by the page.
  virtual void ShowMessage(const std::string& text, const std::string& caption,
                           MessageIcon icon) = 0;
  // Says what went wrong where the run goes on all the same (its log could
  // not be written): on standard error, and in a message box where windows
  // are seen. Never ends the program.
  virtual void ShowProblem(const std::string& text) = 0;
  // Asks the main window to close (after a failed library binding).
  virtual void RequestMainWindowClose() = 0;
  // Tells the main window whether a run is active (1) or over (0).
  virtual void SetConvertingState(int state) = 0;
  // The "Ask always" save dialog: `filter` is one of kSaveDialogFilters,
  // `title` the product name. True with the chosen full path on OK; false on
  // Cancel.
  virtual bool AskSavePath(const std::string& filter, const std::string& title,
                           std::string* chosenPath) = 0;
  // False where nobody could see the save dialog (a program without a
  // display): the run then answers the question as Cancel itself and says
  // so in its log.
  virtual bool SomeoneCanAnswer() { return true; }
};

// The file-list page.
class ListRunView : public RunView {
 public:
  // Writes `text` into a cell of the list (column 2 is the status).
  virtual void SetListCell(int row, int column, const std::string& text) = 0;
  // Selects only `row` and scrolls it into view.
  virtual void SelectListItem(int row) = 0;
  // The text of the destination edit, read when a batch starts.
  virtual std::string DestinationText() = 0;
  // The end of a batch: the Convert button gets its idle picture and caption
  // back and the widgets are unlocked (which also sends the converting state
  // 0 through SetConvertingState).
  virtual void FinishBatchControls() = 0;
};

// The folder-monitor page.
class MonitorRunView : public RunView {
 public:
  // Puts `text` into the status line (an empty text clears it).
  virtual void SetStatusLine(const std::string& text) = 0;
  // The widget part of the end of a run: Start button picture, caption
  // "Start" and enabled, the other widgets enabled. `stopped` says whether
  // the user stopped the run (the status line is then cleared too).
  virtual void FinishMonitorControls(bool stopped) = 0;
};

}  // namespace engine

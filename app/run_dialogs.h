// The dialogs a run asks for from its worker thread, shown modally on the GUI
// thread of the page that owns them while the worker waits for the answer.
#pragma once

#include <string>

#include "engine/run_view.h"

class QWidget;

namespace app {

// A message box with an OK button, owned by `page`. Where nobody sees
// windows, the text goes to standard error as one line instead and the
// program ends with app::kStartFailedStatus; once the program is ending,
// nothing is shown.
void ShowRunMessage(QWidget* page, const std::string& text, const std::string& caption,
                    engine::MessageIcon icon);

// What went wrong where the run goes on (engine::RunView::ShowProblem): one
// line on standard error, and a message box owned by `page` with `caption`,
// the stop icon and an OK button where windows are seen, unless the program
// is ending.
void ShowRunProblem(QWidget* page, const std::string& text, const std::string& caption);

// The "Ask always" save dialog, owned by `page`: `filter` in the program's
// "description|pattern||" form, `title` its caption. True with the chosen
// full path on OK, false on Cancel, and false at once once the program is
// ending.
bool AskRunSavePath(QWidget* page, const std::string& filter, const std::string& title,
                    std::string* chosenPath);

}  // namespace app

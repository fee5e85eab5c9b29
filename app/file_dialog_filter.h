// File-dialog filters written the way the program's texts give them:
// "description|pattern|description|pattern||".
#pragma once

#include <QStringList>

class QFileDialog;

namespace app {

// The dialog's name filters for `filter`. Each description is shown as it is
// written; a pattern "*.*" matches every file, as it does on the system the
// texts come from, and several patterns are separated by ';'.
QStringList NameFilters(const char* filter);

// Gives `dialog` the name filters of `filter`, showing only the descriptions.
void SetDialogFilter(QFileDialog* dialog, const char* filter);

}  // namespace app

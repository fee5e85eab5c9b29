/*
 * Turns a Windows-style filter text into Qt name filters, taking the split parts two at a time.
 */
#include "app/save_dialog_filter.h"

namespace app {

QStringList SaveDialogNameFilters(const std::string& windowsFilter) {
  const QStringList parts = QString::fromStdString(windowsFilter).split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString& description = parts[i];
    const QString& pattern = parts[i + 1];
    // For "A|*.a||" the parts are A, *.a, empty and empty: the first pair gives "A (*.a)", and the
    // empty pair stops the loop.
    if (description.isEmpty() || pattern.isEmpty()) break;
    if (description.endsWith('(' + pattern + ')')) {
      filters << description;
    } else {
      // Qt separates the patterns of one filter by blanks.
      filters << description + " (" + QString(pattern).replace(';', ' ') + ')';
    }
  }
  return filters;
}

}  // namespace app

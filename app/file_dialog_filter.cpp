#include "app/file_dialog_filter.h"

#include <QFileDialog>

namespace app {

QStringList NameFilters(const char* filter) {
  const QStringList parts = QString::fromUtf8(filter).split(QLatin1Char('|'));
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    // A description without a pattern ends the list, as the empty pair does.
    if (parts[i].isEmpty() || parts[i + 1].isEmpty()) break;
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    if (patterns == QLatin1String("*.*")) patterns = QStringLiteral("*");
    // The dialog takes the patterns from the last brackets of each filter.
    filters << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
  }
  return filters;
}

void SetDialogFilter(QFileDialog* dialog, const char* filter) {
  // The patterns stay out of sight: each description already names its own.
  dialog->setOption(QFileDialog::HideNameFilterDetails);
  dialog->setNameFilters(NameFilters(filter));
}

}  // namespace app

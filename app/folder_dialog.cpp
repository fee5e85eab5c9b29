#include "app/folder_dialog.h"

#include <QDir>
#include <QFileDialog>

namespace app {

QString ChooseFolder(QWidget* owner, const QString& title) {
  QFileDialog dialog(owner, title);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setFileMode(QFileDialog::Directory);
  // The browser starts at the top of the folder tree, wherever the program
  // was started from.
  dialog.setDirectory(QDir::rootPath());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}

}  // namespace app

#include "app/run_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

#include "app/file_dialog_filter.h"
#include "app/gui_thread.h"
#include "app/termination.h"
#include "app/unseen_windows.h"

namespace app {
namespace {

QMessageBox::Icon BoxIcon(engine::MessageIcon icon) {
  switch (icon) {
    case engine::MessageIcon::kStop:
      return QMessageBox::Critical;
    case engine::MessageIcon::kExclamation:
      return QMessageBox::Warning;
    case engine::MessageIcon::kInformation:
      return QMessageBox::Information;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

void ShowRunMessage(QWidget* page, const std::string& text, const std::string& caption,
                    engine::MessageIcon icon) {
  RunOnGuiThread(page, [&] {
    // The program is ending: nobody waits for the message any more.
    if (ProgramEnding()) return;
    if (WindowsUnseen()) {
      // A box nobody sees would hold the run or the start for ever: the
      // message goes to standard error, and since every such message means
      // that a start cannot go on, the program ends.
      WriteMessageLine(text);
      EndProgram(kStartFailedStatus);
      return;
    }
    QMessageBox box(BoxIcon(icon), QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok, page);
    box.exec();
  });
}

void ShowRunProblem(QWidget* page, const std::string& text, const std::string& caption) {
  RunOnGuiThread(page, [&] {
    WriteMessageLine(text);
    // Once the program is ending nobody waits for a box any more.
    if (ProgramEnding() || WindowsUnseen()) return;
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(caption),
                    QString::fromStdString(text), QMessageBox::Ok, page);
    box.exec();
  });
}

bool AskRunSavePath(QWidget* page, const std::string& filter, const std::string& title,
                    std::string* chosenPath) {
  return RunOnGuiThreadWithResult<bool>(page, [&] {
    // An end of the program answers as Cancel does; so does an end that
    // comes while the dialog is open (it rejects the dialog).
    if (ProgramEnding()) return false;
    QFileDialog dialog(page, QString::fromStdString(title));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The policy asks because the file exists: choosing it is the answer.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Only a file that exists is taken; another name keeps the dialog open.
    dialog.setFileMode(QFileDialog::ExistingFile);
    SetDialogFilter(&dialog, filter.c_str());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    *chosenPath = dialog.selectedFiles().first().toStdString();
    return true;
  });
}

}  // namespace app

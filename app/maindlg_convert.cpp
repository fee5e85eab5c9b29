// Convert on the file-list page: the start and stop of a batch, the worker
// thread that runs it, and the page's side of the run's view, whose calls
// come from the worker and run on the GUI thread while the worker waits.
#include <QLineEdit>
#include <QMessageBox>
#include <QToolButton>

#include "app/artwork.h"
#include "app/edition.h"
#include "app/gui_thread.h"
#include "app/maindlg.h"
#include "app/progress_list.h"
#include "engine/render_library_binding.h"

namespace {

constexpr char kContinueQuestion[] =
    "Some files has been processed,\r\nYes = Continue convert, No = New convert";
constexpr char kNotConverted[] = "-";
constexpr char kWorkerFailedText[] = "The conversion could not be started.";
constexpr int kStatusColumn = 2;

}  // namespace

void CMaindlg::OnConvert() {
  DoDataExchange(true);
  if (locked_) {
    // The batch ends itself at its next document or page.
    stop = 1;
    return;
  }
  continueAnswer = engine::kAnswerNo;
  const int rows = list_->GetItemCount();
  if (rows == 0) return;
  // A run never calls into a binding that is not complete: say so instead.
  if (!binding.complete()) {
    ShowMessage(engine::kRenderLibraryMissingText, engine::kRenderLibraryMissingCaption,
                engine::MessageIcon::kStop);
    return;
  }
  // The last batch's worker may still be leaving; it must be gone before a
  // new batch shares the page's state, and a Stop it no longer saw is void.
  worker_.Wait();
  stop = 0;
  ReadJobSettings();
  converting = 1;
  locked_ = true;
  SetListControlsEnabled(false);
  convertButton_->setIcon(artwork::Icon(kStopIcon));
  convertButton_->setText(QStringLiteral("Stop"));

  int processed = 0;
  for (int row = 0; row < rows; ++row) processed += records[row].processed == 1 ? 1 : 0;
  if (processed > 0 && processed < rows) {
    QMessageBox box(QMessageBox::Information, QString::fromUtf8(app::kProductName),
                    QString::fromUtf8(kContinueQuestion), QMessageBox::Yes | QMessageBox::No, this);
    continueAnswer = box.exec() == QMessageBox::Yes ? engine::kAnswerYes : engine::kAnswerNo;
  }
  if (continueAnswer == engine::kAnswerNo) {
    for (int row = 0; row < rows; ++row) {
      list_->SetItemText(row, kStatusColumn, QString::fromLatin1(kNotConverted));
      records[row].processed = 0;
    }
  }
  outputMode = outMode_;
  if (!worker_.Start([this] { RunBatch(); })) {
    // No thread: the batch ends before it began.
    converting = 0;
    FinishBatchControls();
    ShowMessage(kWorkerFailedText, app::kProductName, engine::MessageIcon::kStop);
  }
}

// ---------------------------------------------------------------------------
// The run's view

void CMaindlg::SetListCell(int row, int column, const std::string& text) {
  app::RunOnGuiThread(this, [&] { list_->SetItemText(row, column, QString::fromStdString(text)); });
}

std::string CMaindlg::DestinationText() {
  return app::RunOnGuiThreadWithResult<std::string>(this, [this] { return DestinationBytes(); });
}

void CMaindlg::FinishBatchControls() {
  app::RunOnGuiThread(this, [this] {
    locked_ = false;
    convertButton_->setIcon(artwork::Icon(kConvertIcon));
    convertButton_->setText(QStringLiteral("Convert"));
    SetListControlsEnabledNow(true);
  });
}

// The file-list page's batch: converts the rows of its list one after another.
#pragma once

#include <atomic>
#include <string>

#include "engine/conversion_run.h"

namespace engine {

inline constexpr int kAnswerYes = 6;  // the continue question's "Yes"
inline constexpr int kAnswerNo = 7;

class ListRun : public ConversionRun {
 public:
  explicit ListRun(ListRunView& view);

  // The worker's whole body: every row not skipped, the log flush, the
  // after-conversion action unless stopped, and the end of the run (flags
  // cleared, FinishBatchControls). Returns when the page is unlocked.
  void RunBatch();

  // One document of the list (the row's record).
  void ConvertListFile(int row);
  // The existing-file policy for a candidate output path.
  std::string ResolveListOutputName(const std::string& candidate);
  // The percentage in the row's status cell ("%d", then "Completed" at 100).
  void SetProgressStatus(int row, int percent);
  // Appends the log buffer to today's list log file when logging is on and
  // empties the buffer in every case.
  void FlushListLog();
  // Sends the job's options to an open document.
  void ApplyListOptions(DocumentHandle handle);

  std::atomic<int> converting{0};
  int continueAnswer = kAnswerNo;
  int outputMode = 0;             // settings "outMode": 1 destination folder
  std::string destinationFolder;  // filled by the batch from DestinationText()
  int lastPercent = 0;

 protected:
  bool ChooseOutputFolder(const std::string& source, std::string* folder) override;
  std::string ResolveOutputPath(const std::string& candidate) override;
  void SendOptions(DocumentHandle handle) override;
  void OnPageDone(int index, int page, int count) override;
  void OnSinglePageDone(int index) override;
  void FinishDocument(int index, DocumentEnd end) override;

  ListRunView& listView_;
};

}  // namespace engine

/*
 * Runs the file-list page's batch on the worker thread. RunBatch reads the existing-file policy,
 * stamps the log with the time, prepares the destination folder when outputMode is 1, and then
 * converts the rows in order until stop is set. ConversionRun calls back through the overrides
 * here to choose the output folder, resolve names, send options and report page progress and each
 * document's end into the row's status column. lastPercent is shared by those callbacks so that a
 * percentage is written to a cell only when it changes. After the loop the log is flushed, the
 * after-conversion action runs unless the batch was stopped, and stop and converting are cleared.
 */
#include "engine/list_run.h"

#include "engine/after_action.h"
#include "engine/file_helpers.h"
#include "engine/output_names.h"
#include "engine/run_log.h"
#include "engine/settings.h"
#include "platform/paths.h"

namespace engine {
namespace {

// The list column that shows a row's progress and its final status.
constexpr int kStatusColumn = 2;

constexpr char kStatusFailed[] = "Failed";
constexpr char kStatusAborted[] = "Aborted";
constexpr char kStatusPathTooLong[] = "Path too long";
constexpr char kStatusCompleted[] = "Completed";

}  // namespace

ListRun::ListRun(ListRunView& view) : ConversionRun(view), listView_(view) {}

void ListRun::RunBatch() {
  const int rows = static_cast<int>(records.size());
  existsPolicy = settings::Read(settingsPath_, settings::kExists);
  AppendTimeEntry(logBuffer);
  if (outputMode == 1) {
    destinationFolder = listView_.DestinationText();
    // The trailing '/' lets ChooseOutputFolder's result take a file name appended directly.
    if (destinationFolder.empty() || destinationFolder.back() != '/') destinationFolder += '/';
    // A folder that does not fit fails every document instead.
    if (FitsRunBuffer(destinationFolder)) CreateDirectories(destinationFolder);
  }
  // Stop is checked before each row, so a stop lets the current document end and leaves the later
  // rows untouched.
  for (int row = 0; row < rows && stop.load() == 0; ++row) {
    listView_.SelectListItem(row);
    lastPercent = 0;
    // On continue, rows already marked processed by an earlier run are passed by. FinishDocument
    // resets an aborted row to 0, so that row is converted again.
    if (continueAnswer == kAnswerYes && records[row].processed == 1) continue;
    // Writing "1" and setting lastPercent to 1 keeps a first report of 1% from being written to
    // the cell a second time.
    listView_.SetListCell(row, kStatusColumn, "1");
    lastPercent = 1;
    records[row].processed = 1;
    ConvertListFile(row);
  }
  EndFrontEnd();
  FlushListLog();
  // A stopped batch never runs the after-conversion action.
  if (stop.load() == 0) {
    const int action = settings::Read(settingsPath_, settings::kAfter);
    std::string folder = destinationFolder;
    if (outputMode != 1) {
      // The folder of the first row's document, whatever the other rows hold.
      folder.clear();
      // For "/a/b/doc.xps" this gives "/a/b/". A path without '/' gives an empty folder, because
      // npos + 1 wraps to 0.
      if (rows > 0) folder = records[0].path.substr(0, records[0].path.rfind('/') + 1);
    }
    RunAfterAction(action, folder);
  }
  stop = 0;
  converting = 0;
  listView_.FinishBatchControls();
}

void ListRun::ConvertListFile(int row) { ConvertDocument(row); }

std::string ListRun::ResolveListOutputName(const std::string& candidate) {
  return ResolveOutputName(candidate, existsPolicy, job.type, view_, logBuffer);
}

void ListRun::SetProgressStatus(int row, int percent) {
  // A percentage of 0 or less, or one equal to the last value written, changes nothing.
  if (percent <= 0 || percent == lastPercent) return;
  listView_.SetListCell(row, kStatusColumn, std::to_string(percent));
  lastPercent = percent;
  // At 100 the numeric cell is written and then overwritten with the completed text.
  if (percent == 100) listView_.SetListCell(row, kStatusColumn, kStatusCompleted);
}

void ListRun::FlushListLog() {
  SayLogProblem(FlushLog(ListLogPrefix(), logFlag, logFolder, logBuffer));
}

void ListRun::ApplyListOptions(DocumentHandle handle) { SendJobOptions(binding, handle, job); }

bool ListRun::ChooseOutputFolder(const std::string& source, std::string* folder) {
  if (outputMode == 1) {
    *folder = destinationFolder;
  } else {
    const platform::PathParts parts = platform::SplitPath(source);
    *folder = parts.drive + parts.folder;
    // A document named without a folder is in the current one; an empty
    // folder would leave the images beside the temporary PDF.
    if (folder->empty()) *folder = "./";
  }
  return FitsRunBuffer(*folder);
}

std::string ListRun::ResolveOutputPath(const std::string& candidate) {
  return ResolveListOutputName(candidate);
}

void ListRun::SendOptions(DocumentHandle handle) { ApplyListOptions(handle); }

void ListRun::OnPageDone(int index, int page, int count) {
  // Integer percentage: page 1 of 3 gives 33, and page 3 of 3 gives 100, which shows the completed
  // status.
  SetProgressStatus(index, 100 * page / count);
}

void ListRun::OnSinglePageDone(int index) {
  // Makes sure "100" is shown once before the completed text, even when no page report reached
  // 100.
  if (lastPercent != 100) {
    listView_.SetListCell(index, kStatusColumn, "100");
    lastPercent = 100;
  }
  listView_.SetListCell(index, kStatusColumn, kStatusCompleted);
}

void ListRun::FinishDocument(int index, DocumentEnd end) {
  switch (end) {
    case DocumentEnd::kComplete:
      break;
    case DocumentEnd::kAborted:
      listView_.SetListCell(index, kStatusColumn, kStatusAborted);
      // Clearing processed lets a continued batch convert this row again.
      records[index].processed = 0;
      break;
    case DocumentEnd::kPathTooLong:
      listView_.SetListCell(index, kStatusColumn, kStatusPathTooLong);
      break;
    // Any other end, for example a document that fails to open, shows the failed status.
    default:
      listView_.SetListCell(index, kStatusColumn, kStatusFailed);
      break;
  }
  AppendLogEntry(logBuffer, kLogStateTag,
                 end == DocumentEnd::kComplete ? kLogSucceeded : kLogFailed);
}

}  // namespace engine

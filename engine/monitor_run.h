// The folder-monitor page's run: passes over an input folder, converting every
// XPS document found and then deleting or moving it as set.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/conversion_run.h"
#include "engine/folder_scan.h"
#include "engine/source_claim.h"

namespace engine {

inline constexpr char kNoDocumentsText[] = "Please add more supported files to the folder!";

class MonitorRun : public ConversionRun {
 public:
  explicit MonitorRun(MonitorRunView& view);

  // The worker's body: RunMonitor, then the end of the run (the widgets
  // through FinishMonitorControls, flags cleared, log flushed, converting
  // state 0).
  void RunMonitorToEnd();

  // One pass, or passes separated by the interval until stopped; the
  // after-conversion action after a single unstopped pass. The log is
  // flushed at the end of every pass.
  void RunMonitor();
  // A scanned folder that cannot be listed (FolderListingError) is noted in
  // the log under the pass's time, once until a pass lists it again.
  void MonitorPass();
  // Append the XPS documents of `folder` (and its subfolders) to `records`:
  // regular files, or links to them, whose names end in ".xps" in any case,
  // in the order the file system lists them. A folder text without a
  // trailing '/' gets one. With the interval on, each scanned folder gets its
  // "_converted" and "_failed" folders, which no scan enters; the recursive
  // scan enters no folder twice (a link may lead back up) and no linked
  // folder that lies outside the folder it started from.
  void ScanFolderFlat(std::string& folder);
  void ScanFolderRecursive(std::string& folder);

  // Claims the document first: one that another monitor holds, one that is
  // gone, and one converted already by this program but not taken away are
  // passed by without an entry.
  void ConvertMonitorFile(int index);
  std::string ResolveMonitorOutputName(const std::string& candidate);
  // "Current: %s" into the status line; an empty text clears it.
  void ShowMonitorStatus(const std::string& text);
  void FlushMonitorLog();
  void ApplyMonitorOptions(DocumentHandle handle);
  // Fills `job` from the settings file (the monitor has no option widgets).
  void LoadImageOptions();

  std::atomic<int> running{0};
  std::string inputFolder;    // taken from the input edit when a run starts
  std::string outputFolder;   // taken from the output edit when a run starts
  int includeSubfolders = 0;  // "subdir"
  int deleteSource = 0;       // "del_success"
  int keepSubfolder = 0;      // "keepsub"
  int interval = 0;           // "runsec": repeat the pass
  int intervalSeconds = 5;    // the seconds edit, read when a run starts;
                              // below 1 a pass waits 1 second

 protected:
  // The claim's descriptor: the file claimed is the file converted.
  std::optional<int> HeldSource() const override { return claim_.descriptor(); }
  bool CanTakeSourceAway(const std::string& source) override;
  bool ChooseOutputFolder(const std::string& source, std::string* folder) override;
  std::string ResolveOutputPath(const std::string& candidate) override;
  bool NumbersEveryMultiPageTiff() const override { return true; }
  void SendOptions(DocumentHandle handle) override;
  void FinishDocument(int index, DocumentEnd end) override;

  MonitorRunView& monitorView_;

 private:
  // Gives `folder` its trailing '/' and, with the interval on, its
  // "_converted" and "_failed" subfolders; then lists it.
  std::vector<FolderEntry> ListScannedFolder(std::string& folder);
  // Appends the XPS documents among `entries` of `folder` to `records`.
  void AddDocuments(const std::string& folder, const std::vector<FolderEntry>& entries);
  // The recursive scan, entering no folder twice (a link may lead back up)
  // and no linked folder outside `root` (the scan's start, links resolved).
  void ScanTree(std::string& folder, const std::string& root,
                std::set<std::pair<dev_t, ino_t>>& entered);
  // Deletes the claimed source or moves it into `subfolder` beside it
  // (null: delete). A refusal is logged, and a completely converted
  // document that could not be taken away is remembered.
  void DisposeOfSource(const std::string& source, const char* subfolder, bool converted);

  // The document being converted, held from before its front end until it
  // is disposed of.
  SourceClaim claim_;
  // The log entries of the pass's scan, and the folders the log has said
  // cannot be listed (since the run began, until listed again).
  std::string scanNotes_;
  std::set<std::string> unlistedFolders_;
  // Documents converted completely that could not be taken away: converted
  // once for the life of the page, not at every pass.
  std::set<FileIdentity> convertedNotTakenAway_;
};

}  // namespace engine

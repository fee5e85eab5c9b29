#include "engine/monitor_run.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/after_action.h"
#include "engine/edition.h"
#include "engine/file_helpers.h"
#include "engine/output_names.h"
#include "engine/run_log.h"
#include "engine/settings.h"
#include "engine/source_disposal.h"
#include "platform/paths.h"

namespace engine {
namespace {

constexpr char kCurrentPrefix[] = "Current: ";
constexpr int kMillisecondsPerSecond = 1000;
// The shortest pause between passes: without one, passes would follow one
// another as fast as the folder can be listed.
constexpr int kShortestIntervalSeconds = 1;

void AddSlash(std::string& folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
}

// A text setting that must fit `bufferSize` bytes with its NUL; a longer
// value is refused (empty), never cut.
std::string TextWithin(const std::string& text, size_t bufferSize) {
  return text.size() < bufferSize ? text : std::string();
}

// The folder with every link resolved, without a trailing '/'; empty when it
// cannot be resolved.
std::string ResolvedFolder(const std::string& folder) {
  const std::unique_ptr<char, decltype(&free)> resolved(realpath(folder.c_str(), nullptr), &free);
  return resolved ? std::string(resolved.get()) : std::string();
}

bool LiesWithin(const std::string& resolved, const std::string& root) {
  if (resolved.empty() || root.empty()) return false;
  if (root == "/") return true;
  return resolved == root || resolved.compare(0, root.size() + 1, root + "/") == 0;
}

}  // namespace

MonitorRun::MonitorRun(MonitorRunView& view) : ConversionRun(view), monitorView_(view) {}

void MonitorRun::RunMonitorToEnd() {
  RunMonitor();
  monitorView_.FinishMonitorControls(stop.load() != 0);
  running = 0;
  stop = 0;
  FlushMonitorLog();
  view_.SetConvertingState(running.load());
}

void MonitorRun::RunMonitor() {
  // A run says again what it finds wrong with its folders.
  unlistedFolders_.clear();
  if (interval != 1) {
    MonitorPass();
    EndFrontEnd();
    if (stop.load() == 0) {
      FlushMonitorLog();
      RunAfterAction(settings::Read(settingsPath_, settings::kAfter), outputFolder);
    }
    return;
  }
  // Repeated passes never run the after-conversion action.
  const int seconds = std::max(intervalSeconds, kShortestIntervalSeconds);
  while (stop.load() == 0) {
    MonitorPass();
    // Each pass's entries reach the log file when the pass ends: the buffer
    // never holds more than one pass, and an end nobody saw coming (a
    // crash, a power cut) loses no pass that had ended.
    FlushMonitorLog();
    // No helper waits through the pause; the next pass starts its own.
    EndFrontEnd();
    for (int second = 0; second < seconds; ++second) {
      if (stop.load() != 0) return;
      SleepMilliseconds(kMillisecondsPerSecond);
    }
  }
}

void MonitorRun::MonitorPass() {
  records.clear();
  scanNotes_.clear();
  if (includeSubfolders == 1) {
    ScanFolderRecursive(inputFolder);
  } else {
    ScanFolderFlat(inputFolder);
  }
  // The scan's notes go under the pass's time, documents or none.
  if (!records.empty() || !scanNotes_.empty()) {
    AppendTimeEntry(logBuffer);
    logBuffer += scanNotes_;
  }
  if (records.empty()) {
    ShowMonitorStatus(kNoDocumentsText);
    return;
  }
  for (size_t i = 0; i < records.size() && stop.load() == 0; ++i) {
    ShowMonitorStatus(records[i].path);
    ConvertMonitorFile(static_cast<int>(i));
  }
  ShowMonitorStatus("");
}

void MonitorRun::ScanFolderFlat(std::string& folder) {
  AddDocuments(folder, ListScannedFolder(folder));
}

void MonitorRun::ScanFolderRecursive(std::string& folder) {
  std::set<std::pair<dev_t, ino_t>> entered;
  struct stat info;
  if (stat(folder.c_str(), &info) == 0) entered.insert({info.st_dev, info.st_ino});
  ScanTree(folder, ResolvedFolder(folder), entered);
}

std::vector<FolderEntry> MonitorRun::ListScannedFolder(std::string& folder) {
  AddSlash(folder);
  if (interval == 1) {
    CreateDirectories(folder + kConvertedFolder + "/");
    CreateDirectories(folder + kFailedFolder + "/");
  }
  int error = 0;
  std::vector<FolderEntry> entries = ListFolder(folder, &error);
  // Said once, until a pass lists the folder again: the passes go on, and a
  // folder that comes back (a share mounted again, its rights restored) is
  // monitored as before.
  if (error == 0) {
    unlistedFolders_.erase(folder);
  } else if (unlistedFolders_.insert(folder).second) {
    AppendLogEntry(scanNotes_, kLogNoteTag,
                   "The folder " + folder + " cannot be listed: " + std::strerror(error));
  }
  return entries;
}

void MonitorRun::AddDocuments(const std::string& folder, const std::vector<FolderEntry>& entries) {
  for (const FolderEntry& entry : entries) {
    // Only regular files are documents: a pipe would block whoever reads it.
    const std::string path = folder + entry.name;
    if (entry.regularFile && HasXpsExtension(path)) records.push_back(FileRecord{path, "", 0});
  }
}

void MonitorRun::ScanTree(std::string& folder, const std::string& root,
                          std::set<std::pair<dev_t, ino_t>>& entered) {
  // One listing serves the folder's own documents and its subfolders.
  const std::vector<FolderEntry> entries = ListScannedFolder(folder);
  AddDocuments(folder, entries);
  for (const FolderEntry& entry : entries) {
    if (!entry.directory || IsMonitorOwnFolder(entry.name)) continue;
    std::string subfolder = folder + entry.name;
    // A link to a folder elsewhere would have the monitor make its folders
    // and move files there, in a place the user did not choose.
    if (entry.link && !LiesWithin(ResolvedFolder(subfolder), root)) continue;
    if (!entered.insert({entry.device, entry.inode}).second) continue;
    ScanTree(subfolder, root, entered);
  }
}

void MonitorRun::ConvertMonitorFile(int index) {
  switch (claim_.Take(records[index].path)) {
    case SourceClaim::Outcome::kBusy:  // another monitor converts it
    case SourceClaim::Outcome::kGone:  // taken away since the scan
      return;
    case SourceClaim::Outcome::kUnreadable:  // fails as the front end fails on it
      break;
    case SourceClaim::Outcome::kTaken:
      if (convertedNotTakenAway_.count(claim_.identity()) != 0) {
        claim_.Release();
        return;
      }
      break;
  }
  ConvertDocument(index);
  claim_.Release();
}

std::string MonitorRun::ResolveMonitorOutputName(const std::string& candidate) {
  return ResolveOutputName(candidate, existsPolicy, job.type, view_, logBuffer);
}

void MonitorRun::ShowMonitorStatus(const std::string& text) {
  monitorView_.SetStatusLine(text.empty() ? std::string() : kCurrentPrefix + text);
}

void MonitorRun::FlushMonitorLog() {
  SayLogProblem(FlushLog(kMonitorLogPrefix, logFlag, logFolder, logBuffer));
}

void MonitorRun::ApplyMonitorOptions(DocumentHandle handle) {
  SendJobOptions(binding, handle, job);
}

void MonitorRun::LoadImageOptions() {
  job = JobSettings{};
  const std::string& file = settingsPath_;
  job.customSize = settings::Read(file, settings::kCustomSize);
  job.sizeName = TextWithin(settings::Read(file, settings::kSizeName), 32);
  job.width = settings::Read(file, settings::kWidth);
  job.height = settings::Read(file, settings::kHeight);
  job.xdpi = settings::Read(file, settings::kXDpi);
  job.ydpi = settings::Read(file, settings::kYDpi);
  job.type = IsAllFormatsEdition() ? settings::Read(file, settings::kImageType) : kImageTiff;
  job.colorIndex = settings::Read(file, settings::kColorIndex);
  job.colorText = TextWithin(settings::Read(file, settings::kColorText), 64);
  job.compression = settings::Read(file, settings::kCompression);
  job.multiPage = settings::Read(file, settings::kMultiPage);
  job.jpegQuality = settings::Read(file, settings::kJpegQuality);
  job.tiffQuality = settings::Read(file, settings::kTiffQuality);
}

bool MonitorRun::CanTakeSourceAway(const std::string& source) {
  // Only repeated passes find a source again: one they could not move or
  // delete would be converted once more at every pass.
  if (interval != 1) return true;
  const platform::PathParts parts = platform::SplitPath(source);
  const std::string folder = parts.drive + parts.folder;
  const std::string file = parts.name + parts.extension;
  const std::string converted = folder + kConvertedFolder + "/" + file;
  const std::string failed = folder + kFailedFolder + "/" + file;
  // Room for the number of a numbered name.
  if (!FitsRunBuffer(converted + "000") || !FitsRunBuffer(failed + "000")) return false;
  if (access(folder.c_str(), W_OK) != 0) return false;
  if (deleteSource == 1) return true;
  std::string problem;
  if (IsRealSubfolder(folder, kConvertedFolder, &problem)) return true;
  if (!problem.empty()) AppendLogEntry(logBuffer, kLogNoteTag, problem);
  return false;
}

bool MonitorRun::ChooseOutputFolder(const std::string& source, std::string* folder) {
  std::string base = outputFolder;
  AddSlash(base);
  if (keepSubfolder != 1) {
    *folder = base;
    return FitsRunBuffer(base);
  }
  // The source's folder with the input folder at its start replaced by the
  // output folder: <in>/x/y/b.xps goes to <out>/x/y/.
  const platform::PathParts parts = platform::SplitPath(source);
  std::string mapped = parts.drive + parts.folder;
  std::string input = inputFolder;
  AddSlash(input);
  if (mapped.compare(0, input.size(), input) == 0) mapped = base + mapped.substr(input.size());
  if (!FitsRunBuffer(mapped)) return false;
  CreateDirectories(mapped);
  *folder = mapped;
  return true;
}

std::string MonitorRun::ResolveOutputPath(const std::string& candidate) {
  return ResolveMonitorOutputName(candidate);
}

void MonitorRun::SendOptions(DocumentHandle handle) { ApplyMonitorOptions(handle); }

void MonitorRun::FinishDocument(int index, DocumentEnd end) {
  const std::string& source = records[index].path;
  if (end == DocumentEnd::kComplete) {
    if (deleteSource == 1) {
      DisposeOfSource(source, nullptr, true);
    } else if (interval == 1) {
      DisposeOfSource(source, kConvertedFolder, true);
    }
  } else if (end == DocumentEnd::kOpenFailed && interval == 1) {
    DisposeOfSource(source, kFailedFolder, false);
  }
  // Every other end leaves the source where it is.
  AppendLogEntry(logBuffer, kLogStateTag,
                 end == DocumentEnd::kComplete ? kLogSucceeded : kLogFailed);
}

void MonitorRun::DisposeOfSource(const std::string& source, const char* subfolder, bool converted) {
  const Disposal disposal = subfolder == nullptr ? DeleteClaimedSource(claim_, source)
                                                 : MoveClaimedSource(claim_, source, subfolder);
  if (disposal.result == Disposal::Result::kDone) return;
  AppendLogEntry(logBuffer, kLogNoteTag, disposal.problem);
  // A changed source is a new document for the next pass; one the system
  // would not let go would be converted again at every pass.
  if (converted && disposal.result == Disposal::Result::kRefused) {
    convertedNotTakenAway_.insert(claim_.identity());
  }
}

}  // namespace engine

#include "engine/conversion_run.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "engine/front_end_helper_file.h"
#include "engine/front_end_process.h"
#include "engine/output_names.h"
#include "engine/run_log.h"
#include "engine/temporary_pdf.h"
#include "platform/path_limits.h"
#include "platform/paths.h"

namespace engine {
namespace {

// The page name of page `page` of a document of several pages: the name and
// the page number in at least four digits.
std::string PageName(const std::string& name, int page) {
  char number[16];
  std::snprintf(number, sizeof number, "%04d", page);
  return name + number;
}

// Why the images of a document could not be written into `folder`: the
// errno value `error` that the library left.
std::string OutputRefusal(const std::string& folder, int error) {
  if (error == ENOSPC || error == EDQUOT || error == EFBIG) {
    return "The output folder " + folder + " has no space left (" + std::strerror(error) + ")";
  }
  return "The output folder " + folder + " cannot be written (" + std::strerror(error) + ")";
}

// Why the temporary PDF `pdf` could not be made (the errno value `error`).
std::string TemporaryPdfRefusal(const std::string& pdf, int error) {
  const platform::PathParts parts = platform::SplitPath(pdf);
  return "The temporary PDF cannot be made in " + parts.drive + parts.folder + ": " +
         std::strerror(error);
}

}  // namespace

ConversionRun::ConversionRun(RunView& view) : view_(view) {}

ConversionRun::~ConversionRun() { engine::ReleaseRenderLibrary(binding); }

bool ConversionRun::LoadRenderLibrary() {
  const std::string path = libraryPath_.empty() ? DefaultRenderLibraryPath() : libraryPath_;
  if (BindRenderLibrary(binding, path)) return true;
  view_.ShowMessage(kRenderLibraryMissingText, kRenderLibraryMissingCaption, MessageIcon::kStop);
  return false;
}

bool ConversionRun::FindFrontEndHelper() {
  if (FrontEndHelperUsable(DefaultFrontEndHelperPath())) return true;
  view_.ShowMessage(kFrontEndHelperMissingText, kRenderLibraryMissingCaption, MessageIcon::kStop);
  return false;
}

void ConversionRun::ReleaseRenderLibrary() { engine::ReleaseRenderLibrary(binding); }

void ConversionRun::SetRenderLibraryPath(const std::string& path) { libraryPath_ = path; }

void ConversionRun::SetSettingsPath(const std::string& path) { settingsPath_ = path; }

void ConversionRun::SayLogProblem(const std::string& problem) {
  if (problem.empty()) {
    logProblemSaid_ = false;
    return;
  }
  if (logProblemSaid_) return;
  logProblemSaid_ = true;
  view_.ShowProblem(problem);
}

void ConversionRun::SleepMilliseconds(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void ConversionRun::ConvertDocument(int index) { FinishDocument(index, RunDocument(index)); }

ConversionRun::DocumentEnd ConversionRun::RunDocument(int index) {
  const std::string source = records[index].path;
  std::string refusal;
  const std::string pdf = TemporaryPdfPath(&refusal);
  if (!AppendLogEntry(logBuffer, kLogInputTag, source) || !FitsRunBuffer(source) ||
      !FitsRunBuffer(pdf)) {
    return DocumentEnd::kPathTooLong;
  }
  // A run never calls into a binding that is not complete.
  if (!binding.complete() || !CanTakeSourceAway(source)) return DocumentEnd::kRefused;
  if (pdf.empty()) {
    AppendLogEntry(logBuffer, kLogNoteTag, refusal);
    return DocumentEnd::kFrontEndFailed;
  }

  // The front end reads the document and writes the PDF through the
  // descriptors the helper is given, never by their names, which GhostPDL
  // might read as other files' (or cut short); a run that holds the document
  // hands over the descriptor it holds.
  const int output = CreateTemporaryPdf(pdf);
  if (output < 0) {
    AppendLogEntry(logBuffer, kLogNoteTag, TemporaryPdfRefusal(pdf, errno));
    return DocumentEnd::kFrontEndFailed;
  }
  const std::vector<std::string> argv = {"xps",
                                         "-dNOPAUSE",
                                         "-dBATCH",
                                         "-dSAFER",
                                         "-sDEVICE=pdfwrite",
                                         std::string("-sOutputFile=") + kFrontEndOutputPath,
                                         kFrontEndSourcePath};
  const std::optional<int> held = HeldSource();
  const FrontEndOutcome frontEnd = held ? frontEnd_.Run(argv, *held, frontEndLimits, stop, output)
                                        : frontEnd_.Run(argv, source, frontEndLimits, stop, output);
  close(output);
  if (frontEnd.end == FrontEndEnd::kStopped) return DocumentEnd::kAborted;
  if (frontEnd.end != FrontEndEnd::kConverted) {
    if (!frontEnd.reason.empty()) AppendLogEntry(logBuffer, kLogNoteTag, frontEnd.reason);
    return DocumentEnd::kFrontEndFailed;
  }

  std::string folder;
  if (!ChooseOutputFolder(source, &folder)) return DocumentEnd::kPathTooLong;
  if (!AppendLogEntry(logBuffer, kLogOutputTag, folder)) return DocumentEnd::kPathTooLong;

  const DocumentHandle handle = binding.open(pdf.c_str(), nullptr, nullptr);
  if (handle <= 0) return DocumentEnd::kOpenFailed;
  writeError_ = 0;
  DocumentEnd end = ConvertOpenDocument(index, handle, folder, platform::SplitPath(source).name);
  // A multi-page TIFF is put in place when its document is closed: a close
  // that could not do so fails a document that was otherwise complete.
  // errno is cleared first: a library that gives no reason leaves none.
  errno = 0;
  if (binding.close(handle) != ResultOk) {
    NoteWriteError(errno);
    if (end == DocumentEnd::kComplete) end = DocumentEnd::kWriteFailed;
  }
  // The images that were not written say why, where the system said so.
  if (end == DocumentEnd::kWriteFailed && writeError_ != 0) {
    AppendLogEntry(logBuffer, kLogNoteTag, OutputRefusal(folder, writeError_));
  }
  return end;
}

void ConversionRun::NoteWriteError(int error) {
  if (writeError_ == 0) writeError_ = error;
}

ConversionRun::DocumentEnd ConversionRun::ConvertOpenDocument(int index, DocumentHandle handle,
                                                              const std::string& folder,
                                                              const std::string& name) {
  SendOptions(handle);
  const std::string extension = ExtensionForImageType(job.type);
  binding.option(handle, OptionOutputFolder, folder.c_str(), 0, 0);
  const int pages = binding.count(handle);
  // A PDF without a page holds nothing to convert: it counts as one the
  // library could not open.
  if (pages <= 0) return DocumentEnd::kOpenFailed;
  if (job.type == kImageTiff && job.multiPage == 1) {
    return ConvertMultiPageTiff(index, handle, pages, folder, name);
  }
  if (pages == 1) return ConvertSinglePage(index, handle, folder, name, extension);
  return ConvertPageSeries(index, handle, pages, folder, name, extension);
}

std::string ConversionRun::ResolveNamePart(const std::string& candidate, const std::string& folder,
                                           const std::string& extension) {
  const std::string resolved = ResolveOutputPath(candidate);
  if (resolved.empty() || !FitsRunBuffer(resolved)) return std::string();
  // Only the name reaches the library, which writes into the folder it was
  // given with the extension of the type.
  const std::string name = platform::SplitPath(resolved).name;
  if (!FitsRunBuffer(folder + name + extension)) return std::string();
  return name;
}

ConversionRun::DocumentEnd ConversionRun::ConvertMultiPageTiff(int index, DocumentHandle handle,
                                                               int pages, const std::string& folder,
                                                               const std::string& name) {
  const char* extension = ExtensionForImageType(kImageTiff);
  binding.option(handle, OptionMultiPage, nullptr, 1, 0);
  const std::string candidate = folder + name + extension;
  if (candidate.size() > platform::kMeasuredOutputPathLimit) return DocumentEnd::kPathTooLong;
  std::string namePart;
  if (NumbersEveryMultiPageTiff()) {
    namePart = platform::SplitPath(MakeNumberedName(candidate)).name;
    if (!FitsRunBuffer(folder + namePart + extension)) namePart.clear();
  } else {
    namePart = ResolveNamePart(candidate, folder, extension);
  }
  if (namePart.empty()) return DocumentEnd::kPathTooLong;
  binding.option(handle, OptionBaseName, namePart.c_str(), 0, 0);
  bool failed = false;
  for (int page = 1; page <= pages; ++page) {
    if (stop.load() != 0) return DocumentEnd::kAborted;
    ConvertOnePage(index, handle, page, pages, nullptr, &failed);
  }
  return failed ? DocumentEnd::kWriteFailed : DocumentEnd::kComplete;
}

ConversionRun::DocumentEnd ConversionRun::ConvertSinglePage(int index, DocumentHandle handle,
                                                            const std::string& folder,
                                                            const std::string& name,
                                                            const std::string& extension) {
  // The one page of a document is not measured against the output path limit; it
  // must fit its buffer all the same.
  const std::string candidate = folder + name + extension;
  if (!FitsRunBuffer(candidate)) return DocumentEnd::kPathTooLong;
  const std::string namePart = ResolveNamePart(candidate, folder, extension);
  if (namePart.empty()) return DocumentEnd::kPathTooLong;
  errno = 0;
  if (binding.page(handle, 1, namePart.c_str()) != ResultOk) {
    NoteWriteError(errno);
    return DocumentEnd::kWriteFailed;
  }
  OnSinglePageDone(index);
  return DocumentEnd::kComplete;
}

ConversionRun::DocumentEnd ConversionRun::ConvertPageSeries(int index, DocumentHandle handle,
                                                            int pages, const std::string& folder,
                                                            const std::string& name,
                                                            const std::string& extension) {
  bool failed = false;
  for (int page = 1; page <= pages; ++page) {
    if (stop.load() != 0) return DocumentEnd::kAborted;
    const std::string candidate = folder + PageName(name, page) + extension;
    // The pages written so far stay.
    if (candidate.size() > platform::kMeasuredOutputPathLimit) return DocumentEnd::kPathTooLong;
    const std::string namePart = ResolveNamePart(candidate, folder, extension);
    if (namePart.empty()) return DocumentEnd::kPathTooLong;
    ConvertOnePage(index, handle, page, pages, namePart.c_str(), &failed);
  }
  return failed ? DocumentEnd::kWriteFailed : DocumentEnd::kComplete;
}

void ConversionRun::ConvertOnePage(int index, DocumentHandle handle, int page, int pages,
                                   const char* name, bool* failed) {
  // A page that was not written fails its document, but the pages after it
  // are still converted. It reports no progress of its own, and the last
  // page of a failed document reports none either: 100 means complete.
  errno = 0;
  if (binding.page(handle, page, name) != ResultOk) {
    NoteWriteError(errno);
    *failed = true;
    return;
  }
  if (*failed && page == pages) return;
  OnPageDone(index, page, pages);
}

}  // namespace engine

// What the file-list batch and the folder monitor share: the page's binding
// of the render library, its image options, its documents, its run flags and
// its log. The two run classes derive from it, and the pages from them.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "engine/front_end_process.h"
#include "engine/job_settings.h"
#include "engine/render_library_binding.h"
#include "engine/run_view.h"

namespace engine {

class ConversionRun {
 public:
  explicit ConversionRun(RunView& view);
  // Releases a binding the page did not release itself.
  virtual ~ConversionRun();
  ConversionRun(const ConversionRun&) = delete;
  ConversionRun& operator=(const ConversionRun&) = delete;

  // Binds the render library (kRenderLibraryFile beside the executable, or
  // the path given to SetRenderLibraryPath). On failure shows
  // kRenderLibraryMissingText through the view, leaves the binding empty and
  // returns false; asking the main window to close is the caller's part.
  bool LoadRenderLibrary();
  // Checks that the front end's helper beside the executable can be run. On
  // failure shows kFrontEndHelperMissingText through the view and returns
  // false; asking the main window to close is the caller's part.
  bool FindFrontEndHelper();
  // Unloads the library (the page's destroy handler).
  void ReleaseRenderLibrary();
  // Tests bind a stand-in library.
  void SetRenderLibraryPath(const std::string& path);

  // The full path of "Settings.ini"; set before anything reads settings.
  void SetSettingsPath(const std::string& path);
  const std::string& SettingsPath() const { return settingsPath_; }

  // State the page fills before a run and the worker reads during it. The
  // page's GUI thread sets `stop` (and `converting`/`running`) while a run
  // goes on; everything else is written only while no run is active.
  RenderLibraryBinding binding;
  JobSettings job;
  std::vector<FileRecord> records;
  std::atomic<int> stop{0};
  int existsPolicy = 2;   // settings "exists": 0 ask, 1 overwrite, other: numbered
  int logFlag = 0;        // settings "log"
  std::string logFolder;  // settings "logpath"
  std::string logBuffer;
  // Limits of the front end's process for each document (tests lower them).
  FrontEndLimits frontEndLimits;

  // The helper that runs the front end of the run's documents (tests look
  // at its process).
  const FrontEndHelper& frontEndHelper() const { return frontEnd_; }

 protected:
  // How one document ended.
  enum class DocumentEnd {
    kComplete,        // every page converted and written
    kFrontEndFailed,  // no temporary PDF of the document
    kOpenFailed,      // the library could not open the PDF, or it has no page
    kPathTooLong,     // a path, name or log entry did not fit (or the 250 rule)
    kAborted,         // stopped between two pages or while the front end ran
    kWriteFailed,     // a page's image was not written
    kRefused,         // not converted: no complete binding, or the run could
                      // not take the source away afterwards
  };

  // The conversion of one document of `records`, shared by both runs; the
  // hooks below are where the two differ.
  void ConvertDocument(int index);

  // The descriptor the run holds the document by, for the front end to read
  // that very file whatever its name leads to by then (the monitor's claim;
  // -1 when it holds none: the document then fails as an unreadable one).
  // Empty: the document is opened by its name.
  virtual std::optional<int> HeldSource() const { return std::nullopt; }
  // False when the run could not dispose of the source after converting it,
  // so it is better left unconverted (the monitor's repeated passes).
  virtual bool CanTakeSourceAway(const std::string& source) { return true; }
  // The folder the document's images go to, ending with '/'; false when it
  // does not fit a run buffer.
  virtual bool ChooseOutputFolder(const std::string& source, std::string* folder) = 0;
  // The existing-file policy of the run.
  virtual std::string ResolveOutputPath(const std::string& candidate) = 0;
  // Whether a multi-page TIFF always gets the numbered free name.
  virtual bool NumbersEveryMultiPageTiff() const { return false; }
  virtual void SendOptions(DocumentHandle handle) = 0;
  // Page `page` of `count` is written; the single page of a one-page
  // document reports through OnSinglePageDone.
  virtual void OnPageDone(int index, int page, int count) {}
  virtual void OnSinglePageDone(int index) {}
  // The end of the document: status, source and the "[State]" entry.
  virtual void FinishDocument(int index, DocumentEnd end) = 0;

  // Sleeps between the monitor's passes; tests count the calls.
  virtual void SleepMilliseconds(int milliseconds);

  // Ends the front end's helper once the run has no document to convert
  // for now (the end of a run, the pause between the monitor's passes).
  void EndFrontEnd() { frontEnd_.End(); }

  // Hands what a log flush could not do (FlushLog's problem; empty when it
  // wrote its file or had nothing to write) to the view's ShowProblem, once
  // until a flush succeeds again: a monitor flushes after every pass.
  void SayLogProblem(const std::string& problem);

  RunView& view_;
  std::string settingsPath_;
  std::string libraryPath_;

 private:
  FrontEndHelper frontEnd_{DefaultFrontEndHelperPath()};
  // Why the current document's first image that was not written was not,
  // as the library's errno value, or 0.
  int writeError_ = 0;
  bool logProblemSaid_ = false;

  DocumentEnd RunDocument(int index);
  DocumentEnd ConvertOpenDocument(int index, DocumentHandle handle, const std::string& folder,
                                  const std::string& name);
  DocumentEnd ConvertMultiPageTiff(int index, DocumentHandle handle, int pages,
                                   const std::string& folder, const std::string& name);
  DocumentEnd ConvertSinglePage(int index, DocumentHandle handle, const std::string& folder,
                                const std::string& name, const std::string& extension);
  DocumentEnd ConvertPageSeries(int index, DocumentHandle handle, int pages,
                                const std::string& folder, const std::string& name,
                                const std::string& extension);
  // ConvertPage of one page of `pages`, with its progress; sets `failed`
  // when the page was not written.
  void ConvertOnePage(int index, DocumentHandle handle, int page, int pages, const char* name,
                      bool* failed);
  // Keeps `error`, the errno value the library left with a page (or a
  // close) that was not written, unless an earlier one of the document was
  // kept; 0 is no reason.
  void NoteWriteError(int error);
  // The name part of the resolved path for `candidate`, or empty when
  // it, or the path the library writes from it, does not fit.
  std::string ResolveNamePart(const std::string& candidate, const std::string& folder,
                              const std::string& extension);
};

}  // namespace engine

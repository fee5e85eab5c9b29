// What the file-list batch and the folder monitor share: the page's binding
// of the render library, its image options, its documents, its run flags and
// its log. The two run classes derive from it, and the pages from them.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "engine/job_settings.h"
#include "engine/render_library_binding.h"
#include "engine/run_view.h"

namespace engine {

class ConversionRun {
 public:
  explicit ConversionRun(RunView& view);
  virtual ~ConversionRun();
  ConversionRun(const ConversionRun&) = delete;
  ConversionRun& operator=(const ConversionRun&) = delete;

  // Binds the render library (kRenderLibraryFile beside the executable, or
  // the path given to SetRenderLibraryPath). On failure shows
  // kRenderLibraryMissingText through the view, leaves the binding empty and
  // returns false; asking the main window to close is the caller's part.
  bool LoadRenderLibrary();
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
  int existsPolicy = 2;  // settings "exists": 0 ask, 1 overwrite, other: numbered
  int logFlag = 0;       // settings "log"
  std::string logFolder; // settings "logpath"
  std::string logBuffer;

 protected:
  RunView& view_;
  std::string settingsPath_;
  std::string libraryPath_;
};

// The numbered free name of `path`: folder + name + "%03d" + extension for
// the first counter from 1 whose file does not exist.
std::string MakeNumberedName(const std::string& path);

}  // namespace engine

// What the writer's spill files look like from outside: the user's temporary
// folder pointed at a test folder, and the spill files found in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace rastellotest {

// Points the user's temporary folder at a test folder for its lifetime.
class TempFolderOverride {
 public:
  explicit TempFolderOverride(const std::string& folder) {
    const char* old = getenv("TMPDIR");
    if (old != nullptr) saved_ = old;
    hadValue_ = old != nullptr;
    setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TempFolderOverride() {
    if (hadValue_) {
      setenv("TMPDIR", saved_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  TempFolderOverride(const TempFolderOverride&) = delete;
  TempFolderOverride& operator=(const TempFolderOverride&) = delete;

 private:
  std::string saved_;
  bool hadValue_ = false;
};

// The paths of every spill file ("AP_...") anywhere below `folder`.
inline std::vector<std::string> SpillFilesIn(const std::string& folder) {
  std::vector<std::string> paths;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ignored)) {
    if (entry.path().filename().string().rfind("AP_", 0) == 0)
      paths.push_back(entry.path().string());
  }
  return paths;
}

}  // namespace rastellotest

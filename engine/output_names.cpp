/*
 * Chooses the name an output file is written under. NameTaken tests with lstat, so a dangling link
 * also counts as taken. MakeNumberedName inserts a counter before the extension, and
 * ResolveOutputName applies the existing-file policy, falling back on the numbered name.
 */
#include "engine/output_names.h"

#include <sys/stat.h>

#include <cstdio>

#include "engine/edition.h"
#include "engine/job_settings.h"
#include "engine/run_log.h"
#include "engine/run_view.h"
#include "platform/paths.h"

namespace engine {

bool NameTaken(const std::string& path) {
  struct stat info;
  return lstat(platform::FullPath(path).c_str(), &info) == 0;
}

std::string MakeNumberedName(const std::string& path) {
  const platform::PathParts parts = platform::SplitPath(path);
  for (unsigned long counter = 1;; ++counter) {
    char number[32];
    // "doc.tiff" gives "doc001.tiff", then "doc002.tiff"; past 999 the counter grows to four
    // digits.
    std::snprintf(number, sizeof number, "%03lu", counter);
    const std::string name = parts.drive + parts.folder + parts.name + number + parts.extension;
    // The names only grow from here on: none of them would fit.
    if (!FitsRunBuffer(name)) return std::string();
    if (!NameTaken(name)) return name;
  }
}

std::string ResolveOutputName(const std::string& candidate, int policy, int imageType,
                              RunView& view, std::string& log) {
  if (!NameTaken(candidate)) return candidate;
  if (policy == kExistsOverwrite) return candidate;
  if (policy == kExistsAsk && !view.SomeoneCanAnswer()) {
    AppendLogEntry(log, kLogNoteTag, candidate + kUnansweredQuestionNote);
  } else if (policy == kExistsAsk) {
    std::string chosen;
    if (view.AskSavePath(SaveDialogFilterForImageType(imageType), kProductName, &chosen) &&
        !platform::SplitPath(chosen).name.empty()) {
      return chosen;
    }
  }
  return MakeNumberedName(candidate);
}

}  // namespace engine

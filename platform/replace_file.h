// Replacing a file's whole content so that a crash never leaves it half
// written: the new content goes into a sibling file that is renamed over the
// old one.
#pragma once

#include <string>

namespace platform {

// Writes `content` to a new sibling of `file` and renames it over `file`. An
// existing file keeps its permission bits; a new one gets 0666 less the
// umask. An existing file the caller may not write (access(W_OK)) is not
// replaced. False when anything failed; `file` is then left as it was.
bool ReplaceFile(const std::string& file, const std::string& content);

}  // namespace platform

// Path helpers with the behaviour the rest of the code expects of a path
// splitter, a full-path function and the system's special folders.
#pragma once

#include <string>

// UserTempFolder, the user's private temporary folder.
#include "platform/temp_folder.h"

namespace platform {

// The four parts of a path as a C run-time splitter gives them. The drive is
// always empty on this system; the folder keeps its trailing '/'; the
// extension starts at the last '.' of the file name and includes it.
struct PathParts {
  std::string drive;
  std::string folder;
  std::string name;
  std::string extension;
};

PathParts SplitPath(const std::string& path);

// The lexical absolute path of `path` against the current directory: "." and
// ".." are folded and repeated separators collapse, but symbolic links are not
// resolved. A trailing '/' is kept. Empty input gives the current directory.
std::string FullPath(const std::string& path);

// FullPath of `path`, or an empty string when it is longer than
// kMaxPathLength bytes (platform/path_limits.h).
std::string FullPathWithinLimit(const std::string& path);

// The folder of the running executable, with a trailing '/'.
std::string ExecutableFolder();

}  // namespace platform

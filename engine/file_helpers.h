// Small file helpers shared by the runs and the pages.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace engine {

// Creates every directory of `path` that is followed by a '/', from the left:
// "/out/a/b/" makes /out, /out/a and /out/a/b; "/out/a/b" stops at /out/a.
// Only the first kMaxPathLength bytes are looked at (the path is copied into
// a path buffer first). Failures (an existing folder, a folder that cannot be
// made) are ignored.
void CreateDirectories(const std::string& path);

// 1 when `path` names an existing directory: platform::IsDirectory.
using platform::IsDirectory;

// The size of the file in kilobytes, rounded half up and at least 1; 0 when
// there is no such file. Sizes are read as 64-bit numbers.
int GetFileSizeKB(const std::string& path);

// Moves `from` (taken against the folder `fromDir`, or the current directory
// for AT_FDCWD) to `to` (against `toDir`) but never replaces anything there:
// false (and nothing moved, errno set) when `to` exists or the move fails
// otherwise.
bool MoveWithoutReplacing(int fromDir, const std::string& from, int toDir, const std::string& to);

}  // namespace engine

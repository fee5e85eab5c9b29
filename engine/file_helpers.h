// Small file helpers shared by the runs and the pages.
#pragma once

#include <string>

namespace engine {

// The longest path the helpers take, in bytes, without the terminating NUL.
constexpr size_t kMaxHelperPath = 259;

// Creates every directory of `path` that is followed by a '/', from the left:
// "/out/a/b/" makes /out, /out/a and /out/a/b; "/out/a/b" stops at /out/a.
// Only the first kMaxHelperPath bytes are looked at. Failures (an existing
// folder, a folder that cannot be made) are ignored.
void CreateDirectories(const std::string& path);

// 1 when `path`, taken against the current directory (empty: the current
// directory itself), names an existing directory, else 0. A path whose full
// form is longer than kMaxHelperPath bytes gives 0. The current directory of
// the process is never changed.
int IsDirectory(const std::string& path);

// The size of the file in kilobytes, rounded half up and at least 1; 0 when
// there is no such file. Sizes are read as 64-bit numbers.
int GetFileSizeKB(const std::string& path);

// Moves `from` (taken against the folder `fromDir`, or the current directory
// for AT_FDCWD) to `to` (against `toDir`) but never replaces anything there:
// false (and nothing moved, errno set) when `to` exists or the move fails
// otherwise.
bool MoveWithoutReplacing(int fromDir, const std::string& from, int toDir, const std::string& to);

}  // namespace engine

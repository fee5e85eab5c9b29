// Folder creation and the tests of folders and files that the program and
// its library share. Paths use '/' as the separator.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Creates the folder named by the text before each '/' that stands among the
// first `bytesLookedAt` bytes of `path`, from the left: "/out/a/b/" makes
// /out, /out/a and /out/a/b; "/out/a/b" stops at /out/a. The empty text
// before a leading '/' names nothing. Failures (an existing folder, a folder
// that cannot be made) are ignored and the walk goes on. The errno value of
// the first level that could not be made (other than one that exists), or 0.
int CreateDirectoryLevels(const std::string& path, size_t bytesLookedAt);

// 1 when `path`, taken against the current directory (empty: the current
// directory itself), names an existing directory, else 0. A path whose full
// form is longer than kMaxPathLength bytes gives 0. The current directory of
// the process is never changed.
int IsDirectory(const std::string& path);

// 1 when `path` (taken as IsDirectory takes it) names a regular file, or a
// link to one, that can be opened for reading, else 0. Never waits: a named
// pipe gives 0 at once.
int IsReadableFile(const std::string& path);

// A descriptor open for reading (close-on-exec) on what IsReadableFile
// accepts, the file as it was at that moment; -1 for anything else.
int OpenReadableFile(const std::string& path);

}  // namespace platform

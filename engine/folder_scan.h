// Listing a folder for the folder monitor.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace engine {

struct FolderEntry {
  std::string name;
  bool regularFile = false;  // a regular file, or a link to one
  bool directory = false;    // a folder, or a link to one
  bool link = false;         // a symbolic link, whatever it leads to
  dev_t device = 0;          // of the folder an entry names (links followed)
  ino_t inode = 0;
};

// The entries of `folder` in the order the file system lists them, without
// "." and "..". Links are followed; an entry that is neither a regular file
// nor a folder (a pipe, a device, a broken link) is listed as neither. A
// folder that cannot be listed (FolderListingError) lists nothing, and
// `error`, when given, receives its errno (0 when it was listed).
std::vector<FolderEntry> ListFolder(const std::string& folder, int* error = nullptr);

// 0 when `folder` can be listed and its entries reached; otherwise the errno
// that says why not: it is no folder, or it may not be read (listed) or
// searched (its entries reached), as a folder of mode 000 or 644.
int FolderListingError(const std::string& folder);

// Whether the extension of `path` (from the last '.' of its file name) is
// ".xps", compared without regard to case.
bool HasXpsExtension(const std::string& path);

// The folders the monitor keeps its sources in, never scanned: "_converted"
// and "_failed", compared without regard to case.
inline constexpr char kConvertedFolder[] = "_converted";
inline constexpr char kFailedFolder[] = "_failed";
bool IsMonitorOwnFolder(const std::string& name);

}  // namespace engine

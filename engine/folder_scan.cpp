#include "engine/folder_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/paths.h"

namespace engine {

namespace {

// The folder opened for listing, or null with errno set. A folder that may
// be read but not searched would list names whose files cannot be reached:
// looking up its "." needs the same right as looking up any entry.
DIR* OpenForListing(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return nullptr;
  struct stat self;
  if (fstatat(dirfd(dir), ".", &self, 0) != 0) {
    const int error = errno;
    closedir(dir);
    errno = error;
    return nullptr;
  }
  return dir;
}

}  // namespace

int FolderListingError(const std::string& folder) {
  DIR* dir = OpenForListing(folder);
  if (dir == nullptr) return errno;
  closedir(dir);
  return 0;
}

std::vector<FolderEntry> ListFolder(const std::string& folder, int* error) {
  std::vector<FolderEntry> entries;
  if (error != nullptr) *error = 0;
  DIR* dir = OpenForListing(folder);
  if (dir == nullptr) {
    if (error != nullptr) *error = errno;
    return entries;
  }
  for (;;) {
    errno = 0;
    const dirent* found = readdir(dir);
    if (found == nullptr) {
      // A listing cut short is no listing: what it missed may be anything.
      if (errno != 0) {
        if (error != nullptr) *error = errno;
        entries.clear();
      }
      break;
    }
    if (std::strcmp(found->d_name, ".") == 0 || std::strcmp(found->d_name, "..") == 0) continue;
    FolderEntry entry;
    entry.name = found->d_name;
    struct stat own;
    entry.link = found->d_type == DT_LNK ||
                 (found->d_type == DT_UNKNOWN &&
                  fstatat(dirfd(dir), found->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 &&
                  S_ISLNK(own.st_mode));
    // stat follows links and never opens the entry, so a pipe cannot block.
    struct stat info;
    if (fstatat(dirfd(dir), found->d_name, &info, 0) == 0) {
      entry.regularFile = S_ISREG(info.st_mode);
      entry.directory = S_ISDIR(info.st_mode);
      entry.device = info.st_dev;
      entry.inode = info.st_ino;
    }
    entries.push_back(entry);
  }
  closedir(dir);
  return entries;
}

bool HasXpsExtension(const std::string& path) {
  return strcasecmp(platform::SplitPath(path).extension.c_str(), ".xps") == 0;
}

bool IsMonitorOwnFolder(const std::string& name) {
  return strcasecmp(name.c_str(), kConvertedFolder) == 0 ||
         strcasecmp(name.c_str(), kFailedFolder) == 0;
}

}  // namespace engine

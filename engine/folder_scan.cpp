#include "engine/folder_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/paths.h"

namespace engine {

std::vector<FolderEntry> ListFolder(const std::string& folder) {
  std::vector<FolderEntry> entries;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return entries;
  while (const dirent* found = readdir(dir)) {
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

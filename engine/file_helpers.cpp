#include "engine/file_helpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <climits>
#include <cstdint>

#include "platform/path_limits.h"

namespace engine {

void CreateDirectories(const std::string& path) {
  platform::CreateDirectoryLevels(path, platform::kMaxPathLength);
}

int GetFileSizeKB(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return 0;
  // Only regular files have a length; anything else found counts as empty.
  const int64_t bytes = S_ISREG(info.st_mode) ? static_cast<int64_t>(info.st_size) : 0;
  // Half up: floor(bytes / 1024 + 0.5), done in integers.
  const int64_t kilobytes = (bytes + 512) / 1024;
  if (kilobytes < 1) return 1;
  return kilobytes > INT_MAX ? INT_MAX : static_cast<int>(kilobytes);
}

bool MoveWithoutReplacing(int fromDir, const std::string& from, int toDir, const std::string& to) {
  if (renameat2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace rename: a new link fails where the
  // name is taken, and the old name goes only once the new one stands.
  if (linkat(fromDir, from.c_str(), toDir, to.c_str(), 0) != 0) return false;
  unlinkat(fromDir, from.c_str(), 0);
  return true;
}

}  // namespace engine

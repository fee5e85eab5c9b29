#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/paths.h"

namespace platform {

int CreateDirectoryLevels(const std::string& path, size_t bytesLookedAt) {
  const size_t end = path.size() < bytesLookedAt ? path.size() : bytesLookedAt;
  int firstError = 0;
  for (size_t slash = path.find('/'); slash < end; slash = path.find('/', slash + 1)) {
    if (slash == 0) continue;
    if (mkdir(path.substr(0, slash).c_str(), 0777) != 0 && errno != EEXIST && firstError == 0) {
      firstError = errno;
    }
  }
  return firstError;
}

int IsDirectory(const std::string& path) {
  const std::string full = FullPathWithinLimit(path);
  if (full.empty()) return 0;
  struct stat info;
  return stat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? 1 : 0;
}

int OpenReadableFile(const std::string& path) {
  const std::string full = FullPathWithinLimit(path);
  if (full.empty()) return -1;
  // Only a regular file counts: a folder opens for reading here too, and the
  // open of a named pipe would wait for a writer, so it does not wait and
  // whatever it opened is looked at before it is read.
  const int fd = open(full.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info;
  const int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
      fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int IsReadableFile(const std::string& path) {
  const int fd = OpenReadableFile(path);
  if (fd < 0) return 0;
  close(fd);
  return 1;
}

}  // namespace platform

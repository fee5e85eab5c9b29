#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/paths.h"

namespace platform {
namespace {

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(wrote);
  }
  return true;
}

// Opens a new, unique file beside `target` for the replacement. The mode
// comes from the process's umask, as for any new file.
int CreateSibling(const std::string& target, std::string* name) {
  static std::atomic<unsigned> counter{0};
  const PathParts parts = SplitPath(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    *name = parts.folder + "." + parts.name + parts.extension + ".tmp-" + std::to_string(getpid()) +
            "-" + std::to_string(counter++);
    const int fd = open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void SyncFolderOf(const std::string& file) {
  std::string folder = SplitPath(file).folder;
  if (folder.empty()) folder = ".";
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

bool ReplaceFile(const std::string& file, const std::string& content) {
  struct stat old;
  const bool existed = stat(file.c_str(), &old) == 0;
  // The rename needs only the folder's permission: a file its owner made
  // read-only would be replaced all the same.
  if (existed && access(file.c_str(), W_OK) != 0) return false;
  std::string temporary;
  const int fd = CreateSibling(file, &temporary);
  if (fd < 0) return false;
  bool ok = !existed || fchmod(fd, old.st_mode & 07777) == 0;
  ok = ok && WriteAll(fd, content) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temporary.c_str(), file.c_str()) == 0;
  if (!ok) {
    unlink(temporary.c_str());
    return false;
  }
  SyncFolderOf(file);
  return true;
}

}  // namespace platform

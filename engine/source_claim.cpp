#include "engine/source_claim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace engine {

FileIdentity IdentityOf(const struct stat& info) {
  FileIdentity identity;
  identity.device = info.st_dev;
  identity.inode = info.st_ino;
  identity.size = info.st_size;
  identity.seconds = info.st_mtim.tv_sec;
  identity.nanoseconds = info.st_mtim.tv_nsec;
  return identity;
}

SourceClaim::Outcome SourceClaim::Take(const std::string& path) {
  Release();
  // O_NONBLOCK: a pipe put in the document's place must not stop the run.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? Outcome::kGone : Outcome::kUnreadable;
  struct stat opened;
  if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    close(fd);
    return Outcome::kGone;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    close(fd);
    return Outcome::kBusy;
  }
  // Any other failure to lock (a file system without locks) leaves the
  // document unlocked but still held: it is converted as before.
  struct stat named;
  if (stat(path.c_str(), &named) != 0 || named.st_dev != opened.st_dev ||
      named.st_ino != opened.st_ino || fstat(fd, &opened) != 0) {
    close(fd);
    return Outcome::kGone;
  }
  fd_ = fd;
  identity_ = IdentityOf(opened);
  return Outcome::kTaken;
}

void SourceClaim::Release() {
  if (fd_ < 0) return;
  // Closing the only descriptor of the open file drops the lock.
  close(fd_);
  fd_ = -1;
  identity_ = FileIdentity{};
}

}  // namespace engine

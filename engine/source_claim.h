// A monitored document held for the time of its conversion: an open
// descriptor with an advisory lock on it, so that a second monitor of the
// same folder passes the document by, and the identity of the file that was
// converted, so that only that very file is taken away afterwards.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace engine {

// What tells one version of a file from another: a file saved anew under the
// same name has another inode, one changed in place another size or time.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  time_t seconds = 0;  // modification time
  long nanoseconds = 0;

  bool operator==(const FileIdentity&) const = default;
  auto operator<=>(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const struct stat& info);

class SourceClaim {
 public:
  enum class Outcome {
    kTaken,       // held: the descriptor is open and locked
    kUnreadable,  // could not be opened (not held); the conversion reports it
    kBusy,        // another monitor holds it
    kGone,        // no regular file stands at the name any more
  };

  SourceClaim() = default;
  ~SourceClaim() { Release(); }
  SourceClaim(const SourceClaim&) = delete;
  SourceClaim& operator=(const SourceClaim&) = delete;

  // Opens `path` (without blocking on anything that is not a regular file)
  // and locks it. The lock is only taken when the name still leads to the
  // file opened once it is held: a monitor that waited for another one would
  // otherwise lock a file already moved away.
  Outcome Take(const std::string& path);
  // Unlocks and closes; nothing when nothing is held.
  void Release();

  bool held() const { return fd_ >= 0; }
  // The open descriptor of the claimed file, or -1: the file to read, which
  // the name may no longer lead to.
  int descriptor() const { return fd_; }
  // The file as it was when the claim was taken.
  const FileIdentity& identity() const { return identity_; }
  // Whether `info`, a stat of some name, is the claimed file unchanged.
  bool Matches(const struct stat& info) const { return held() && IdentityOf(info) == identity_; }

 private:
  int fd_ = -1;
  FileIdentity identity_;
};

}  // namespace engine

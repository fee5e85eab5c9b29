#include "engine/source_disposal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "engine/file_helpers.h"
#include "engine/output_names.h"
#include "engine/run_log.h"
#include "platform/paths.h"

namespace engine {
namespace {

// Tries of the numbered names when a name is taken between look-up and move.
constexpr int kNameAttempts = 100;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Whether the name, moved aside, is the claimed file unchanged. Links are
// followed: a document that is a link was claimed through it.
bool IsClaimedFile(const SourceClaim& claim, int dir, const std::string& name) {
  struct stat info;
  return fstatat(dir, name.c_str(), &info, 0) == 0 && claim.Matches(info);
}

std::string FileName(const std::string& path) {
  const platform::PathParts parts = platform::SplitPath(path);
  return parts.name + parts.extension;
}

// Puts back a file moved aside that was not the claimed one: under the
// source's own name or, where a newer file took that meanwhile, the first
// free numbered name beside it, so that a later pass finds it. Where neither
// can be had it stays where it was moved: never lost, never replaced.
void PutBack(int asideDir, const std::string& aside, int sourceDir, const std::string& source) {
  if (MoveWithoutReplacing(asideDir, aside, sourceDir, FileName(source))) return;
  for (int attempt = 0; attempt < kNameAttempts && errno == EEXIST; ++attempt) {
    const std::string numbered = MakeNumberedName(source);
    if (numbered.empty()) return;
    if (MoveWithoutReplacing(asideDir, aside, sourceDir, FileName(numbered))) return;
  }
}

constexpr char kNotDeleted[] = "the source could not be deleted: ";

std::string Quoted(const char* name) { return std::string("\"") + name + "\""; }

std::string LinkProblem(const char* subfolder) {
  return Quoted(subfolder) + " is a link, not a folder: the source stays";
}

Disposal Refused(const std::string& problem) {
  return Disposal{Disposal::Result::kRefused, problem};
}

Disposal Changed() {
  return Disposal{Disposal::Result::kChanged,
                  "the source changed while it was converted: it stays for the next pass"};
}

// The name could not be moved aside: a name that is gone leaves nothing to
// take away (someone else took the file); anything else is a refusal.
Disposal NotMovedAside(const std::string& refusal, int error) {
  if (error == ENOENT) return Disposal{Disposal::Result::kChanged, "the source is gone"};
  return Refused(refusal + std::strerror(error));
}

int OpenSourceFolder(const std::string& source) {
  const std::string folder = platform::SplitPath(source).folder;
  return open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Checks what was moved aside into `toDir` under `aside`, and puts it back
// when it is not the claimed file.
Disposal CheckMovedAside(const SourceClaim& claim, int sourceDir, const std::string& source,
                         int toDir, const std::string& aside) {
  if (!IsClaimedFile(claim, toDir, aside)) {
    PutBack(toDir, aside, sourceDir, source);
    return Changed();
  }
  return Disposal{Disposal::Result::kDone, std::string()};
}

}  // namespace

bool IsRealSubfolder(const std::string& folder, const char* subfolder, std::string* problem) {
  struct stat info;
  if (lstat((folder + subfolder).c_str(), &info) != 0) return false;
  if (S_ISLNK(info.st_mode)) *problem = LinkProblem(subfolder);
  return S_ISDIR(info.st_mode);
}

Disposal DeleteClaimedSource(const SourceClaim& claim, const std::string& source) {
  if (!claim.held()) return Changed();
  const Descriptor dir(OpenSourceFolder(source));
  if (dir.get() < 0) return Refused(kNotDeleted + std::string(std::strerror(errno)));
  // A hidden name of this process beside the source, never scanned (its
  // extension is not ".xps").
  static std::atomic<unsigned> counter{0};
  const std::string aside = "." + FileName(source) + ".deleting-" + std::to_string(getpid()) + "-" +
                            std::to_string(counter++);
  if (!MoveWithoutReplacing(dir.get(), FileName(source), dir.get(), aside)) {
    return NotMovedAside(kNotDeleted, errno);
  }
  Disposal done = CheckMovedAside(claim, dir.get(), source, dir.get(), aside);
  if (done.result == Disposal::Result::kDone && unlinkat(dir.get(), aside.c_str(), 0) != 0) {
    const int error = errno;
    PutBack(dir.get(), aside, dir.get(), source);
    return Refused(kNotDeleted + std::string(std::strerror(error)));
  }
  return done;
}

Disposal MoveClaimedSource(const SourceClaim& claim, const std::string& source,
                           const char* subfolder) {
  const std::string refusedMove = "the source could not be moved into " + Quoted(subfolder) + ": ";
  if (!claim.held()) return Changed();
  const platform::PathParts parts = platform::SplitPath(source);
  const std::string target = parts.drive + parts.folder + subfolder + "/" + FileName(source);
  if (!FitsRunBuffer(target)) return Refused(refusedMove + "the path is too long");
  const Descriptor dir(OpenSourceFolder(source));
  if (dir.get() < 0) return Refused(refusedMove + std::strerror(errno));
  // The folder is opened without following a link, so that what is checked
  // is what receives the source.
  const Descriptor into(
      openat(dir.get(), subfolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (into.get() < 0) {
    struct stat info;
    if (fstatat(dir.get(), subfolder, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
      return Refused(LinkProblem(subfolder));
    }
    return Refused(refusedMove + std::strerror(errno));
  }
  std::string name = FileName(source);
  for (int attempt = 0;; ++attempt) {
    if (MoveWithoutReplacing(dir.get(), FileName(source), into.get(), name)) break;
    // Taken: the first free numbered name, which may be taken by the time
    // of the move, so the look-up is repeated.
    if (errno != EEXIST || attempt == kNameAttempts) return NotMovedAside(refusedMove, errno);
    const std::string numbered = MakeNumberedName(target);
    if (numbered.empty()) return Refused(refusedMove + "no free name fits");
    name = FileName(numbered);
  }
  return CheckMovedAside(claim, dir.get(), source, into.get(), name);
}

}  // namespace engine

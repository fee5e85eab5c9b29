#include "platform/temp_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <functional>
#include <mutex>

namespace platform {
namespace {

// "brackenfold-<process id>-<what mkdtemp chose>".
constexpr char kFolderPrefix[] = "brackenfold-";

// The folder the processes' folders go into, ending with '/': $TMPDIR, or
// /tmp. A shared folder such as /tmp belongs to no one user: only the folder
// made in it is checked. Never the runtime folder ($XDG_RUNTIME_DIR): on a
// desktop that is a small tmpfs meant for sockets, and a temporary PDF can
// take gigabytes.
std::string BaseFolder() {
  const char* temporary = std::getenv("TMPDIR");
  std::string folder = temporary != nullptr && temporary[0] != '\0' ? temporary : "/tmp";
  if (folder.back() != '/') folder += '/';
  return folder;
}

// Where earlier versions of the program made their folders when
// $XDG_RUNTIME_DIR was set, ending with '/'; empty when it is not set, or
// when it is not the user's own folder closed to everyone else (a link is
// never followed).
std::string OldRuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || runtime[0] == '\0') return std::string();
  std::string folder = runtime;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  struct stat info;
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
      (info.st_mode & 077) != 0) {
    return std::string();
  }
  return folder + "/";
}

std::string Refusal(const std::string& folder, const std::string& why) {
  return "The temporary folder " + folder + " " + why;
}

// The process id in the name of a process's folder; 0 for any other name.
pid_t ProcessOfFolder(const char* name) {
  const size_t prefix = sizeof kFolderPrefix - 1;
  if (std::strncmp(name, kFolderPrefix, prefix) != 0) return 0;
  long long pid = 0;
  const char* at = name + prefix;
  const char* digits = at;
  for (; *at >= '0' && *at <= '9' && at - digits < 10; ++at) pid = pid * 10 + (*at - '0');
  if (at == digits || at[0] != '-' || at[1] == '\0' || pid <= 0 || pid > INT32_MAX) return 0;
  return static_cast<pid_t>(pid);
}

// A real folder of this user, looked at without following a link.
bool IsOwnFolder(const struct stat& info) {
  return S_ISDIR(info.st_mode) && info.st_uid == getuid();
}

// A folder of this user that only the user can enter.
bool IsPrivateFolder(const struct stat& info) {
  return IsOwnFolder(info) && (info.st_mode & 0777) == 0700;
}

// Calls `visit` with the name, process id and details of every entry of the
// open folder `base` that is named as a process's folder.
void ForEachProcessFolder(
    int base, const std::function<void(const char*, pid_t, const struct stat&)>& visit) {
  const int listing = openat(base, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* folder = fdopendir(listing);
  if (folder == nullptr) {
    close(listing);
    return;
  }
  while (const dirent* entry = readdir(folder)) {
    const pid_t pid = ProcessOfFolder(entry->d_name);
    struct stat info;
    if (pid == 0 || fstatat(base, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    visit(entry->d_name, pid, info);
  }
  closedir(folder);
}

// A process's folder holds the folders of its helpers, and nothing deeper.
constexpr int kNestedFolders = 1;

// Removes the folder `name` of `base`, seen as `seen`, with the files in it
// and, `depth` levels down, the folders in it. Only that very folder: a
// link, or a folder put in its place since, is left. A folder deeper down
// (none of ours makes one) keeps it in place.
void RemoveFolderAt(int base, const char* name, const struct stat& seen, int depth) {
  const int fd = openat(base, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat opened;
  if (fstat(fd, &opened) != 0 || opened.st_dev != seen.st_dev || opened.st_ino != seen.st_ino) {
    close(fd);
    return;
  }
  DIR* folder = fdopendir(fd);
  if (folder == nullptr) {
    close(fd);
    return;
  }
  while (const dirent* entry = readdir(folder)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    // Removes a link itself, never what it points to.
    if (unlinkat(fd, entry->d_name, 0) == 0 || errno != EISDIR || depth == 0) continue;
    struct stat inner;
    if (fstatat(fd, entry->d_name, &inner, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(inner.st_mode)) {
      RemoveFolderAt(fd, entry->d_name, inner, depth - 1);
    }
  }
  closedir(folder);
  unlinkat(base, name, AT_REMOVEDIR);
}

int OpenFolder(const std::string& path) {
  return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// This process's folder in `base`, found by its process id, or empty.
std::string FindProcessFolder(const std::string& base) {
  const int fd = OpenFolder(base);
  if (fd < 0) return std::string();
  std::string found;
  const pid_t self = getpid();
  ForEachProcessFolder(fd, [&](const char* name, pid_t pid, const struct stat& info) {
    if (found.empty() && pid == self && IsPrivateFolder(info)) found = base + name + "/";
  });
  close(fd);
  return found;
}

std::string MakeProcessFolder(const std::string& base, std::string* refusal) {
  std::string name = base + kFolderPrefix + std::to_string(getpid()) + "-XXXXXX";
  if (mkdtemp(name.data()) == nullptr) {
    if (refusal != nullptr) {
      *refusal = "The temporary folder cannot be made in " + base + ": " + std::strerror(errno);
    }
    return std::string();
  }
  struct stat info;
  if (lstat(name.c_str(), &info) != 0 || !IsPrivateFolder(info)) {
    if (refusal != nullptr) *refusal = Refusal(name, "is not this user's own private folder");
    return std::string();
  }
  return name + "/";
}

// Whether `folder` (ending with '/') is still this user's private folder.
bool StillPrivate(const std::string& folder) {
  struct stat info;
  return lstat(folder.substr(0, folder.size() - 1).c_str(), &info) == 0 && IsPrivateFolder(info);
}

// Removes the folders of `base` that processes of this user left behind.
void RemoveStaleFoldersIn(const std::string& base) {
  const int fd = OpenFolder(base);
  if (fd < 0) return;
  const pid_t self = getpid();
  ForEachProcessFolder(fd, [&](const char* name, pid_t pid, const struct stat& info) {
    if (pid == self || !IsOwnFolder(info)) return;
    // A process that runs, this user's or another's, keeps its folder.
    if (kill(pid, 0) == 0 || errno != ESRCH) return;
    RemoveFolderAt(fd, name, info, kNestedFolders);
  });
  close(fd);
}

// The folder found or made last, and by which process (a child of a fork
// gets a folder of its own).
std::mutex gMutex;
std::string gFolder;
pid_t gFolderProcess = 0;

}  // namespace

std::string UserTempFolder(std::string* refusal) {
  const std::string base = BaseFolder();
  std::lock_guard<std::mutex> lock(gMutex);
  const bool inBase = gFolder.compare(0, base.size(), base) == 0 &&
                      gFolder.find('/', base.size()) == gFolder.size() - 1;
  if (gFolderProcess == getpid() && inBase && StillPrivate(gFolder)) return gFolder;
  std::string folder = FindProcessFolder(base);
  if (folder.empty()) folder = MakeProcessFolder(base, refusal);
  gFolder = folder;
  gFolderProcess = getpid();
  return folder;
}

void RemoveUserTempFolder() {
  const std::string base = BaseFolder();
  std::lock_guard<std::mutex> lock(gMutex);
  gFolder.clear();
  const int fd = OpenFolder(base);
  if (fd < 0) return;
  const pid_t self = getpid();
  ForEachProcessFolder(fd, [&](const char* name, pid_t pid, const struct stat& info) {
    if (pid == self && IsOwnFolder(info)) RemoveFolderAt(fd, name, info, kNestedFolders);
  });
  close(fd);
}

std::string MakeUserTempSubfolder(const std::string& prefix, std::string* refusal) {
  const std::string folder = UserTempFolder(refusal);
  if (folder.empty()) return std::string();
  std::string name = folder + prefix + "XXXXXX";
  if (mkdtemp(name.data()) == nullptr) {
    if (refusal != nullptr) {
      *refusal = "The temporary folder cannot be made in " + folder + ": " + std::strerror(errno);
    }
    return std::string();
  }
  return name + "/";
}

void RemoveUserTempSubfolder(const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return;
  const int fd = OpenFolder(path.substr(0, slash + 1));
  if (fd < 0) return;
  const std::string name = path.substr(slash + 1);
  struct stat info;
  if (fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && IsOwnFolder(info)) {
    RemoveFolderAt(fd, name.c_str(), info, 0);
  }
  close(fd);
}

void RemoveStaleTempFolders() {
  RemoveStaleFoldersIn(BaseFolder());
  // Folders of earlier versions can be large, and the runtime folder small.
  const std::string old = OldRuntimeFolder();
  if (!old.empty()) RemoveStaleFoldersIn(old);
}

}  // namespace platform

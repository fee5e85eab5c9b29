/*
 * Measures how much temporary space a command uses while it runs, by polling from outside the
 * process through Linux's /proc. RunWatchingFolder starts the command and, every 5 ms until
 * waitpid reports that it has ended, takes a sample with Sample. A sample adds up the regular
 * files listed in the folder and the files under the folder held open by the command's process
 * tree, which ProcessTree collects. The device-and-inode pairs seen during one sample make sure
 * each file is counted once. The largest sample is kept.
 */
#include "bench/support/temp_space.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <utility>

#include "bench/support/bench_support.h"

namespace bench {

namespace {

namespace fs = std::filesystem;

using FileId = std::pair<dev_t, ino_t>;

// An empty suffix never matches, so an empty skipSuffix skips nothing.
bool EndsWith(const std::string& text, const std::string& end) {
  return !end.empty() && text.size() >= end.size() &&
         text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The process and every process below it, from the kernel's lists of each
// thread's children.
std::vector<pid_t> ProcessTree(pid_t root) {
  std::vector<pid_t> tree = {root};
  // An index loop is used because push_back can reallocate while the tree grows; each process's
  // threads are read in turn. A process that has gone away just yields no entries, because the
  // error is swallowed.
  for (size_t i = 0; i < tree.size(); ++i) {
    std::error_code error;
    const fs::path tasks = "/proc/" + std::to_string(tree[i]) + "/task";
    for (const fs::directory_entry& task : fs::directory_iterator(tasks, error)) {
      std::ifstream children(task.path() / "children");
      for (pid_t child; children >> child;) tree.push_back(child);
    }
  }
  return tree;
}

// Adds a regular file's size once, whichever way it was found.
void Count(const struct stat& info, std::set<FileId>& seen, uint64_t& bytes) {
  // A file reached both by name and through a descriptor has the same device and inode, so the
  // second insert fails; pipes and sockets are not regular files.
  if (!S_ISREG(info.st_mode) || !seen.insert({info.st_dev, info.st_ino}).second) return;
  bytes += static_cast<uint64_t>(info.st_size);
}

uint64_t Sample(const std::string& folder, const std::string& skipSuffix, pid_t child) {
  std::set<FileId> seen;
  uint64_t bytes = 0;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const std::string path = entry.path().string();
    struct stat info;
    if (EndsWith(path, skipSuffix) || stat(path.c_str(), &info) != 0) continue;
    Count(info, seen, bytes);
  }
  // A removed file still open shows as "<its old path> (deleted)".
  const std::string prefix = folder + "/";
  for (pid_t pid : ProcessTree(child)) {
    const fs::path descriptors = "/proc/" + std::to_string(pid) + "/fd";
    for (const fs::directory_entry& descriptor : fs::directory_iterator(descriptors, error)) {
      // The prefix ends in '/', so a folder /tmp/w does not take in /tmp/wx/a.
      const std::string target = fs::read_symlink(descriptor.path(), error).string();
      struct stat info;
      // stat on the /proc descriptor link follows it to the open file itself, so a file that has
      // been removed still gives its size.
      if (error || target.compare(0, prefix.size(), prefix) != 0 || EndsWith(target, skipSuffix) ||
          stat(descriptor.path().c_str(), &info) != 0) {
        continue;
      }
      Count(info, seen, bytes);
    }
  }
  return bytes;
}

}  // namespace

WatchedRun RunWatchingFolder(const std::string& folder, const std::string& skipSuffix,
                             const std::vector<std::string>& args) {
  WatchedRun run;
  const std::string watched = fs::absolute(folder).lexically_normal().string();
  // The trailing slash is dropped so that Sample's prefix gets exactly one slash; "/" is kept as
  // it is.
  const std::string base =
      watched.size() > 1 && watched.back() == '/' ? watched.substr(0, watched.size() - 1) : watched;
  const pid_t child = StartTool(args);
  if (child < 0) return run;
  int status = 0;
  for (;;) {
    // The sample comes before the non-blocking reap, so even a command that ends at once is
    // sampled at least once.
    const uint64_t sample = Sample(base, skipSuffix, child);
    if (sample > run.peakBytes) run.peakBytes = sample;
    const pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == child) break;
    // If waitpid fails, the run is returned with ran still false.
    if (ended < 0) return run;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  run.ran = true;
  // A signal is reported as 128 plus its number, as shells report it; SIGKILL (9) gives 137.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

}  // namespace bench

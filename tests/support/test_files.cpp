/*
 * Gives tests temporary folders, file and folder helpers, views of processes through /proc, a way
 * to run a command and capture its output, and scoped environment changes. Descendants builds a
 * parent-to-child map from the numbered /proc entries and walks it from one process;
 * DescendantHolding and HasThreadNamed read further /proc files for the processes found or given.
 */
#include "tests/support/test_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace testsupport {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "brk-test-XXXXXX").string();
  char* made = mkdtemp(pattern.data());
  // The path ends with a slash so names can be appended directly; it is empty when mkdtemp failed,
  // and the destructor then does nothing.
  path_ = made != nullptr ? std::string(made) + "/" : std::string();
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  std::error_code ignored;
  // Make every folder writable again so that tests that lock folders clean up.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // Each folder is opened up while the iterator stands on it, before the next step enters it, so
    // remove_all can reach and delete everything inside.
    if (it->is_directory(ignored)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  // A missing or unreadable file reads as an empty string.
  content << in.rdbuf();
  return content.str();
}

bool FileExists(const std::string& path) {
  struct stat info;
  // stat follows links, so a link that leads nowhere counts as absent.
  return stat(path.c_str(), &info) == 0;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    names.push_back(entry.path().filename().string());
  }
  // Sorted so callers can compare listings whatever the directory order; a folder that cannot be
  // read gives an empty list.
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// The parent of process `pid` as /proc shows it; 0 when it has gone.
int ParentOf(const std::string& pid) {
  const std::string stat = ReadFile("/proc/" + pid + "/stat");
  // The name in parentheses may hold anything; the state and the parent
  // follow its closing one.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 1));
  std::string state;
  int parent = 0;
  // After the closing parenthesis come the state letter and then the parent's pid.
  fields >> state >> parent;
  return parent;
}

}  // namespace

std::vector<int> Descendants(int root) {
  std::multimap<int, int> children;
  for (const std::string& entry : FolderEntries("/proc/")) {
    // Only numeric entries are processes; one that has gone between listing and reading has parent
    // 0 and is skipped.
    if (entry.find_first_not_of("0123456789") != std::string::npos) continue;
    const int parent = ParentOf(entry);
    if (parent != 0) children.emplace(parent, std::atoi(entry.c_str()));
  }
  std::vector<int> below;
  std::vector<int> parents = {root};
  // Depth-first walk from root; the result holds every descendant found, but not root itself.
  while (!parents.empty()) {
    const int parent = parents.back();
    parents.pop_back();
    const auto [first, end] = children.equal_range(parent);
    for (auto child = first; child != end; ++child) {
      below.push_back(child->second);
      parents.push_back(child->second);
    }
    // Each parent once, even where a number reused while /proc was read
    // made a loop.
    children.erase(parent);
  }
  return below;
}

int DescendantHolding(const std::string& path, int descriptor, int root) {
  const std::filesystem::path wanted = std::filesystem::weakly_canonical(path);
  const std::string link = "/fd/" + std::to_string(descriptor);
  // Root 0 means this process; only descendants are searched, so the starting process's own
  // descriptors are never checked.
  for (const int pid : Descendants(root != 0 ? root : getpid())) {
    std::error_code error;
    if (std::filesystem::read_symlink("/proc/" + std::to_string(pid) + link, error) == wanted) {
      return pid;
    }
  }
  return 0;
}

std::string RunCommand(const std::vector<std::string>& argv, int* status) {
  if (status != nullptr) *status = -1;
  int pipeFds[2];
  if (argv.empty() || pipe(pipeFds) != 0) return std::string();
  const pid_t child = fork();
  if (child < 0) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    return std::string();
  }
  if (child == 0) {
    // The child's stdout goes to the pipe and its stderr to /dev/null; exit status 127 marks a
    // program that could not be started.
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) dup2(devNull, STDERR_FILENO);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(pipeFds[1]);
  std::string output;
  char buffer[65536];
  ssize_t got;
  while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) output.append(buffer, got);
  close(pipeFds[0]);
  int waitStatus = 0;
  waitpid(child, &waitStatus, 0);
  // A child ended by a signal reports -1, as does any failure before it ran.
  if (status != nullptr) *status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
  return output;
}

bool HasThreadNamed(int pid, const std::string& name) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task/";
  for (const std::string& task : FolderEntries(tasks)) {
    // comm holds the thread name and a newline; the kernel keeps at most 15 characters, so a
    // longer name never matches.
    if (ReadFile(tasks + task + "/comm") == name + "\n") return true;
  }
  return false;
}

std::string BinaryDir() { return std::string(BRK_BINARY_DIR) + "/"; }

ScopedEnvironment::ScopedEnvironment(const char* name, const char* value) : name_(name) {
  const char* old = std::getenv(name);
  hadValue_ = old != nullptr;
  // The old value is copied before setenv, which may reuse the memory that getenv pointed to.
  if (hadValue_) saved_ = old;
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

ScopedEnvironment::~ScopedEnvironment() {
  if (hadValue_) {
    setenv(name_.c_str(), saved_.c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

}  // namespace testsupport

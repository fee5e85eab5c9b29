#include "tests/support/ordinary_user.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace testsupport {

bool MustBecomeOrdinaryUser() { return geteuid() == 0; }

std::string OrdinaryUserUnavailable() {
  if (!MustBecomeOrdinaryUser()) return std::string();
  // Tried in a child, which keeps what it became to itself.
  const pid_t child = fork();
  if (child == 0) _exit(BecomeOrdinaryUserForGood() ? 0 : 1);
  int status = -1;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return "this test runs as root and may not take the ids of user " +
           std::to_string(kOrdinaryUserId) + ", so file permissions would not bind it";
  }
  return std::string();
}

bool BecomeOrdinaryUserForGood() {
  return setgroups(0, nullptr) == 0 && setgid(kOrdinaryGroupId) == 0 &&
         setuid(kOrdinaryUserId) == 0 && getuid() == kOrdinaryUserId;
}

ScopedOrdinaryUser::ScopedOrdinaryUser() {
  if (!MustBecomeOrdinaryUser()) {
    active_ = true;
    return;
  }
  const int count = getgroups(0, nullptr);
  std::vector<gid_t> groups(count > 0 ? static_cast<size_t>(count) : 0);
  if (count < 0 || getgroups(count, groups.data()) != count) return;
  groups_.assign(reinterpret_cast<const char*>(groups.data()), groups.size() * sizeof(gid_t));
  changed_ = true;
  // The groups and the group id go first: once the user id is not root's,
  // neither may be changed.
  active_ =
      setgroups(0, nullptr) == 0 && setegid(kOrdinaryGroupId) == 0 && seteuid(kOrdinaryUserId) == 0;
}

ScopedOrdinaryUser::~ScopedOrdinaryUser() {
  if (!changed_) return;
  // Root's user id first: it is what allows the rest.
  if (seteuid(0) != 0 || setegid(0) != 0) return;
  const std::vector<gid_t> groups(reinterpret_cast<const gid_t*>(groups_.data()),
                                  reinterpret_cast<const gid_t*>(groups_.data() + groups_.size()));
  setgroups(groups.size(), groups.data());
}

void GiveToOrdinaryUser(const std::string& path) {
  if (!MustBecomeOrdinaryUser()) return;
  namespace fs = std::filesystem;
  // A path that cannot be given shows in the test that needs it.
  auto give = [](const std::string& one) {
    if (lchown(one.c_str(), kOrdinaryUserId, kOrdinaryGroupId) != 0) return;
  };
  give(path);
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(path, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    give(it->path().string());
  }
}

}  // namespace testsupport

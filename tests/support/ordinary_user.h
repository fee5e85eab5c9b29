// Where file permissions must bind, a test acts as an ordinary user: root
// reads, lists and writes whatever it likes, whatever the modes say. The
// tests run as root in CI; there they take the ids of the user "nobody"
// (65534) for as long as they need to. A test that runs as another user is
// an ordinary user already, and nothing changes.
#pragma once

#include <sys/types.h>

#include <string>

namespace testsupport {

inline constexpr uid_t kOrdinaryUserId = 65534;
inline constexpr gid_t kOrdinaryGroupId = 65534;

// Whether this process runs as root, so that it must take the ids above to
// be bound by file permissions.
bool MustBecomeOrdinaryUser();

// Empty when this process can act as an ordinary user (it is one, or it may
// take the ids above); otherwise why it cannot, for the test's skip.
std::string OrdinaryUserUnavailable();

// Makes the calling process the ordinary user for good, supplementary groups
// dropped; for a child between fork and exec. False when it could not.
bool BecomeOrdinaryUserForGood();

// While it lives, this process's effective ids are the ordinary user's, with
// no supplementary groups (when it runs as root; otherwise nothing changes).
// The real and saved ids stay root's, so the destructor takes root's ids and
// groups back. Every thread of the process changes with it. active() is
// false when the change could not be made.
class ScopedOrdinaryUser {
 public:
  ScopedOrdinaryUser();
  ~ScopedOrdinaryUser();
  ScopedOrdinaryUser(const ScopedOrdinaryUser&) = delete;
  ScopedOrdinaryUser& operator=(const ScopedOrdinaryUser&) = delete;
  bool active() const { return active_; }

 private:
  bool changed_ = false;
  bool active_ = false;
  std::string groups_;  // root's supplementary groups, as gid_t bytes
};

// Gives `path` and everything under it to the ordinary user when this
// process is root, so that a process of that user may use them; nothing
// otherwise. Links are given themselves, never what they lead to.
void GiveToOrdinaryUser(const std::string& path);

}  // namespace testsupport

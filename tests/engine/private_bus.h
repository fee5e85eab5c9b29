// A private system message bus for tests: its own dbus-daemon, and the
// environment pointed at it, so that nothing a test sends can reach the real
// machine's bus.
#pragma once

#include <sys/types.h>

#include <cstdlib>

#include <string>

#include "tests/support/test_files.h"

namespace testsupport {

// The address every test process starts with: a socket that cannot exist.
inline constexpr char kNoSystemBus[] = "unix:path=/nonexistent/brackenfold-no-system-bus";

// Set before any test runs: the system bus of this process is one that
// cannot exist, so no call can ever reach the real machine by mistake.
// Tests assert it before they run anything that may call the bus.
inline const bool kRealBusUnreachable = setenv("DBUS_SYSTEM_BUS_ADDRESS", kNoSystemBus, 1) == 0;

class PrivateSystemBus {
 public:
  PrivateSystemBus() = default;
  // Stops the fake service and the daemon and points the environment at
  // kNoSystemBus again.
  ~PrivateSystemBus();
  PrivateSystemBus(const PrivateSystemBus&) = delete;
  PrivateSystemBus& operator=(const PrivateSystemBus&) = delete;

  // Starts the daemon and sets DBUS_SYSTEM_BUS_ADDRESS to it. False, with
  // the reason in *why, when it did not come up.
  bool Start(std::string* why);

  // Starts the fake login manager ("accept" or "refuse" every call).
  bool StartLoginManager(const std::string& mode, std::string* why);

  // True while DBUS_SYSTEM_BUS_ADDRESS names this bus and no other.
  bool IsTheSystemBus() const;

  // The calls the fake login manager received, one line each.
  std::string Record() const;

 private:
  TempDir dir_;
  std::string address_;
  pid_t daemon_ = -1;
  pid_t manager_ = -1;
  int daemonOutput_ = -1;
  int managerOutput_ = -1;
};

}  // namespace testsupport

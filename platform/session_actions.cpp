#include "platform/session_actions.h"

#include <systemd/sd-bus.h>

namespace platform {
namespace {

constexpr char kService[] = "org.freedesktop.login1";
constexpr char kManagerPath[] = "/org/freedesktop/login1";
constexpr char kManagerInterface[] = "org.freedesktop.login1.Manager";
// "auto" stands for the session of the calling process.
constexpr char kOwnSessionPath[] = "/org/freedesktop/login1/session/auto";
constexpr char kSessionInterface[] = "org.freedesktop.login1.Session";

// A private connection per call: the calls come from worker threads, and an
// sd-bus connection must not be shared between threads.
int CallLogin(const char* path, const char* interface, const char* member, bool withFlag) {
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) < 0) return 0;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  // The flag is "interactive": false, so no authentication is asked for.
  const int result =
      withFlag ? sd_bus_call_method(bus, kService, path, interface, member, &error, &reply, "b", 0)
               : sd_bus_call_method(bus, kService, path, interface, member, &error, &reply, "");
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  sd_bus_flush_close_unref(bus);
  return result >= 0 ? 1 : 0;
}

}  // namespace

int RequestPowerOff() { return CallLogin(kManagerPath, kManagerInterface, "PowerOff", true); }

int RequestSuspend() { return CallLogin(kManagerPath, kManagerInterface, "Suspend", true); }

int RequestReboot() { return CallLogin(kManagerPath, kManagerInterface, "Reboot", true); }

int RequestSessionEnd() {
  return CallLogin(kOwnSessionPath, kSessionInterface, "Terminate", false);
}

}  // namespace platform

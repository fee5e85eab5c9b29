// Requests to the login manager (systemd-logind on the system bus) that end
// the session or the machine's running state. Each call is made without
// asking the user and returns 1 when the manager accepted it, 0 otherwise
// (no bus, no manager, refused); nothing is reported.
#pragma once

namespace platform {

int RequestPowerOff();
int RequestSuspend();
int RequestReboot();
// Ends the caller's own session.
int RequestSessionEnd();

}  // namespace platform

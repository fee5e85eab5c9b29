/* A stand-in for the login manager on a private message bus, for the tests
 * of the after-conversion actions. It owns the manager's well-known name,
 * answers PowerOff, Reboot and Suspend on the manager object and Terminate on
 * the caller's session object, and appends one line per call to a record
 * file: "<object path> <interface>.<member> [<flag>]". With the mode
 * "refuse" every call is answered with an access-denied error.
 *
 *   fake_login_manager RECORD-FILE accept|refuse
 *
 * It prints "ready" once the name is owned and ends when the bus goes away. */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

static const char* recordPath;
static int refuse;

static void Record(sd_bus_message* call, const char* argument) {
  char line[512];
  snprintf(line, sizeof line, "%s %s.%s%s%s\n", sd_bus_message_get_path(call),
           sd_bus_message_get_interface(call), sd_bus_message_get_member(call),
           argument[0] != '\0' ? " " : "", argument);
  int fd = open(recordPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ssize_t ignored = write(fd, line, strlen(line));
    (void)ignored;
    close(fd);
  }
}

static int Answer(sd_bus_message* call) {
  if (refuse) {
    return sd_bus_reply_method_errorf(call, "org.freedesktop.DBus.Error.AccessDenied",
                                      "refused by the test");
  }
  return sd_bus_reply_method_return(call, "");
}

static int OnFlaggedCall(sd_bus_message* call, void* data, sd_bus_error* error) {
  int flag = 0;
  (void)data;
  (void)error;
  if (sd_bus_message_read(call, "b", &flag) < 0) return -22;
  Record(call, flag ? "true" : "false");
  return Answer(call);
}

static int OnPlainCall(sd_bus_message* call, void* data, sd_bus_error* error) {
  (void)data;
  (void)error;
  Record(call, "");
  return Answer(call);
}

static const sd_bus_vtable managerTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("PowerOff", "b", "", OnFlaggedCall, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Reboot", "b", "", OnFlaggedCall, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Suspend", "b", "", OnFlaggedCall, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

static const sd_bus_vtable sessionTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Terminate", "", "", OnPlainCall, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

int main(int argc, char** argv) {
  sd_bus* bus = NULL;
  if (argc != 3) return 2;
  recordPath = argv[1];
  refuse = strcmp(argv[2], "refuse") == 0;
  if (sd_bus_open_system(&bus) < 0) return 1;
  if (sd_bus_add_object_vtable(bus, NULL, "/org/freedesktop/login1",
                               "org.freedesktop.login1.Manager", managerTable, NULL) < 0 ||
      sd_bus_add_object_vtable(bus, NULL, "/org/freedesktop/login1/session/auto",
                               "org.freedesktop.login1.Session", sessionTable, NULL) < 0 ||
      sd_bus_request_name(bus, "org.freedesktop.login1", 0) < 0) {
    return 1;
  }
  printf("ready\n");
  fflush(stdout);
  for (;;) {
    int processed = sd_bus_process(bus, NULL);
    if (processed < 0) break;
    if (processed > 0) continue;
    if (sd_bus_wait(bus, (uint64_t)-1) < 0) break;
  }
  sd_bus_flush_close_unref(bus);
  return 0;
}

/*
 * Replaces the C library's open and open64 with a function that opens through the raw openat
 * system call. While armed, it counts the opens of one exact path and renames a replacement file
 * over that path right after the chosen open. The stored path and replacement are read without a
 * lock, so Arm must run only while no open is in progress.
 */
#include "tests/rastello/rename_on_open.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace renameonopen {
namespace {

// Set only while nothing opens (before and after the document's open).
char gPath[4096];
char gReplacement[4096];
int gNth = 0;
std::atomic<int> gOpens{0};
std::atomic<bool> gArmed{false};

int OpenAndMaybeRename(const char* path, int flags, mode_t mode) {
  // Calling the system call directly keeps this from reentering the open defined below.
  const int descriptor = static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, flags, mode));
  if (gArmed.load() && path != nullptr && std::strcmp(path, gPath) == 0 &&
      gOpens.fetch_add(1) + 1 == gNth) {
    std::rename(gReplacement, gPath);
  }
  return descriptor;
}

mode_t ModeOf(int flags, va_list arguments) {
  // A mode is read only when O_CREAT or O_TMPFILE says the caller passed one. It is read as int
  // because variadic arguments are promoted.
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

void Arm(const std::string& path, const std::string& replacement, int nth) {
  std::snprintf(gPath, sizeof gPath, "%s", path.c_str());
  std::snprintf(gReplacement, sizeof gReplacement, "%s", replacement.c_str());
  gNth = nth;
  gOpens = 0;
  // Arming comes last, so an open that sees it armed also sees the new path and count.
  gArmed = true;
}

void Disarm() { gArmed = false; }
int Opens() { return gOpens.load(); }

}  // namespace renameonopen

extern "C" int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = renameonopen::ModeOf(flags, arguments);
  va_end(arguments);
  return renameonopen::OpenAndMaybeRename(path, flags, mode);
}

// The same function under the name of its large-file twin.
extern "C" int open64(const char* path, int flags, ...) __attribute__((nothrow, alias("open")));

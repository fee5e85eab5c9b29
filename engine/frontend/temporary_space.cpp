#include "engine/frontend/temporary_space.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// Free bytes for an unprivileged writer on the file system of `folder`; -1
// when it cannot be asked.
long long FreeBytes(const std::string& folder) {
  struct statvfs info;
  if (statvfs(folder.c_str(), &info) != 0) return -1;
  return static_cast<long long>(info.f_bavail) * static_cast<long long>(info.f_frsize);
}

// GhostPDL's choice of a folder for its scratch files.
std::string ScratchFolder() {
  for (const char* name : {"TMPDIR", "TEMP"}) {
    const char* value = std::getenv(name);
    if (value != nullptr) return value;
  }
  return "/tmp";
}

std::string FolderOf(const std::string& file) {
  const size_t slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
}

}  // namespace

long long FreeTemporaryBytes(const char* outputFile) {
  long long free = FreeBytes(ScratchFolder());
  if (outputFile != nullptr && outputFile[0] != '\0' && outputFile[0] != '%' &&
      std::string(outputFile) != "-") {
    // A file that is there already is asked itself: one handed over as an
    // open descriptor is named /dev/fd/<n>, whose folder is no file
    // system of the PDF's.
    long long room = FreeBytes(outputFile);
    if (room < 0) room = FreeBytes(FolderOf(outputFile));
    free = std::min(free, room);
  }
  return std::max(free, 0LL);
}

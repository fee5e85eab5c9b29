#include "rastello/library_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/paths.h"
#include "rastello/rastello.h"

namespace rastello {

std::string FullPathWithinLimit(const char* path) {
  std::string full = platform::FullPath(path);
  if (full.size() >= kPathBufferSize) return std::string();
  return full;
}

void CreateDirectoryChain(const char* path) {
  if (path == nullptr || path[0] == '\0') return;
  const size_t length = std::strlen(path);
  for (size_t i = 0; i < length; ++i) {
    if (path[i] != '/') continue;
    // The prefix before the first '/' of an absolute path is empty; making it
    // fails like making a drive name would, and the walk goes on.
    if (i == 0) continue;
    // Every later prefix is longer still, so none of them fits either.
    if (i >= kPathBufferSize) return;
    const std::string level(path, i);
    mkdir(level.c_str(), 0777);
  }
}

int DirectoryExists(const char* path) {
  if (path == nullptr) return 0;
  const std::string full = FullPathWithinLimit(path);
  if (full.empty()) return 0;
  struct stat info;
  return stat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? 1 : 0;
}

int FileExists(const char* path) {
  if (path == nullptr) return 0;
  const std::string full = FullPathWithinLimit(path);
  if (full.empty()) return 0;
  // Only a regular file is a document: a folder opens for reading here too,
  // and the open of a named pipe would wait for a writer, so it does not wait
  // and whatever it opened is looked at before it is read.
  const int fd = open(full.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat info;
  const bool isFile = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  close(fd);
  return isFile ? 1 : 0;
}

void ExtensionForType(int type, char* out) {
  if (out == nullptr) return;
  const char* extension = "bmp";
  switch (type) {
    case OutputEmf: extension = "emf"; break;
    case OutputWmf: extension = "wmf"; break;
    case OutputJpeg: extension = "jpg"; break;
    case OutputPng: extension = "png"; break;
    case OutputGif: extension = "gif"; break;
    case OutputTiff: extension = "tif"; break;
    case OutputPcx: extension = "pcx"; break;
    default: break;
  }
  std::memcpy(out, extension, 4);
}

}  // namespace rastello

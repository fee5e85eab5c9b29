/*
 * Judges whether the front end's helper can be run: a regular file this process may execute, with
 * some execute bit set, whose first four bytes are the ELF magic.
 */
#include "engine/front_end_helper_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

bool FrontEndHelperUsable(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (access(path.c_str(), X_OK) != 0) return false;
  // access() grants root every file with any execute bit; the bits decide.
  if ((info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0) return false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  char magic[4] = {};
  // A file shorter than four bytes, or a read that fails, leaves `got` below 4 and refuses the
  // helper.
  const ssize_t got = read(fd, magic, sizeof magic);
  close(fd);
  return got == sizeof magic && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' &&
         magic[3] == 'F';
}

}  // namespace engine

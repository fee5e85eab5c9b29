#include "engine/temporary_pdf.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/paths.h"

namespace engine {
namespace {

// The folder of this process inside the user's private temporary folder,
// ending with '/', or empty when there is none.
std::string ProcessFolder() {
  const std::string shared = platform::UserTempFolder();
  if (shared.empty()) return std::string();
  return shared + std::to_string(getpid()) + "/";
}

}  // namespace

std::string TemporaryPdfPath() {
  const std::string folder = ProcessFolder();
  if (folder.empty()) return std::string();
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
  // A folder left by an earlier process of the same number is ours too (the
  // parent is the user's alone); anything else there is not used.
  // Looked at without its trailing '/', which would follow a link.
  const std::string name = folder.substr(0, folder.size() - 1);
  struct stat info;
  if (lstat(name.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) {
    return std::string();
  }
  return folder + kTemporaryPdfName;
}

void RemoveTemporaryPdf() {
  const std::string folder = ProcessFolder();
  if (folder.empty()) return;
  unlink((folder + kTemporaryPdfName).c_str());
  rmdir(folder.c_str());
}

}  // namespace engine

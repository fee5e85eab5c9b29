#include "engine/temporary_pdf.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/temp_folder.h"

namespace engine {

std::string TemporaryPdfPath(std::string* refusal) {
  const std::string folder = platform::UserTempFolder(refusal);
  if (folder.empty()) return std::string();
  return folder + kTemporaryPdfName;
}

int CreateTemporaryPdf(const std::string& path) {
  unlink(path.c_str());
  // Only the user reads it, and nothing planted at its name is followed.
  return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// The folder goes with the PDF and any file the library left in it.
void RemoveTemporaryPdf() { platform::RemoveUserTempFolder(); }

}  // namespace engine

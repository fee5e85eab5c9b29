#include "engine/temporary_pdf.h"

#include "platform/temp_folder.h"

namespace engine {

std::string TemporaryPdfPath(std::string* refusal) {
  const std::string folder = platform::UserTempFolder(refusal);
  if (folder.empty()) return std::string();
  return folder + kTemporaryPdfName;
}

std::string LiteralOutputFile(const std::string& path) {
  std::string literal;
  for (const char c : path) {
    if (c == '%') literal += '%';
    literal += c;
  }
  return literal;
}

// The folder goes with the PDF and any file the library left in it.
void RemoveTemporaryPdf() { platform::RemoveUserTempFolder(); }

}  // namespace engine

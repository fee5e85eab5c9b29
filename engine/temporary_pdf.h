// The temporary PDF that the front end writes and the library reads, one per
// process.
#pragma once

#include <string>

namespace engine {

inline constexpr char kTemporaryPdfName[] = "twk_temp.pdf";

// "<this process's private temporary folder>/twk_temp.pdf"
// (platform::UserTempFolder): two instances of the program never share the
// file, and no other user can plant, read or block it. Empty when the folder
// is refused; *refusal (when given) then says why.
std::string TemporaryPdfPath(std::string* refusal = nullptr);

// `path` as GhostPDL's "-sOutputFile=" takes it literally: it reads a '%'
// there as the start of a format (a page number in the name) and "%%" as one
// '%', so each '%' is doubled.
std::string LiteralOutputFile(const std::string& path);

// Removes the temporary PDF and this process's folder. The program calls it
// when it ends; a later TemporaryPdfPath makes the folder again.
void RemoveTemporaryPdf();

}  // namespace engine

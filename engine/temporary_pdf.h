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

// Makes the temporary PDF at `path` anew, empty, for the front end to write
// through the descriptor returned (close-on-exec), so that no PDF of an
// earlier document stands in for the next. -1 with errno set when it cannot
// be made. The front end is handed the descriptor rather than the name:
// GhostPDL reads a '%' of an output name as a format, and takes its
// arguments as UTF-8, dropping the bytes of a name that is not.
int CreateTemporaryPdf(const std::string& path);

// Removes the temporary PDF and this process's folder. The program calls it
// when it ends; a later TemporaryPdfPath makes the folder again.
void RemoveTemporaryPdf();

}  // namespace engine

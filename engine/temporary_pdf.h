// The temporary PDF that the front end writes and the library reads, one per
// process.
#pragma once

#include <string>

namespace engine {

inline constexpr char kTemporaryPdfName[] = "twk_temp.pdf";

// "<private temporary folder>/<process id>/twk_temp.pdf". The folder of this
// process is made (mode 0700) when missing; two instances of the program
// never share the file. Empty when the folder cannot be made or is not this
// user's own.
std::string TemporaryPdfPath();

// Removes the temporary PDF and this process's folder. The program calls it
// when it ends; a later TemporaryPdfPath makes the folder again.
void RemoveTemporaryPdf();

}  // namespace engine

// Pieces the benchmarks share: timing, running a reference tool, a work
// folder, and the pages they draw.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "rastello/rastello.h"
#include "tests/support/pdf_maker.h"

namespace bench {

// The library's entry points, bound at run time as the program binds them.
struct LibraryEntries {
  OpenDocumentEntry open = nullptr;
  GetPageCountEntry count = nullptr;
  SetOptionEntry set = nullptr;
  ConvertPageEntry convert = nullptr;
  CloseDocumentEntry close = nullptr;
};

// Loads the librastello.so at `path` and takes its entry table; false (with
// a message on stderr) when the library or an entry is missing.
bool BindLibrary(const std::string& path, LibraryEntries& entries);

// Wall-clock milliseconds that `work` takes.
double MillisecondsOf(const std::function<void()>& work);

// Starts a program (found on PATH, no shell): its process id, or -1.
pid_t StartTool(const std::vector<std::string>& args);

// Runs a program (found on PATH, no shell) and waits for it; true when it
// exited with 0.
bool RunTool(const std::vector<std::string>& args);

// A new folder under the system's temporary folder, ending in '/'; empty
// when it cannot be made.
std::string MakeWorkFolder(const std::string& prefix);

// A page filled with lines of text, as a letter or a report would be.
testsupport::PdfPage DenseTextPage();
// A page covered by one large picture.
testsupport::PdfPage LargeImagePage();

}  // namespace bench

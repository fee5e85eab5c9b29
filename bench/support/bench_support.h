// Pieces the benchmarks share: timing, running a reference tool, a work
// folder, and the pages they draw.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/support/pdf_maker.h"

namespace bench {

// Wall-clock milliseconds that `work` takes.
double MillisecondsOf(const std::function<void()>& work);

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

// Binds librastello.so from the build folder through its entry table, and
// small helpers the library's tests share.
#pragma once

#include <string>
#include <vector>

#include "rastello/rastello.h"
#include "tests/support/image_files.h"
#include "tests/support/test_files.h"

namespace librarytest {

struct Binding {
  void* module = nullptr;
  int count = 0;
  OpenDocumentEntry OpenDocument = nullptr;
  GetPageCountEntry GetPageCount = nullptr;
  SetOptionEntry SetOption = nullptr;
  ConvertPageSetEntry ConvertPageSet = nullptr;
  ConvertPageEntry ConvertPage = nullptr;
  CloseDocumentEntry CloseDocument = nullptr;
};

// The path of the library under test.
std::string LibraryPath();

// The process-wide binding (loaded once, like the program's). Fails the
// current test when the library or an entry is missing.
const Binding& Library();

// A PDF with `count` pages; page i is 36*i points wide and 36 points high, so
// the size of each written image tells which page it holds.
std::string NumberedPagesPdf(int count);

// Image sizes and TIFF pages as independent readers see them.
using testsupport::ImageSize;
using testsupport::ReadImageSize;
using testsupport::TiffPageCount;

// Whether an independent reader renders a metafile (wmf2gd for .wmf,
// emf2svg-conv for .emf) into a non-empty picture.
bool MetafileReaderAccepts(const std::string& path);

// The names in a folder, sorted.
using testsupport::FolderEntries;

}  // namespace librarytest

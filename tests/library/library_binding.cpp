/*
 * Loads librastello.so once and binds its six entries through the one exported function, which
 * returns a table indexed by ordinal from 1. Library keeps the binding in a function-local static
 * and checks it on every call, so each test that uses it fails when loading failed. The file also
 * builds the numbered-page PDF the tests use and runs external metafile readers on written files.
 */
#include "tests/library/library_binding.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "tests/support/pdf_maker.h"
#include "tests/support/test_files.h"

namespace librarytest {

std::string LibraryPath() { return testsupport::BinaryDir() + "librastello.so"; }

namespace {

Binding Load() {
  Binding binding;
  binding.module = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  // Each early return leaves the remaining entries null. Library's checks then report the failure.
  if (binding.module == nullptr) return binding;
  auto ordinals =
      reinterpret_cast<RastelloOrdinalsFunction>(dlsym(binding.module, RASTELLO_ORDINALS_SYMBOL));
  if (ordinals == nullptr) return binding;
  const void* const* entries = ordinals(&binding.count);
  // A shorter table is left unbound rather than read past its end.
  if (entries == nullptr || binding.count < RastelloEntryCount) return binding;
  auto entry = [&](int ordinal) { return entries[ordinal - 1]; };
  binding.OpenDocument = reinterpret_cast<OpenDocumentEntry>(entry(RastelloOrdinalOpenDocument));
  binding.GetPageCount = reinterpret_cast<GetPageCountEntry>(entry(RastelloOrdinalGetPageCount));
  binding.SetOption = reinterpret_cast<SetOptionEntry>(entry(RastelloOrdinalSetOption));
  binding.ConvertPageSet =
      reinterpret_cast<ConvertPageSetEntry>(entry(RastelloOrdinalConvertPageSet));
  binding.ConvertPage = reinterpret_cast<ConvertPageEntry>(entry(RastelloOrdinalConvertPage));
  binding.CloseDocument = reinterpret_cast<CloseDocumentEntry>(entry(RastelloOrdinalCloseDocument));
  return binding;
}

}  // namespace

const Binding& Library() {
  static const Binding binding = Load();
  EXPECT_NE(binding.module, nullptr) << dlerror();
  // CloseDocument is bound last, so a non-null value here means all six were bound.
  EXPECT_NE(binding.CloseDocument, nullptr) << "entry table incomplete";
  return binding;
}

std::string NumberedPagesPdf(int count) {
  std::vector<testsupport::PdfPage> pages;
  for (int i = 1; i <= count; ++i) {
    testsupport::PdfPage page;
    page.width = 36.0 * i;
    page.height = 36;
    page.content =
        "1 0 0 rg 0 0 18 18 re f\n0 g BT /F1 12 Tf 2 20 Td (" + std::to_string(i) + ") Tj ET\n";
    pages.push_back(page);
  }
  return testsupport::MakePdf(pages);
}

bool MetafileReaderAccepts(const std::string& path) {
  const std::filesystem::path source(path);
  const bool wmf = source.extension() == ".wmf";
  // The rendering is written beside the file and removed after the check. This keeps folder counts
  // in the tests unchanged.
  const std::string rendered = path + (wmf ? ".png" : ".svg");
  int status = -1;
  if (wmf) {
    testsupport::RunCommand({"wmf2gd", "-t", "png", "-o", rendered, path}, &status);
  } else {
    testsupport::RunCommand({"emf2svg-conv", "-i", path, "-o", rendered}, &status);
  }
  std::error_code ignored;
  const bool accepted = status == 0 && std::filesystem::file_size(rendered, ignored) > 0 &&
                        (!wmf || ReadImageSize(rendered).width > 0);
  std::filesystem::remove(rendered, ignored);
  return accepted;
}

}  // namespace librarytest

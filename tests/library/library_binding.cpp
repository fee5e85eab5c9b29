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
  if (binding.module == nullptr) return binding;
  auto ordinals = reinterpret_cast<RastelloOrdinalsFunction>(
      dlsym(binding.module, RASTELLO_ORDINALS_SYMBOL));
  if (ordinals == nullptr) return binding;
  const void* const* entries = ordinals(&binding.count);
  if (entries == nullptr || binding.count < RastelloEntryCount) return binding;
  auto entry = [&](int ordinal) { return entries[ordinal - 1]; };
  binding.OpenDocument =
      reinterpret_cast<OpenDocumentEntry>(entry(RastelloOrdinalOpenDocument));
  binding.GetPageCount =
      reinterpret_cast<GetPageCountEntry>(entry(RastelloOrdinalGetPageCount));
  binding.SetOption = reinterpret_cast<SetOptionEntry>(entry(RastelloOrdinalSetOption));
  binding.ConvertPageSet =
      reinterpret_cast<ConvertPageSetEntry>(entry(RastelloOrdinalConvertPageSet));
  binding.ConvertPage = reinterpret_cast<ConvertPageEntry>(entry(RastelloOrdinalConvertPage));
  binding.CloseDocument =
      reinterpret_cast<CloseDocumentEntry>(entry(RastelloOrdinalCloseDocument));
  return binding;
}

}  // namespace

const Binding& Library() {
  static const Binding binding = Load();
  EXPECT_NE(binding.module, nullptr) << dlerror();
  EXPECT_NE(binding.CloseDocument, nullptr) << "entry table incomplete";
  return binding;
}

std::string NumberedPagesPdf(int count) {
  std::vector<testsupport::PdfPage> pages;
  for (int i = 1; i <= count; ++i) {
    testsupport::PdfPage page;
    page.width = 36.0 * i;
    page.height = 36;
    page.content = "1 0 0 rg 0 0 18 18 re f\n0 g BT /F1 12 Tf 2 20 Td (" + std::to_string(i) +
                   ") Tj ET\n";
    pages.push_back(page);
  }
  return testsupport::MakePdf(pages);
}

namespace {

// Skips whitespace and comments between the fields of a netpbm header.
void SkipPnmSpace(std::istringstream& in) {
  while (in) {
    const int c = in.peek();
    if (c == '#') {
      std::string comment;
      std::getline(in, comment);
    } else if (std::isspace(c)) {
      in.get();
    } else {
      break;
    }
  }
}

ImageSize PnmSize(const std::string& pnm) {
  ImageSize size;
  if (pnm.size() < 2 || pnm[0] != 'P') return size;
  std::istringstream in(pnm.substr(2, 200));
  SkipPnmSpace(in);
  int width = 0;
  int height = 0;
  in >> width;
  SkipPnmSpace(in);
  in >> height;
  if (!in || width <= 0 || height <= 0) return size;
  return {width, height};
}

ImageSize TiffSize(const std::string& path) {
  int status = -1;
  const std::string info = testsupport::RunCommand({"tiffinfo", path}, &status);
  ImageSize size;
  const size_t at = info.find("Image Width: ");
  if (status != 0 || at == std::string::npos) return size;
  std::istringstream in(info.substr(at));
  std::string word;
  in >> word >> word >> size.width >> word >> word >> size.height;
  if (!in) return {};
  return size;
}

}  // namespace

ImageSize ReadImageSize(const std::string& path) {
  const std::string extension = std::filesystem::path(path).extension().string();
  if (extension == ".tif") return TiffSize(path);
  const char* reader = extension == ".bmp"   ? "bmptopnm"
                       : extension == ".png" ? "pngtopnm"
                       : extension == ".gif" ? "giftopnm"
                       : extension == ".pcx" ? "pcxtoppm"
                       : extension == ".jpg" ? "jpegtopnm"
                                             : nullptr;
  if (reader == nullptr) return {};
  int status = -1;
  const std::string pnm = testsupport::RunCommand({reader, path}, &status);
  if (status != 0) return {};
  return PnmSize(pnm);
}

bool MetafileReaderAccepts(const std::string& path) {
  const std::filesystem::path source(path);
  const bool wmf = source.extension() == ".wmf";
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

int TiffPageCount(const std::string& path) {
  int status = -1;
  const std::string info = testsupport::RunCommand({"tiffinfo", path}, &status);
  if (status != 0) return -1;
  int pages = 0;
  for (size_t at = info.find("TIFF Directory at"); at != std::string::npos;
       at = info.find("TIFF Directory at", at + 1)) {
    ++pages;
  }
  return pages;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace librarytest

// The pixels of written pages through the exports, next to the reference
// rasteriser: pages of every row padding (widths that leave 0 to 3 filler
// bytes a row), portrait and landscape, turned by /Rotate, written as 24-bit
// PNG, BMP, TIFF and PCX and read back by netpbm's converters, must hold
// exactly what pdftoppm draws for the same page (same engine, same size at
// 72 dpi, where no rounding differs).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/library/library_binding.h"
#include "tests/support/pdf_maker.h"
#include "tests/support/test_files.h"

namespace librarytest {
namespace {

// The pixels of a binary PPM (P6, maxval 255): width, height and the rows,
// top row first; width -1 when the text is not one.
struct Pixels {
  int width = -1;
  int height = -1;
  std::string rgb;
};

Pixels ParsePpm(const std::string& text) {
  Pixels pixels;
  size_t at = 0;
  auto number = [&]() {
    while (at < text.size() &&
           (text[at] == ' ' || text[at] == '\n' || text[at] == '\t' || text[at] == '\r')) {
      ++at;
    }
    int value = 0;
    bool any = false;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      value = value * 10 + (text[at++] - '0');
      any = true;
    }
    return any ? value : -1;
  };
  if (text.compare(0, 2, "P6") != 0) return pixels;
  at = 2;
  const int width = number();
  const int height = number();
  const int maxval = number();
  if (width <= 0 || height <= 0 || maxval != 255 || at >= text.size()) return pixels;
  ++at;  // the one white space after the maximum value
  const size_t bytes = static_cast<size_t>(width) * height * 3;
  if (text.size() - at != bytes) return pixels;
  pixels.width = width;
  pixels.height = height;
  pixels.rgb = text.substr(at);
  return pixels;
}

// A page of coloured shapes reaching every edge, so that the first and last
// pixel of every row and column tell an exchanged or shifted row.
testsupport::PdfPage ShapesPage(double width, double height, int rotate) {
  testsupport::PdfPage page;
  page.width = width;
  page.height = height;
  page.rotate = rotate;
  page.content = "0.9 0.1 0.1 rg 0 0 " + std::to_string(width / 3) + " " + std::to_string(height) +
                 " re f\n0.1 0.2 0.9 rg " + std::to_string(width / 2) + " 0 " +
                 std::to_string(width / 2) + " " + std::to_string(height / 4) +
                 " re f\n0.2 0.7 0.3 rg 0 " + std::to_string(height - 5) + " " +
                 std::to_string(width) + " 5 re f\n0 0 0 RG 1.5 w 0 0 m " + std::to_string(width) +
                 " " + std::to_string(height) + " l S\n0.8 0.6 0 rg " + std::to_string(width - 1) +
                 " " + std::to_string(height / 2) + " 1 3 re f\n";
  return page;
}

struct Output {
  int type;
  int compression;
  const char* extension;
  const char* reader;
};

TEST(PagePixels, WrittenPagesHoldWhatTheReferenceRasteriserDraws) {
  // Widths 97 to 100 leave 1, 2, 3 and 0 filler bytes a 24-bit row.
  std::vector<testsupport::PdfPage> pages = {
      ShapesPage(97, 61, 0),  ShapesPage(98, 53, 0),   ShapesPage(99, 140, 0),
      ShapesPage(100, 37, 0), ShapesPage(61, 99, 90),  ShapesPage(45, 98, 270),
      ShapesPage(1, 1, 0),    ShapesPage(3, 200, 180),
  };
  pages.push_back(testsupport::ImagePage(33, 21));
  pages.back().width = 101;
  pages.back().height = 77;
  const Output outputs[] = {
      {OutputPng, 0, "png", "pngtopnm"},
      {OutputBmp, 0, "bmp", "bmptopnm"},
      {OutputTiff, 1, "tif", "tifftopnm"},
      {OutputPcx, 0, "pcx", "pcxtoppm"},
  };
  testsupport::TempDir dir;
  const std::string pdf = dir / "pages.pdf";
  testsupport::WriteFile(pdf, testsupport::MakePdf(pages));
  const std::string out = dir / "out/";
  for (const Output& output : outputs) {
    const int handle = Library().OpenDocument(pdf.c_str(), nullptr, nullptr);
    ASSERT_GT(handle, 0);
    auto set = [&](int option, intptr_t value) {
      return Library().SetOption(handle, option, nullptr, value, 0);
    };
    Library().SetOption(handle, OptionOutputFolder, out.c_str(), 0, 0);
    set(OptionOutputType, output.type);
    set(OptionBitDepth, 24);
    set(OptionCompression, output.compression);
    set(OptionDpiX, 72);
    set(OptionDpiY, 72);
    for (int page = 1; page <= static_cast<int>(pages.size()); ++page) {
      SCOPED_TRACE(std::string(output.extension) + " page " + std::to_string(page));
      const std::string name = "page" + std::to_string(page);
      ASSERT_EQ(Library().ConvertPage(handle, page, name.c_str()), ResultOk);
      int status = -1;
      const Pixels ours = ParsePpm(
          testsupport::RunCommand({output.reader, out + name + "." + output.extension}, &status));
      ASSERT_EQ(status, 0);
      const std::string reference = dir / ("reference" + std::to_string(page));
      testsupport::RunCommand({"pdftoppm", "-r", "72", "-f", std::to_string(page), "-l",
                               std::to_string(page), "-singlefile", pdf, reference},
                              &status);
      ASSERT_EQ(status, 0);
      const Pixels expected = ParsePpm(testsupport::ReadFile(reference + ".ppm"));
      ASSERT_GT(expected.width, 0);
      EXPECT_EQ(ours.width, expected.width);
      EXPECT_EQ(ours.height, expected.height);
      EXPECT_TRUE(ours.rgb == expected.rgb);
    }
    EXPECT_EQ(Library().CloseDocument(handle), ResultOk);
  }
}

}  // namespace
}  // namespace librarytest

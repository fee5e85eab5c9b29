// A document reads the one file it opened: another file renamed over its
// name right after it was opened never lends a page of it some rows, not
// even to the second renderer of a page drawn in two bands.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "rastello/render_ahead.h"
#include "rastello/render_document.h"
#include "tests/rastello/image_readers.h"
#include "tests/rastello/rename_on_open.h"
#include "tests/support/pdf_maker.h"
#include "tests/support/test_files.h"

namespace {

// One page filled with one colour: 625 x 625 pixels at 150 dpi, large
// enough to be drawn in two bands.
std::string FilledPagePdf(const char* colour) {
  testsupport::PdfPage page;
  page.width = 300;
  page.height = 300;
  page.content = std::string(colour) + " rg 0 0 300 300 re f\n";
  return testsupport::MakePdf({page});
}

// The opens of the document's name while it opens and draws a page: the
// one open both renderers read from. A file renamed over the name right
// after each of them must not show on the page.
constexpr int kOpensOfTheName = 1;

TEST(OneOpen, AFileRenamedOverTheNameWhileTheDocumentOpensIsNeverMixedIn) {
  testsupport::TempDir dir;
  const std::string pdf = dir / "doc.pdf";
  const std::string other = dir / "other.pdf";
  for (int nth = 1; nth <= kOpensOfTheName; ++nth) {
    SCOPED_TRACE("renamed after open " + std::to_string(nth));
    testsupport::WriteFile(pdf, FilledPagePdf("1 0 0"));
    testsupport::WriteFile(other, FilledPagePdf("0 0 1"));
    const std::string out = dir / ("out" + std::to_string(nth) + "/");
    rastello::RenderDocument document;
    document.SetOutputFolder(out.c_str());
    document.SetBaseName("page");
    document.SetOutputType(OutputPng);
    document.SetDpiX(150);
    document.SetDpiY(150);
    renameonopen::Arm(pdf, other, nth);
    const int opened = document.Open(pdf.c_str(), nullptr, nullptr);
    const int converted = opened == ResultOk ? document.ConvertPageNumbered(1) : opened;
    const int opens = renameonopen::Opens();
    renameonopen::Disarm();
    // The shim saw every open of the name and put the other file there.
    EXPECT_EQ(opens, kOpensOfTheName) << "the document opens its name another number of times";
    EXPECT_FALSE(testsupport::FileExists(other)) << "nothing was renamed over the name";
    ASSERT_EQ(opened, ResultOk);
    ASSERT_EQ(converted, ResultOk);
    EXPECT_EQ(document.pagesDrawnInBands(), 1);

    // Every row is the red of the file opened, none the blue of the other.
    const rastellotest::Picture picture = rastellotest::ReadWith("pngtopnm", out + "page00001.png");
    ASSERT_EQ(picture.width, 625);
    ASSERT_EQ(picture.height, 625);
    std::set<std::tuple<int, int, int>> colours;
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        const uint8_t* pixel = picture.At(x, y);
        colours.emplace(pixel[0], pixel[1], pixel[2]);
      }
    }
    EXPECT_EQ(colours, (std::set<std::tuple<int, int, int>>{{255, 0, 0}}));
  }
}

}  // namespace

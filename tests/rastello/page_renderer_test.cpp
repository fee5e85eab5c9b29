// PageRenderer: open results, the shared engine settings, the resolution
// arithmetic, the page bitmap it hands out, and its pixels next to the
// reference rasteriser's.
#include "rastello/render/page_renderer.h"

#include <GfxState.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/pdf_maker.h"
#include "tests/support/test_files.h"
#include "tests/rastello/image_readers.h"

namespace {

using rastello::OpenResult;
using rastello::PageRenderer;
using testsupport::PdfPage;

using RenderedPpm = rastellotest::PixelText;

uint32_t Le32(const uint8_t* at) {
  return at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
}

// The BmpImage as a file: its header, then its rows (wherever they lie).
std::string FileBytes(const rastello::BmpImage& image) {
  return std::string(reinterpret_cast<const char*>(image.header), 54) +
         std::string(reinterpret_cast<const char*>(image.rows), image.size - 54);
}

PdfPage VectorPage() {
  PdfPage page;
  page.content =
      "0.2 0.6 0.9 rg 100 100 m 300 500 400 50 500 300 c f\n"
      "1 0 0 RG 10 w 1 J 50 700 m 550 600 l S\n"
      "0 0.7 0.3 rg 0.5 0 0 RG 3 w 320 420 180 120 re B\n";
  return page;
}

class PageRendererTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testsupport::TempDir();
    using testsupport::MakePdf;
    using testsupport::WriteFile;
    WriteFile(Path("text.pdf"), MakePdf({testsupport::TextPage("Hello, page")}));
    WriteFile(Path("vector.pdf"), MakePdf({VectorPage()}));
    WriteFile(Path("image.pdf"), MakePdf({testsupport::ImagePage(64, 48)}));
    PdfPage odd;
    odd.content = "1 0 0 rg 10 10 100 50 re f 0 g BT /F1 18 Tf 20 150 Td (odd) Tj ET\n";
    odd.width = 301.3;
    odd.height = 211.7;
    PdfPage rotated = testsupport::TextPage("turned");
    rotated.rotate = 90;
    PdfPage cropped = testsupport::TextPage("cropped");
    cropped.cropBox = {{50, 100, 400, 650}};
    PdfPage flat = testsupport::TextPage("flat");
    flat.cropBox = {{0, 0, 612, 0}};
    PdfPage wide = testsupport::ImagePage(40, 30);
    wide.width = 400;
    wide.height = 300;
    // Pages 1 and 2 share a size; page 3 differs; page 4 cannot be drawn.
    WriteFile(Path("several.pdf"),
              MakePdf({testsupport::TextPage("one"), testsupport::TextPage("two"), wide, flat}));
    WriteFile(Path("shapes.pdf"), MakePdf({odd, rotated, cropped}));
    PdfPage huge = testsupport::TextPage("huge");
    huge.width = huge.height = 14400;
    WriteFile(Path("huge.pdf"), MakePdf({testsupport::TextPage("small"), huge}));
    int status = -1;
    testsupport::RunCommand({"qpdf", "--encrypt", "user-pw", "owner-pw", "256", "--",
                             Path("text.pdf"), Path("locked.pdf")},
                            &status);
    ASSERT_EQ(status, 0) << "qpdf could not encrypt the fixture";
    WriteFile(Path("not-a-pdf.pdf"), "This is plain text, not a PDF.\n");
    WriteFile(Path("empty.pdf"), "");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static std::string Path(const std::string& name) { return *dir_ / name; }

  // The page as our renderer draws it, read back by an independent BMP reader.
  static RenderedPpm OursThroughBmpReader(PageRenderer& renderer, const std::string& name) {
    const rastello::BmpImage bmp = renderer.GetBmpImage();
    EXPECT_NE(bmp.header, nullptr);
    if (bmp.header == nullptr) return {};
    EXPECT_EQ(static_cast<uint32_t>(bmp.size), Le32(bmp.header + 2));
    const std::string path = Path(name + ".bmp");
    testsupport::WriteFile(path, FileBytes(bmp));
    int status = -1;
    RenderedPpm ppm;
    EXPECT_TRUE(
        rastellotest::ParsePixelText(testsupport::RunCommand({"bmptoppm", path}, &status), &ppm));
    EXPECT_EQ(status, 0);
    return ppm;
  }

  static testsupport::TempDir* dir_;
};

testsupport::TempDir* PageRendererTest::dir_ = nullptr;

struct OpenCase {
  const char* file;
  const char* owner;
  const char* user;
  OpenResult expected;
};

TEST_F(PageRendererTest, OpenTellsLockedDocumentsFromOtherFailures) {
  const OpenCase cases[] = {
      {"text.pdf", nullptr, nullptr, OpenResult::Opened},
      {"text.pdf", "anything", "anything", OpenResult::Opened},
      {"missing.pdf", nullptr, nullptr, OpenResult::Failed},
      {"not-a-pdf.pdf", nullptr, nullptr, OpenResult::Failed},
      {"empty.pdf", nullptr, nullptr, OpenResult::Failed},
      {"", nullptr, nullptr, OpenResult::Failed},  // the folder itself
      {"locked.pdf", nullptr, nullptr, OpenResult::Encrypted},
      {"locked.pdf", nullptr, "wrong", OpenResult::Encrypted},
      {"locked.pdf", "wrong", "wrong", OpenResult::Encrypted},
      {"locked.pdf", nullptr, "user-pw", OpenResult::Opened},
      {"locked.pdf", "owner-pw", nullptr, OpenResult::Opened},
      {"locked.pdf", "wrong", "user-pw", OpenResult::Opened},
      {"locked.pdf", "owner-pw", "wrong", OpenResult::Opened},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " owner=" + (c.owner ? c.owner : "(none)") +
                 " user=" + (c.user ? c.user : "(none)"));
    PageRenderer renderer;
    EXPECT_EQ(renderer.Open(Path(c.file).c_str(), c.owner, c.user), c.expected);
    if (c.expected == OpenResult::Opened) {
      EXPECT_EQ(renderer.GetPageCount(), 1);
      EXPECT_TRUE(renderer.RenderPage(1));
    } else {
      // Nothing open: every call refuses, and there is no page image.
      const rastello::BmpImage image = renderer.GetBmpImage();
      EXPECT_EQ(image.header, nullptr);
      EXPECT_EQ(image.rows, nullptr);
      EXPECT_EQ(image.size, 0);
      EXPECT_EQ(renderer.GetPageCount(), 0);
      EXPECT_FALSE(renderer.SetParam({100, 150, 150}));
      EXPECT_FALSE(renderer.RenderPage(1));
    }
    renderer.Close();
    renderer.Close();  // a second close is harmless
    EXPECT_EQ(renderer.GetPageCount(), 0);
  }
}

TEST_F(PageRendererTest, SettingsLiveFromFirstRendererToLast) {
  auto first = std::make_unique<PageRenderer>();
  auto second = std::make_unique<PageRenderer>();
  ASSERT_EQ(first->Open(Path("text.pdf").c_str(), nullptr, nullptr), OpenResult::Opened);
  ASSERT_EQ(second->Open(Path("several.pdf").c_str(), nullptr, nullptr), OpenResult::Opened);
  EXPECT_TRUE(first->RenderPage(1));
  first->Close();
  first.reset();
  EXPECT_TRUE(second->RenderPage(2));  // text still drawn after the first went
  second->Close();
  second.reset();

  PageRenderer third;
  ASSERT_EQ(third.Open(Path("vector.pdf").c_str(), nullptr, nullptr), OpenResult::Opened);
  EXPECT_TRUE(third.RenderPage(1));
}

// The engine makes its standard colour profile, shared by every document,
// when the first page state is built and without a lock. Making a renderer
// has it made before any renderer can draw or measure a page, so that the
// renderers of two documents never make it at once on two threads.
TEST_F(PageRendererTest, TheSharedColourProfileIsMadeBeforeAPageIsMeasured) {
#ifdef USE_CMS
  // With no renderer alive, forget a profile earlier tests had made; the
  // engine would make it again at the next page state.
  GfxState::sRGBProfile.reset();
  PageRenderer renderer;
  EXPECT_NE(GfxState::sRGBProfile, nullptr);
#else
  GTEST_SKIP() << "the engine is built without colour management";
#endif
}

TEST_F(PageRendererTest, InitialBitmapIsOneWhitePixel) {
  PageRenderer renderer;
  ASSERT_EQ(renderer.Open(Path("text.pdf").c_str(), nullptr, nullptr), OpenResult::Opened);
  EXPECT_EQ(renderer.GetLastWidth(), 0);
  EXPECT_EQ(renderer.GetLastHeight(), 0);
  const rastello::BmpImage image = renderer.GetBmpImage();
  ASSERT_NE(image.header, nullptr);
  EXPECT_EQ(image.size, 58);
  const std::string file = FileBytes(image);
  const auto* bmp = reinterpret_cast<const uint8_t*>(file.data());
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(Le32(bmp + 2), 58u);
  EXPECT_EQ(Le32(bmp + 10), 54u);
  EXPECT_EQ(Le32(bmp + 18), 1u);
  EXPECT_EQ(Le32(bmp + 22), 1u);
  EXPECT_EQ(bmp[28], 24);
  EXPECT_EQ(Le32(bmp + 34), 4u);
  EXPECT_EQ(bmp[54], 255);
  EXPECT_EQ(bmp[55], 255);
  EXPECT_EQ(bmp[56], 255);
}

struct DpiCase {
  int zoom;
  int resolutionX;
  int resolutionY;
  int width;  // of the 612 x 792 point page
  int height;
};

TEST_F(PageRendererTest, ResolutionsAskedOfTheEngine) {
  const DpiCase cases[] = {
      {100, 150, 300, 1275, 3300}, {150, 120, 120, 1530, 1980}, {50, 120, 120, 510, 660},
      {100, 72, 72, 612, 792},     {33, 100, 200, 281, 726},
  };
  for (const DpiCase& c : cases) {
    SCOPED_TRACE("zoom " + std::to_string(c.zoom) + " at " + std::to_string(c.resolutionX) + " x " +
                 std::to_string(c.resolutionY));
    PageRenderer renderer;
    ASSERT_EQ(renderer.Open(Path("vector.pdf").c_str(), nullptr, nullptr), OpenResult::Opened);
    EXPECT_TRUE(renderer.SetParam({c.zoom, c.resolutionX, c.resolutionY}));
    ASSERT_TRUE(renderer.RenderPage(1));
    EXPECT_EQ(renderer.GetLastWidth(), c.width);
    EXPECT_EQ(renderer.GetLastHeight(), c.height);
  }
}

TEST_F(PageRendererTest, RefusedParametersChangeNothing) {
  PageRenderer renderer;
  ASSERT_EQ(renderer.Open(Path("vector.pdf").c_str(), nullptr, nullptr), OpenResult::Opened);
  ASSERT_TRUE(renderer.SetParam({200, 90, 45}));
  const rastello::RenderParams refused[] = {{0, 100, 100}, {-5, 100, 100}, {100, 0, 100},
                                            {100, 100, 0}, {100, -1, 5},   {0, 0, 0}};
  for (const rastello::RenderParams& params : refused) {
    EXPECT_FALSE(renderer.SetParam(params))
        << params.zoom << " " << params.resolutionX << " " << params.resolutionY;
  }
  ASSERT_TRUE(renderer.RenderPage(1));
  // Drawn at the last accepted parameters: 180 x 90 dots per inch.
  EXPECT_EQ(renderer.GetLastWidth(), 1530);
  EXPECT_EQ(renderer.GetLastHeight(), 990);
}

TEST_F(PageRendererTest, PagesThatCannotBeDrawnKeepThePreviousBitmap) {
  PageRenderer renderer;
  ASSERT_EQ(renderer.Open(Path("several.pdf").c_str(), nullptr, nullptr), OpenResult::Opened);
  ASSERT_EQ(renderer.GetPageCount(), 4);
  ASSERT_TRUE(renderer.RenderPage(3));
  const rastello::BmpImage before = renderer.GetBmpImage();
  const std::string pixels = FileBytes(before);
  for (int page : {4, 5, 0, -1}) {
    SCOPED_TRACE(page);
    EXPECT_FALSE(renderer.RenderPage(page));
    const rastello::BmpImage after = renderer.GetBmpImage();
    EXPECT_EQ(after.header, before.header);
    EXPECT_EQ(after.rows, before.rows);
    EXPECT_EQ(after.size, before.size);
    EXPECT_EQ(FileBytes(after), pixels);
    EXPECT_EQ(renderer.GetLastWidth(), 400);
    EXPECT_EQ(renderer.GetLastHeight(), 300);
  }
}

TEST_F(PageRendererTest, PageTooLargeForABmpImageIsRefused) {
  PageRenderer renderer;
  ASSERT_EQ(renderer.Open(Path("huge.pdf").c_str(), nullptr, nullptr), OpenResult::Opened);
  ASSERT_TRUE(renderer.RenderPage(1));
  const rastello::BmpImage before = renderer.GetBmpImage();
  // 14400 points at 600 dpi: 120000 pixels a side, far past an int of bytes.
  ASSERT_TRUE(renderer.SetParam({100, 600, 600}));
  EXPECT_FALSE(renderer.RenderPage(2));
  EXPECT_EQ(renderer.GetBmpImage().rows, before.rows);
  EXPECT_EQ(renderer.GetBmpImage().size, before.size);
  EXPECT_EQ(renderer.GetLastWidth(), 612);
  EXPECT_EQ(renderer.GetLastHeight(), 792);
  // The same page at a resolution that fits is drawn.
  ASSERT_TRUE(renderer.SetParam({100, 10, 10}));
  EXPECT_TRUE(renderer.RenderPage(2));
  EXPECT_EQ(renderer.GetLastWidth(), 2000);
}

// The page bitmap is the engine's own block of the page drawn last, taken
// over page by page (never a second copy of it), so each page's BmpImage is
// new and holds that page alone.
TEST_F(PageRendererTest, EachPageTakesOverTheBlockTheEngineDrewItIn) {
  PageRenderer renderer;
  ASSERT_EQ(renderer.Open(Path("several.pdf").c_str(), nullptr, nullptr), OpenResult::Opened);
  ASSERT_TRUE(renderer.RenderPage(1));
  const rastello::BmpImage first = renderer.GetBmpImage();
  const std::string firstPixels = FileBytes(first);
  ASSERT_TRUE(renderer.RenderPage(2));  // the same size
  const rastello::BmpImage second = renderer.GetBmpImage();
  EXPECT_EQ(second.size, first.size);
  EXPECT_EQ(FileBytes(second).substr(0, 54), firstPixels.substr(0, 54));
  EXPECT_NE(FileBytes(second), firstPixels);
  ASSERT_TRUE(renderer.RenderPage(3));  // another size
  const rastello::BmpImage third = renderer.GetBmpImage();
  EXPECT_EQ(third.size, 400 * 3 * 300 + 54);
  EXPECT_EQ(Le32(third.header + 18), 400u);
  EXPECT_EQ(Le32(third.header + 22), 300u);
  // The same page drawn again gives the same bytes.
  const std::string thirdPixels = FileBytes(third);
  ASSERT_TRUE(renderer.RenderPage(3));
  EXPECT_EQ(FileBytes(renderer.GetBmpImage()), thirdPixels);
}

struct PixelCase {
  const char* file;
  int page;
  int resolutionX;
  int resolutionY;
  int width;  // expected size of our bitmap
  int height;
};

// Every page, drawn by us and read back through an independent BMP reader,
// equals the reference rasteriser's output (which may be one pixel larger
// where it rounds up).
TEST_F(PageRendererTest, PixelsEqualTheReferenceRasteriser) {
  const PixelCase cases[] = {
      {"text.pdf", 1, 72, 72, 612, 792},     {"text.pdf", 1, 150, 150, 1275, 1650},
      {"text.pdf", 1, 150, 100, 1275, 1100}, {"vector.pdf", 1, 100, 100, 850, 1100},
      {"image.pdf", 1, 110, 110, 935, 1210}, {"several.pdf", 2, 96, 96, 816, 1056},
      {"several.pdf", 3, 75, 75, 417, 313},  {"shapes.pdf", 1, 100, 100, 418, 294},  // odd width
      {"shapes.pdf", 2, 96, 96, 1056, 816},                                          // /Rotate 90
      {"shapes.pdf", 3, 72, 72, 350, 550},                                           // crop box
  };
  for (const PixelCase& c : cases) {
    const std::string label = std::string(c.file) + " page " + std::to_string(c.page) + " at " +
                              std::to_string(c.resolutionX) + "x" + std::to_string(c.resolutionY);
    SCOPED_TRACE(label);
    PageRenderer renderer;
    ASSERT_EQ(renderer.Open(Path(c.file).c_str(), nullptr, nullptr), OpenResult::Opened);
    ASSERT_TRUE(renderer.SetParam({100, c.resolutionX, c.resolutionY}));
    ASSERT_TRUE(renderer.RenderPage(c.page));
    EXPECT_EQ(renderer.GetLastWidth(), c.width);
    EXPECT_EQ(renderer.GetLastHeight(), c.height);
    const RenderedPpm ours = OursThroughBmpReader(renderer, "ours");
    ASSERT_EQ(ours.width, c.width);
    ASSERT_EQ(ours.height, c.height);

    int status = -1;
    RenderedPpm reference;
    const std::string page = std::to_string(c.page);
    ASSERT_TRUE(rastellotest::ParsePixelText(
        testsupport::RunCommand(
            {"pdftoppm", "-rx", std::to_string(c.resolutionX), "-ry", std::to_string(c.resolutionY),
             "-f", page, "-l", page, "-cropbox", Path(c.file)},
            &status),
        &reference));
    ASSERT_EQ(status, 0);
    ASSERT_GE(reference.width, ours.width);
    ASSERT_LE(reference.width, ours.width + 1);
    ASSERT_GE(reference.height, ours.height);
    ASSERT_LE(reference.height, ours.height + 1);
    int differing = 0;
    for (int y = 0; y < ours.height; ++y) {
      const size_t rowBytes = static_cast<size_t>(ours.width) * 3;
      if (ours.pixels.compare(y * rowBytes, rowBytes, reference.pixels,
                              static_cast<size_t>(y) * reference.width * 3, rowBytes) != 0) {
        ++differing;
      }
    }
    EXPECT_EQ(differing, 0) << "rows that differ";
    // A page with content is not blank paper.
    EXPECT_NE(ours.pixels.find_first_not_of('\xFF'), std::string::npos);
  }
}

// Appends an incremental update to a one-page PDF from MakePdf (catalog 1,
// page 5, no image) that gives the page two square annotations: a red one
// without the Print flag and a blue one with it.
std::string WithAnnotations(const std::string& pdf) {
  const size_t startxref = pdf.rfind("startxref\n");
  const std::string previous =
      pdf.substr(startxref + 10, pdf.find('\n', startxref + 10) - (startxref + 10));
  std::string out = pdf;
  const size_t page = out.size();
  out +=
      "5 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << >>"
      " /Contents 4 0 R /Annots [6 0 R 7 0 R] >>\nendobj\n";
  const size_t screenOnly = out.size();
  out +=
      "6 0 obj\n<< /Type /Annot /Subtype /Square /Rect [100 500 300 700] /C [1 0 0]"
      " /IC [1 0 0] /BS << /W 4 >> /F 0 >>\nendobj\n";
  const size_t printed = out.size();
  out +=
      "7 0 obj\n<< /Type /Annot /Subtype /Square /Rect [300 100 500 300] /C [0 0 1]"
      " /IC [0 0 1] /BS << /W 4 >> /F 4 >>\nendobj\n";
  const size_t xref = out.size();
  char entries[128];
  std::snprintf(entries, sizeof entries, "%010zu 00000 n \n%010zu 00000 n \n%010zu 00000 n \n",
                page, screenOnly, printed);
  out += std::string("xref\n0 1\n0000000000 65535 f \n5 3\n") + entries +
         "trailer\n<< /Size 8 /Root 1 0 R /Prev " + previous + " >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// Pixel (x, y) of a PPM as red, green, blue.
std::string PpmPixel(const RenderedPpm& ppm, int x, int y) {
  return ppm.pixels.substr((static_cast<size_t>(y) * ppm.width + x) * 3, 3);
}

TEST_F(PageRendererTest, PrintingModeLeavesOutScreenOnlyAnnotations) {
  PdfPage blank;
  blank.content = "0 g 0 0 1 1 re f\n";
  testsupport::WriteFile(Path("annotated.pdf"), WithAnnotations(testsupport::MakePdf({blank})));
  PageRenderer renderer;
  ASSERT_EQ(renderer.Open(Path("annotated.pdf").c_str(), nullptr, nullptr), OpenResult::Opened);
  ASSERT_TRUE(renderer.RenderPage(1));
  const RenderedPpm ours = OursThroughBmpReader(renderer, "annotated");
  int status = -1;
  RenderedPpm onScreen;
  ASSERT_TRUE(rastellotest::ParsePixelText(
      testsupport::RunCommand({"pdftoppm", "-r", "72", Path("annotated.pdf")}, &status),
      &onScreen));
  ASSERT_EQ(status, 0);
  ASSERT_EQ(ours.width, 612);
  // The centres of the squares, in pixels from the top left at 72 dpi.
  const std::string red("\xFF\x00\x00", 3), blue("\x00\x00\xFF", 3), white(3, '\xFF');
  EXPECT_EQ(PpmPixel(onScreen, 200, 192), red);  // the reader shows both
  EXPECT_EQ(PpmPixel(onScreen, 400, 592), blue);
  EXPECT_EQ(PpmPixel(ours, 200, 192), white);  // printing leaves the red one out
  EXPECT_EQ(PpmPixel(ours, 400, 592), blue);
}

// Runs `work` with the process's standard error sent to a file and returns
// what was written there.
template <typename Work>
std::string CaptureStandardError(const std::string& path, Work work) {
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(file, STDERR_FILENO);
  close(file);
  work();
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  return testsupport::ReadFile(path);
}

TEST_F(PageRendererTest, EngineErrorsAreSilenced) {
  // Broken cross-reference offsets, an unknown operator and a missing image.
  std::string pdf = testsupport::MakePdf({[] {
    PdfPage page;
    page.content = "1 0 0 rg 72 72 144 144 re f\n/Missing Do\n5 6 7 bogusop\n";
    return page;
  }()});
  const size_t startxref = pdf.rfind("startxref\n");
  ASSERT_NE(startxref, std::string::npos);
  pdf.replace(startxref + 10, pdf.find('\n', startxref + 10) - (startxref + 10), "17");
  testsupport::WriteFile(Path("broken.pdf"), pdf);
  bool rendered = false;
  OpenResult openResult = OpenResult::Failed;
  const std::string noise = CaptureStandardError(Path("stderr.txt"), [&] {
    PageRenderer renderer;
    openResult = renderer.Open(Path("broken.pdf").c_str(), nullptr, nullptr);
    rendered = renderer.RenderPage(1);
    PageRenderer other;
    other.Open(Path("not-a-pdf.pdf").c_str(), nullptr, nullptr);
  });
  EXPECT_EQ(openResult, OpenResult::Opened);
  EXPECT_TRUE(rendered);
  EXPECT_EQ(noise, "");
}

}  // namespace

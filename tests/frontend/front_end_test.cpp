// Whole conversions through GhostPDL, checked with independent readers.
#include "engine/frontend/front_end.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <set>
#include <ostream>
#include <string>
#include <vector>

#include "engine/frontend/document_info_overrides.h"
#include "engine/frontend/ghostpdl_hooks.h"
#include "tests/frontend/pdf_facts.h"
#include "tests/support/test_files.h"
#include "tests/support/xps_maker.h"

using testsupport::FileExists;
using testsupport::MakeXps;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
using testsupport::XpsGlyphs;
using testsupport::XpsPage;
using testsupport::XpsRectangle;
using testsupport::ZipEntry;

namespace {

const std::string kTiger = std::string(GHOSTPDL_SOURCE_DIR) + "/xps/tools/tiger.xps";
const std::string kFontFile = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";

struct RunOutcome {
  int result = 0;
  int filePages = -7;
  int fileNumber = -7;
};

// Runs the front end with the program's fixed vector, `before` in front of
// the input file and `after` behind it.
RunOutcome Convert(const std::string& input, const std::string& output,
                   const std::vector<std::string>& before = {},
                   const std::vector<std::string>& after = {}) {
  std::vector<std::string> storage{"xps",     "-dNOPAUSE",         "-dBATCH",
                                   "-dSAFER", "-sDEVICE=pdfwrite", "-sOutputFile=" + output};
  storage.insert(storage.end(), before.begin(), before.end());
  storage.push_back(input);
  storage.insert(storage.end(), after.begin(), after.end());
  std::vector<char*> argv;
  for (std::string& s : storage) argv.push_back(s.data());
  RunOutcome run;
  run.result =
      RunFrontEnd(static_cast<int>(argv.size()), argv.data(), &run.filePages, &run.fileNumber);
  return run;
}

// Three pages of different sizes with coloured rectangles.
std::string ThreePageXps() {
  return MakeXps({XpsPage{816, 1056, XpsRectangle(96, 96, 192, 96, "#FFFF0000")},
                  XpsPage{1123, 794, XpsRectangle(0, 0, 200, 200, "#FF0000FF")},
                  XpsPage{400, 300, XpsRectangle(200, 150, 200, 150, "#FF00FF00")}});
}

std::string FivePageXps() {
  std::vector<XpsPage> pages(5, XpsPage{816, 1056, XpsRectangle(10, 10, 50, 50, "#FF000000")});
  return MakeXps(pages);
}

size_t Count(const std::string& haystack, const std::string& needle) {
  size_t count = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1))
    ++count;
  return count;
}

class FrontEndTest : public testing::Test {
 protected:
  TempDir dir;
  std::string pdf = dir / "out.pdf";

  std::string Write(const std::string& name, const std::string& bytes) {
    WriteFile(dir / name, bytes);
    return dir / name;
  }
};

TEST_F(FrontEndTest, ConvertsTheSampleDocument) {
  const RunOutcome run = Convert(kTiger, pdf);
  ASSERT_EQ(run.result, 0) << FrontEndMessages();
  const PdfFacts facts = InspectPdf(pdf);
  EXPECT_TRUE(facts.valid);
  EXPECT_EQ(facts.pageCount, 1);
  ASSERT_EQ(facts.pages.size(), 1u);
  EXPECT_GT(facts.pages[0].width, 500);
  // The tiger is drawn: a good part of the page is not white.
  const RenderedPage page = RenderPage(pdf, 1, dir.path());
  ASSERT_GT(page.width, 0);
  int inked = 0;
  for (int y = 0; y < page.height; y += 4)
    for (int x = 0; x < page.width; x += 4) inked += page.Pixel(x, y) != 0xFFFFFF;
  EXPECT_GT(inked, page.width * page.height / 16 / 10);
}

TEST_F(FrontEndTest, KeepsPagesTheirSizesAndTheirDrawing) {
  const std::string xps = Write("three.xps", ThreePageXps());
  ASSERT_EQ(Convert(xps, pdf).result, 0) << FrontEndMessages();
  const PdfFacts facts = InspectPdf(pdf);
  EXPECT_TRUE(facts.valid);
  EXPECT_EQ(facts.pageCount, 3);
  ASSERT_EQ(facts.pages.size(), 3u);
  // 96 XPS units are 72 points.
  const double sizes[3][2] = {{612, 792}, {842.25, 595.5}, {300, 225}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(facts.pages[i].width, sizes[i][0], 0.01) << "page " << i + 1;
    EXPECT_NEAR(facts.pages[i].height, sizes[i][1], 0.01) << "page " << i + 1;
    EXPECT_EQ(facts.pages[i].rotation, 0);
  }
  // Page 1: red from (72,72) to (216,144) points, top-left origin.
  const RenderedPage first = RenderPage(pdf, 1, dir.path());
  EXPECT_EQ(first.Pixel(144, 108), 0xFF0000u);
  EXPECT_EQ(first.Pixel(300, 300), 0xFFFFFFu);
  const RenderedPage third = RenderPage(pdf, 3, dir.path());
  EXPECT_EQ(third.Pixel(225, 170), 0x00FF00u);
  EXPECT_EQ(third.Pixel(50, 50), 0xFFFFFFu);
}

// A page is as large as its Width and Height say, in any way XPS writes a
// number, or it is refused: never a page of another size (GhostPDL read
// "1e6" as 1 and "816.5" as 816, and left a page of size "0" at Letter).
// A text after the number is passed over, as it always was.
struct PageSize {
  const char* name;
  const char* width;
  const char* height;
  double points[2];  // the page's size in the PDF; 0: the page is refused
};

void PrintTo(const PageSize& size, std::ostream* out) { *out << size.name; }

class PageSizeTest : public FrontEndTest, public testing::WithParamInterface<PageSize> {};

TEST_P(PageSizeTest, IsTheDocumentsOrRefused) {
  const PageSize& size = GetParam();
  const std::string xps =
      Write("page.xps", testsupport::XpsWithPageSize(size.width, size.height,
                                                     XpsRectangle(24, 24, 48, 48, "#FFFF0000")));
  const RunOutcome run = Convert(xps, pdf);
  if (size.points[0] == 0) {
    EXPECT_EQ(run.result, -1) << FrontEndMessages();
    return;
  }
  ASSERT_EQ(run.result, 0) << FrontEndMessages();
  const PdfFacts facts = InspectPdf(pdf);
  ASSERT_EQ(facts.pages.size(), 1u);
  EXPECT_NEAR(facts.pages[0].width, size.points[0], 0.01);
  EXPECT_NEAR(facts.pages[0].height, size.points[1], 0.01);
  // The drawing stands where it should from the page's top: the square of
  // 18 to 54 points from the top left corner.
  if (size.points[0] * size.points[1] > 4e6) return;  // too large to look at
  const RenderedPage rendered = RenderPage(pdf, 1, dir.path());
  EXPECT_EQ(rendered.Pixel(36, 36), 0xFF0000u);
  EXPECT_EQ(rendered.Pixel(60, 60), 0xFFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PageSizeTest,
    testing::Values(
        PageSize{"Integer", "96", "192", {72, 144}},
        PageSize{"Exponent", "1e3", "7.5E2", {750, 562.5}},
        PageSize{"SignedExponent", "+1.5e+3", "960e-1", {1125, 72}},
        PageSize{"Fraction", "816.5", "1056.25", {612.375, 792.1875}},
        PageSize{"SpacesAround", " 96 ", "\t192\n", {72, 144}},
        PageSize{"AMillionUnits", "1e6", "1e6", {750000, 750000}},
        PageSize{"BeyondAFloat", "1e308", "96", {0, 0}},
        PageSize{"BeyondADouble", "96", "1e999", {0, 0}}, PageSize{"Zero", "0", "96", {0, 0}},
        PageSize{"BelowOne", "96", "0.5", {0, 0}}, PageSize{"Negative", "-96", "96", {0, 0}},
        PageSize{"Unit", "96px", "96", {72, 72}}, PageSize{"Comma", "96", "96,5", {72, 72}},
        PageSize{"ExponentWithoutDigits", "96e", "96e+", {72, 72}},
        PageSize{"Hexadecimal", "0x60", "96", {0, 0}}, PageSize{"Infinity", "inf", "96", {0, 0}},
        PageSize{"NotANumber", "96", "nan", {0, 0}}, PageSize{"Blank", " ", "96", {0, 0}}),
    [](const testing::TestParamInfo<PageSize>& param) { return std::string(param.param.name); });

TEST_F(FrontEndTest, DrawsGlyphsWithTheirEmbeddedFont) {
  const std::string font = ReadFile(kFontFile);
  ASSERT_FALSE(font.empty()) << kFontFile;
  // 24 units high with the baseline at 200: 18 points at 150 points down.
  const std::string xps = Write(
      "text.xps",
      MakeXps(
          {XpsPage{816, 1056, XpsGlyphs("/Resources/sans.otf", "Brackenfold glyphs", 96, 200, 24)}},
          {{"Resources/sans.otf", font}}));
  ASSERT_EQ(Convert(xps, pdf).result, 0) << FrontEndMessages();
  EXPECT_TRUE(InspectPdf(pdf).valid);
  const RenderedPage page = RenderPage(pdf, 1, dir.path());
  ASSERT_EQ(page.width, 612);
  auto inked = [&](int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) count += page.Pixel(x, y) != 0xFFFFFF;
    return count;
  };
  EXPECT_GT(inked(72, 134, 260, 154), 150);
  EXPECT_EQ(inked(0, 0, 612, 120) + inked(0, 160, 612, 792), 0);
}

// Characters whose codes share their low bits ('"' U+0022 and the bullet
// U+2022, the not sign U+00AC and the euro U+20AC), among others, in a
// TrueType font: each is drawn with its own glyph, which the text of the PDF
// names again, also when the same characters come back later in the text.
TEST_F(FrontEndTest, DrawsEveryCharacterWithItsOwnGlyph) {
  const std::string fontFile = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
  const std::string font = ReadFile(fontFile);
  ASSERT_FALSE(font.empty()) << fontFile;
  const std::string line = "A&quot;\u2022B\u00ac\u20acC\u2022&quot;\u20ac\u00ac";
  const std::string text = "A\"\u2022B\u00ac\u20acC\u2022\"\u20ac\u00ac";
  const std::string xps = Write(
      "collide.xps", MakeXps({XpsPage{816, 1056,
                                      XpsGlyphs("/Resources/sans.ttf", line, 96, 200, 24) +
                                          XpsGlyphs("/Resources/sans.ttf", line, 96, 300, 24)}},
                             {{"Resources/sans.ttf", font}}));
  ASSERT_EQ(Convert(xps, pdf).result, 0) << FrontEndMessages();
  int status = -1;
  const std::string extracted =
      testsupport::RunCommand({"pdftotext", "-enc", "UTF-8", "-nopgbrk", pdf, "-"}, &status);
  ASSERT_EQ(status, 0);
  // The lines of the text, without the empty ones between them.
  std::string lines;
  for (size_t at = 0; at < extracted.size(); ++at) {
    if (extracted[at] != '\n' || (!lines.empty() && lines.back() != '\n')) lines += extracted[at];
  }
  EXPECT_EQ(lines, text + "\n" + text + "\n");
}

TEST_F(FrontEndTest, LeavesJpegXrImagesOutAndKeepsThePage) {
  // An image brush over a JPEG-XR part, then a rectangle drawn after it.
  const std::string jxr = std::string("II\xBC\x01", 4) + std::string(60, '\x01');
  const std::string body =
      "<Path Data=\"M 0,0 L 400,0 400,400 0,400 Z\"><Path.Fill><ImageBrush ImageSource=\"/Resources/photo.wdp\" "
      "Viewbox=\"0,0,10,10\" ViewboxUnits=\"Absolute\" Viewport=\"0,0,400,400\" ViewportUnits=\"Absolute\"/>"
      "</Path.Fill></Path>" +
      XpsRectangle(500, 500, 100, 100, "#FFFF0000");
  const std::string xps =
      Write("photo.xps", MakeXps({XpsPage{816, 1056, body}}, {{"Resources/photo.wdp", jxr}}));
  ASSERT_EQ(Convert(xps, pdf).result, 0) << FrontEndMessages();
  EXPECT_EQ(InspectPdf(pdf).pageCount, 1);
  const RenderedPage page = RenderPage(pdf, 1, dir.path());
  EXPECT_EQ(page.Pixel(150, 150), 0xFFFFFFu);  // the image is left out
  EXPECT_EQ(page.Pixel(412, 412), 0xFF0000u);  // what follows it is drawn
}

// A picture file made by netpbm from a 256 x 256 netpbm image of the given
// kind ("P6" colour, "P5" grey, "P4" 1-bit) with smooth tones, through the
// converter named (pnmtopng, pnmtojpeg).
std::string Picture(const TempDir& dir, const std::string& kind, const std::string& converter) {
  const int size = 256;
  std::string pixels;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      if (kind == "P6") {
        pixels += {static_cast<char>(x), static_cast<char>(y), static_cast<char>((x + y) / 2)};
      } else if (kind == "P5") {
        pixels += static_cast<char>((x * 3 + y) / 4);
      } else if (x % 8 == 0) {
        pixels += static_cast<char>(((x / 8 + y / 8) % 2 ? 0xF0 : 0x3C) ^ (y & 0xFF));
      }
    }
  }
  const std::string header = kind + "\n" + std::to_string(size) + " " + std::to_string(size) +
                             (kind == "P4" ? "\n" : "\n255\n");
  const std::string input = dir / ("picture." + kind);
  WriteFile(input, header + pixels);
  return testsupport::RunCommand({converter, input});
}

std::string ImageBrush(const std::string& part, double x, double y) {
  const std::string box = std::to_string(x) + "," + std::to_string(y) + ",192,192";
  return "<Path Data=\"M " + std::to_string(x) + "," + std::to_string(y) +
         " l 192,0 0,192 -192,0 Z\"><Path.Fill>"
         "<ImageBrush ImageSource=\"" +
         part + "\" Viewbox=\"0,0,256,256\" ViewboxUnits=\"Absolute\" Viewport=\"" + box +
         "\" ViewportUnits=\"Absolute\"/></Path.Fill></Path>";
}

// The PDF writer would compress every image losslessly, only for the library
// to inflate it again right after: images of each kind are stored as they are.
TEST_F(FrontEndTest, StoresImagesWithoutCompressingThem) {
  const std::vector<ZipEntry> parts = {{"Resources/colour.png", Picture(dir, "P6", "pnmtopng")},
                                       {"Resources/grey.png", Picture(dir, "P5", "pnmtopng")},
                                       {"Resources/mono.png", Picture(dir, "P4", "pnmtopng")},
                                       {"Resources/photo.jpg", Picture(dir, "P6", "pnmtojpeg")}};
  std::string body;
  for (size_t i = 0; i < parts.size(); ++i) {
    ASSERT_GT(parts[i].second.size(), 100u) << parts[i].first;
    body += ImageBrush("/" + parts[i].first, 48 + 240 * (i % 2), 48 + 240 * (i / 2));
  }
  const std::string xps = Write("pictures.xps", MakeXps({XpsPage{816, 1056, body}}, parts));
  ASSERT_EQ(Convert(xps, pdf).result, 0) << FrontEndMessages();
  EXPECT_TRUE(InspectPdf(pdf).valid);
  const std::vector<ImageObject> images = ImageObjects(pdf);
  std::multiset<std::string> kinds;
  for (const ImageObject& image : images) {
    kinds.insert(image.colorSpace + " " + std::to_string(image.bitsPerComponent));
    EXPECT_EQ(image.filter, "") << image.colorSpace << " " << image.bitsPerComponent;
  }
  EXPECT_EQ(kinds, (std::multiset<std::string>{"/DeviceRGB 8", "/DeviceRGB 8", "/DeviceGray 8",
                                               "/DeviceGray 1"}));
  // And they are read back as they were drawn: at 72 dpi a picture is 144
  // pixels wide, from (36, 36) and (216, 36); pixel (72, 36) of each is
  // picture pixel (128, 64).
  const RenderedPage page = RenderPage(pdf, 1, dir.path());
  const unsigned colour = page.Pixel(36 + 72, 36 + 36);
  EXPECT_NEAR(static_cast<int>(colour >> 16), 128, 6);
  EXPECT_NEAR(static_cast<int>(colour >> 8 & 0xFF), 64, 6);
  EXPECT_NEAR(static_cast<int>(colour & 0xFF), 96, 6);
  EXPECT_NEAR(static_cast<int>(page.Pixel(216 + 72, 36 + 36) & 0xFF), 112, 6);
}

// A PNG of `width` x `height` pixels running from black at the top left to
// red along x and to green along y, with `blue` throughout (quickly made:
// netpbm's fastest compression).
std::string Gradient(const TempDir& dir, int width, int height, int blue) {
  std::string pixels = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      pixels += {static_cast<char>(x * 255 / (width - 1)),
                 static_cast<char>(y * 255 / (height - 1)), static_cast<char>(blue)};
    }
  }
  const std::string input = dir / "gradient.ppm";
  WriteFile(input, pixels);
  return testsupport::RunCommand({"pnmtopng", "-compression", "1", input});
}

// A PNG of `side` pixels square in `rgb` (0xRRGGBB) with the grain of a
// scanned photograph: each colour of each pixel a level of its own from 24
// below to 23 above it. Flate keeps four fifths of such samples.
std::string Grain(const TempDir& dir, int side, unsigned rgb) {
  std::string pixels = "P6\n" + std::to_string(side) + " " + std::to_string(side) + "\n255\n";
  uint32_t random = rgb;
  for (int i = 0; i < side * side; ++i) {
    for (int shift : {16, 8, 0}) {
      random = random * 1664525u + 1013904223u;
      const int level =
          static_cast<int>(rgb >> shift & 0xFF) - 24 + static_cast<int>((random >> 8) % 48);
      pixels += static_cast<char>(std::clamp(level, 0, 255));
    }
  }
  const std::string input = dir / "grain.ppm";
  WriteFile(input, pixels);
  return testsupport::RunCommand({"pnmtopng", "-compression", "1", input});
}

// The path that draws picture number `i` of a row, 96 units (72 points)
// square from (48 + 96 i, 48): the image `part`, `side` pixels square.
std::string PictureInRow(int i, const std::string& part, int side) {
  const int size = 96;
  const std::string box =
      std::to_string(48 + size * i) + ",48," + std::to_string(size) + "," + std::to_string(size);
  return "<Path Data=\"M " + std::to_string(48 + size * i) + ",48 l " + std::to_string(size) +
         ",0 0," + std::to_string(size) + " -" + std::to_string(size) +
         ",0 Z\"><Path.Fill><ImageBrush ImageSource=\"/" + part + "\" Viewbox=\"0,0," +
         std::to_string(side) + "," + std::to_string(side) +
         "\" ViewboxUnits=\"Absolute\" Viewport=\"" + box +
         "\" ViewportUnits=\"Absolute\"/></Path.Fill></Path>";
}

// `count` pictures of `side` pixels square, drawn side by side.
struct LargePictures {
  const char* name;
  int count;
  int side;
  // The most the PDF may hold: the unencoded budget, if the pictures come
  // within it, and a tenth of their samples beyond.
  uint64_t maxPdfBytes;
  int storedAsTheyAre;  // the first pictures, which the budget holds
};

void PrintTo(const LargePictures& pictures, std::ostream* out) { *out << pictures.name; }

uint64_t Samples(const LargePictures& pictures) {
  return uint64_t{3} * pictures.count * pictures.side * pictures.side;
}

class LargePicturesTest : public FrontEndTest, public testing::WithParamInterface<LargePictures> {};

// Stored as they are, images would take their whole decoded size in the
// temporary PDF (a page scanned at 600 dpi is 100 MB): beyond a budget,
// images are compressed, and read back as they were drawn.
TEST_P(LargePicturesTest, KeepsTheTemporaryPdfWithinABound) {
  const LargePictures& pictures = GetParam();
  // Stored as they are, the pictures would exceed the bound.
  ASSERT_GT(Samples(pictures), pictures.maxPdfBytes + pictures.maxPdfBytes / 20);
  std::vector<ZipEntry> parts;
  std::string body;
  for (int i = 0; i < pictures.count; ++i) {
    // Each picture its own, so that the writer cannot store one for all.
    parts.emplace_back("Resources/picture" + std::to_string(i) + ".png",
                       Gradient(dir, pictures.side, pictures.side, 16 * i));
    body += PictureInRow(i, parts.back().first, pictures.side);
  }
  const std::string xps = Write("large.xps", MakeXps({XpsPage{1056, 816, body}}, parts));
  ASSERT_EQ(Convert(xps, pdf).result, 0) << FrontEndMessages();

  struct stat written {};
  ASSERT_EQ(stat(pdf.c_str(), &written), 0);
  EXPECT_LE(static_cast<uint64_t>(written.st_size), pictures.maxPdfBytes);
  EXPECT_TRUE(InspectPdf(pdf).valid);
  const std::vector<ImageObject> images = ImageObjects(pdf);
  ASSERT_EQ(images.size(), static_cast<size_t>(pictures.count));
  for (int i = 0; i < pictures.count; ++i) {
    EXPECT_EQ(images[i].filter, i < pictures.storedAsTheyAre ? "" : "/FlateDecode") << i;
  }
  // At 72 dpi each picture is 72 pixels square from (36 + 72 i, 36); the
  // middle of each holds half of red and green and its own blue.
  const RenderedPage page = RenderPage(pdf, 1, dir.path());
  for (int i = 0; i < pictures.count; ++i) {
    const unsigned colour = page.Pixel(36 + 72 * i + 36, 36 + 36);
    EXPECT_NEAR(static_cast<int>(colour >> 16), 128, 6) << i;
    EXPECT_NEAR(static_cast<int>(colour >> 8 & 0xFF), 128, 6) << i;
    EXPECT_NEAR(static_cast<int>(colour & 0xFF), 16 * i, 2) << i;
  }

  // The next run has the whole budget again: it stores the same images
  // the same way.
  ASSERT_EQ(Convert(xps, pdf).result, 0) << FrontEndMessages();
  const std::vector<ImageObject> again = ImageObjects(pdf);
  ASSERT_EQ(again.size(), images.size());
  for (size_t i = 0; i < images.size(); ++i) EXPECT_EQ(again[i].filter, images[i].filter) << i;
}

INSTANTIATE_TEST_SUITE_P(Pictures, LargePicturesTest,
                         testing::Values(
                             // Beyond the budget on its own: compressed whole.
                             LargePictures{"OneBeyondTheBudget", 1, 5000, 75000000 / 10, 0},
                             // Each within it, but not all: those beyond it are compressed.
                             LargePictures{"ManyAddingUpBeyondTheBudget", 8, 1900,
                                           kUnencodedImageBudget + 8 * 3 * 1900 * 1900 / 10, 6}),
                         [](const testing::TestParamInfo<LargePictures>& param) {
                           return std::string(param.param.name);
                         });

// The bytes free for this process on the file system of `folder`.
uint64_t FreeBytesIn(const std::string& folder) {
  struct statvfs info {};
  if (statvfs(folder.c_str(), &info) != 0) return 0;
  return uint64_t{info.f_bavail} * info.f_frsize;
}

// Photographs scanned with their grain barely shrink under Flate, and the
// library would spend longer inflating them than drawing them: beyond the
// budget, such pictures are stored as they are while the temporary folder
// has room for them, pictures that shrink well are still compressed, and
// each is read back as it was drawn.
TEST_F(FrontEndTest, StoresPhotographsAsTheyAreWhileTheFolderHasRoom) {
  const int side = 3600;
  const uint64_t samples = uint64_t{3} * side * side;  // 38.9 MB: two exceed the budget
  ASSERT_GT(2 * samples, static_cast<uint64_t>(kUnencodedImageBudget));
  const char* scratch = std::getenv("TMPDIR");
  const uint64_t free = std::min(FreeBytesIn(dir.path()), FreeBytesIn(scratch ? scratch : "/tmp"));
  // The photographs are given a quarter of the free space.
  if (free / 4 < 2 * samples + (64 << 20)) GTEST_SKIP() << "too little free space: " << free;

  const unsigned colours[] = {0xC86432, 0x3264C8};
  std::vector<ZipEntry> parts;
  std::string body;
  for (int i = 0; i < 2; ++i) {
    parts.emplace_back("Resources/photo" + std::to_string(i) + ".png",
                       Grain(dir, side, colours[i]));
    body += PictureInRow(i, parts.back().first, side);
  }
  parts.emplace_back("Resources/gradient.png", Gradient(dir, side, side, 32));
  body += PictureInRow(2, parts.back().first, side);
  const std::string xps = Write("photographs.xps", MakeXps({XpsPage{1056, 816, body}}, parts));
  ASSERT_EQ(Convert(xps, pdf).result, 0) << FrontEndMessages();

  struct stat written {};
  ASSERT_EQ(stat(pdf.c_str(), &written), 0);
  EXPECT_LE(static_cast<uint64_t>(written.st_size), 2 * samples + samples / 10);
  EXPECT_TRUE(InspectPdf(pdf).valid);
  const std::vector<ImageObject> images = ImageObjects(pdf);
  ASSERT_EQ(images.size(), 3u);
  EXPECT_EQ(images[0].filter, "");  // within the budget
  EXPECT_EQ(images[1].filter, "");  // beyond it, but Flate would barely shrink it
  EXPECT_EQ(images[2].filter, "/FlateDecode");
  // At 72 dpi each picture is 72 pixels square from (36 + 72 i, 36): the
  // middle of a photograph holds its colour, the grain averaged out, and
  // that of the gradient half of red and green.
  const RenderedPage page = RenderPage(pdf, 1, dir.path());
  for (int i = 0; i < 2; ++i) {
    const unsigned colour = page.Pixel(36 + 72 * i + 36, 36 + 36);
    for (int shift : {16, 8, 0}) {
      EXPECT_NEAR(static_cast<int>(colour >> shift & 0xFF),
                  static_cast<int>(colours[i] >> shift & 0xFF), 6)
          << i << " " << shift;
    }
  }
  const unsigned gradient = page.Pixel(36 + 144 + 36, 36 + 36);
  EXPECT_NEAR(static_cast<int>(gradient >> 16), 128, 6);
  EXPECT_NEAR(static_cast<int>(gradient >> 8 & 0xFF), 128, 6);
  EXPECT_NEAR(static_cast<int>(gradient & 0xFF), 32, 2);
}

// Without "-w", the document information holds the two dates and nothing
// else, and no page object carries a rotation; so does a "-w" that names no key.
class NoOverrideTest : public FrontEndTest,
                       public testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(NoOverrideTest, PutsOnlyTheDates) {
  const std::string xps = Write("three.xps", ThreePageXps());
  ASSERT_EQ(Convert(xps, pdf, GetParam()).result, 0) << FrontEndMessages();
  const PdfFacts facts = InspectPdf(pdf);
  EXPECT_TRUE(facts.valid);
  ASSERT_EQ(facts.info.size(), 2u);
  ASSERT_EQ(facts.info.count("/CreationDate"), 1u);
  ASSERT_EQ(facts.info.count("/ModDate"), 1u);
  EXPECT_EQ(facts.info.at("/CreationDate"), facts.info.at("/ModDate"));
  EXPECT_EQ(ReadFile(pdf).find("/Rotate"), std::string::npos);
  for (const PageFacts& page : facts.pages) EXPECT_EQ(page.rotation, 0);
}

INSTANTIATE_TEST_SUITE_P(Vectors, NoOverrideTest,
                         testing::Values(std::vector<std::string>{},
                                         std::vector<std::string>{"-wColor=(red)",
                                                                  "-wtitle=(lower case)"},
                                         std::vector<std::string>{"-wTitle=", "-wRotate=0"}));

TEST_F(FrontEndTest, PutsEveryTextAsGivenWithoutPadding) {
  const std::string xps = Write("three.xps", ThreePageXps());
  ASSERT_EQ(Convert(xps, pdf,
                    {"-wTitle=(The title)", "-wAuthor=(An author)", "-wSubject=(a=b)",
                     "-wKeywords=(k1 k2)", "-wCreatorTool=(A creator)", "-wProducer=(A producer)"})
                .result,
            0)
      << FrontEndMessages();
  const PdfFacts facts = InspectPdf(pdf);
  EXPECT_TRUE(facts.valid);
  const std::map<std::string, std::string> expected = {
      {"/Title", "u:The title"}, {"/Author", "u:An author"},  {"/Subject", "u:a=b"},
      {"/Keywords", "u:k1 k2"},  {"/Creator", "u:A creator"}, {"/Producer", "u:A producer"}};
  for (const auto& [key, value] : expected) {
    ASSERT_EQ(facts.info.count(key), 1u) << key;
    EXPECT_EQ(facts.info.at(key), value) << key;
  }
  EXPECT_EQ(facts.info.size(), expected.size() + 2);  // and the two dates
  // Each value is in the file byte for byte, with no NUL bytes behind it.
  const std::string bytes = ReadFile(pdf);
  // In the order they are put, before the two dates.
  EXPECT_NE(bytes.find("/Title(The title)\n/Author(An author)\n/Subject(a=b)\n/Keywords(k1 k2)\n"
                       "/Creator(A creator)\n/Producer(A producer)\n/CreationDate(D:"),
            std::string::npos);
  EXPECT_EQ(bytes.find(std::string("(The title)\0", 12)), std::string::npos);
  EXPECT_EQ(Count(bytes, "/Producer"), 1u);
}

TEST_F(FrontEndTest, PutsValuesThatAreNotStringsByteForByte) {
  // The values are PDF syntax as given: a name stays a name, and a bare word
  // goes in as it is, even though readers then find a broken dictionary.
  const std::string xps = Write("three.xps", ThreePageXps());
  ASSERT_EQ(Convert(xps, pdf, {"-wSubject=/Plain"}).result, 0) << FrontEndMessages();
  EXPECT_NE(ReadFile(pdf).find("/Subject/Plain"), std::string::npos);
  EXPECT_EQ(InspectPdf(pdf).info["/Subject"], "/Plain");
  ASSERT_EQ(Convert(xps, pdf, {"-wAuthor=Bare word"}).result, 0) << FrontEndMessages();
  EXPECT_NE(ReadFile(pdf).find("/Author Bare word\n"), std::string::npos);
}

struct RotateRun {
  std::string option;
  bool written;  // whether the page objects carry it
};

void PrintTo(const RotateRun& r, std::ostream* out) { *out << r.option; }

class RotateTest : public FrontEndTest, public testing::WithParamInterface<RotateRun> {};

TEST_P(RotateTest, WritesPositiveRotationsOnEveryPage) {
  const std::string xps = Write("five.xps", FivePageXps());
  ASSERT_EQ(Convert(xps, pdf, {GetParam().option}).result, 0) << FrontEndMessages();
  const std::string bytes = ReadFile(pdf);
  const PdfFacts facts = InspectPdf(pdf);
  EXPECT_TRUE(facts.valid);
  ASSERT_EQ(facts.pageCount, 5);
  const std::string value = GetParam().option.substr(std::strlen("-wRotate="));
  if (GetParam().written) {
    // On every page object, directly followed by the parent reference.
    EXPECT_EQ(Count(bytes, "/Rotate " + value + "/Parent "), 5u);
    EXPECT_EQ(Count(bytes, "/Rotate"), 5u);
  } else {
    EXPECT_EQ(bytes.find("/Rotate"), std::string::npos);
  }
  if (value == "90" || value == "270") {
    for (const PageFacts& page : facts.pages) EXPECT_EQ(page.rotation, std::stoi(value));
  }
}

INSTANTIATE_TEST_SUITE_P(Values, RotateTest,
                         testing::Values(RotateRun{"-wRotate=90", true},
                                         RotateRun{"-wRotate=270", true},
                                         RotateRun{"-wRotate=45", true},
                                         RotateRun{"-wRotate=0", false},
                                         RotateRun{"-wRotate=-90", false}));

TEST_F(FrontEndTest, RotationRenders) {
  const std::string xps = Write("three.xps", ThreePageXps());
  ASSERT_EQ(Convert(xps, pdf, {"-wRotate=90"}).result, 0);
  // Page 1 turned a quarter clockwise: 792 x 612 points.
  const RenderedPage page = RenderPage(pdf, 1, dir.path());
  EXPECT_EQ(page.width, 792);
  EXPECT_EQ(page.height, 612);
}

TEST_F(FrontEndTest, OptionsAfterTheInputSetTheRotationButNotTheTexts) {
  // The writer reads the texts when its output opens (before the first file)
  // and the rotation when it closes (after the last).
  const std::string xps = Write("three.xps", ThreePageXps());
  ASSERT_EQ(Convert(xps, pdf, {}, {"-wRotate=90", "-wTitle=(Late)"}).result, 0)
      << FrontEndMessages();
  const PdfFacts facts = InspectPdf(pdf);
  EXPECT_EQ(facts.info.count("/Title"), 0u);
  for (const PageFacts& page : facts.pages) EXPECT_EQ(page.rotation, 90);
  // The values stay in place after the run.
  EXPECT_STREQ(gDocumentInfoOverrides.Title, "(Late)");
  EXPECT_EQ(gDocumentInfoOverrides.Rotate, 90);
}

TEST_F(FrontEndTest, ClearsTheOverridesAtEveryRun) {
  const std::string xps = Write("three.xps", ThreePageXps());
  ASSERT_EQ(Convert(xps, pdf,
                    {"-wTitle=(t)", "-wAuthor=(a)", "-wSubject=(s)", "-wKeywords=(k)",
                     "-wCreator=(c)", "-wProducer=(p)", "-wRotate=90"})
                .result,
            0);
  const std::string second = dir / "second.pdf";
  ASSERT_EQ(Convert(xps, second).result, 0);
  static const DocumentInfoOverrides zero{};
  EXPECT_EQ(std::memcmp(&gDocumentInfoOverrides, &zero, sizeof zero), 0);
  const PdfFacts facts = InspectPdf(second);
  EXPECT_EQ(facts.info.size(), 2u);
  EXPECT_EQ(ReadFile(second).find("/Rotate"), std::string::npos);
}

TEST_F(FrontEndTest, ConvertsDocumentsInARowTheSameWay) {
  // With a fixed clock the output depends on the input alone: a run in
  // between leaves nothing behind.
  setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
  const std::string three = Write("three.xps", ThreePageXps());
  const std::string five = Write("five.xps", FivePageXps());
  // The same output name each time: it goes into the file's ID.
  ASSERT_EQ(Convert(three, pdf).result, 0);
  const std::string first = ReadFile(pdf);
  ASSERT_EQ(Convert(five, pdf, {"-wTitle=(other)", "-wRotate=90"}).result, 0);
  EXPECT_EQ(InspectPdf(pdf).pageCount, 5);
  ASSERT_EQ(Convert(three, pdf).result, 0);
  unsetenv("SOURCE_DATE_EPOCH");
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, ReadFile(pdf));
  EXPECT_EQ(InspectPdf(pdf).info.at("/CreationDate"), "u:D:20231114221320Z00'00'");
}

TEST_F(FrontEndTest, CountsFilesAndPages) {
  const std::string xps = Write("three.xps", ThreePageXps());
  const RunOutcome run = Convert(xps, pdf);
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.fileNumber, 2);
  EXPECT_EQ(run.filePages, 0);
}

TEST_F(FrontEndTest, RunsTheSameWithoutProgressCounters) {
  const std::string xps = Write("three.xps", ThreePageXps());
  std::vector<std::string> storage{
      "xps", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-sOutputFile=" + pdf, xps};
  std::vector<char*> argv;
  for (std::string& s : storage) argv.push_back(s.data());
  int pages = -7;
  int number = -7;
  EXPECT_EQ(RunFrontEnd(static_cast<int>(argv.size()), argv.data(), nullptr, nullptr), 0);
  EXPECT_EQ(RunFrontEnd(static_cast<int>(argv.size()), argv.data(), &pages, nullptr), 0);
  EXPECT_EQ(pages, 0);
  EXPECT_EQ(RunFrontEnd(static_cast<int>(argv.size()), argv.data(), nullptr, &number), 0);
  EXPECT_EQ(number, 2);
  EXPECT_EQ(InspectPdf(pdf).pageCount, 3);
}

TEST_F(FrontEndTest, ShowsNoMessageOfGhostPdl) {
  const std::string text = Write("text.xps", "not a package");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(Convert(text, pdf).result, -1);
  EXPECT_EQ(Convert(text, pdf, {"-Y"}).result, -1);
  EXPECT_EQ(Convert(text, dir / "no-such-folder/out.pdf").result, -1);
  const std::string shown =
      testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_EQ(shown, "");
  // They were written all the same, to the captured error output.
  EXPECT_NE(FrontEndMessages().find("Could not open the file"), std::string::npos)
      << FrontEndMessages();
}

TEST_F(FrontEndTest, FailsOnAMissingInput) {
  const std::string missing = dir / "missing.xps";
  const RunOutcome run = Convert(missing, pdf);
  EXPECT_EQ(run.result, -1);
  EXPECT_EQ(run.fileNumber, 1);
  EXPECT_NE(FrontEndMessages().find("Unable to open " + missing + " for reading.\n"),
            std::string::npos)
      << FrontEndMessages();
}

TEST_F(FrontEndTest, FailsOnAFolderGivenAsInput) { EXPECT_EQ(Convert(dir.path(), pdf).result, -1); }

TEST_F(FrontEndTest, FailsOnAMissingSecondInputAfterConvertingTheFirst) {
  const std::string xps = Write("three.xps", ThreePageXps());
  const std::string missing = dir / "missing.xps";
  const RunOutcome run = Convert(xps, pdf, {}, {missing});
  EXPECT_EQ(run.result, -1);
  EXPECT_EQ(run.fileNumber, 2);
  EXPECT_NE(FrontEndMessages().find("Unable to open " + missing + " for reading.\n"),
            std::string::npos);
  EXPECT_EQ(InspectPdf(pdf).pageCount, 3);
}

TEST_F(FrontEndTest, FailsWhenTheOutputCannotBeCreated) {
  const std::string xps = Write("three.xps", ThreePageXps());
  EXPECT_EQ(Convert(xps, dir / "no-such-folder/out.pdf").result, -1);
  EXPECT_FALSE(FileExists(dir / "no-such-folder/out.pdf"));
}

TEST_F(FrontEndTest, FailsOnAnOptionGhostPdlRefuses) {
  const std::string xps = Write("three.xps", ThreePageXps());
  EXPECT_EQ(Convert(xps, pdf, {"-Y"}).result, -1);
}

// Input that GhostXPS cannot read: GhostPDL itself only warns, ends the file
// and finishes a PDF (a blank page, or the pages before the error), but the
// run reports the error, so that no caller takes that PDF for the document.
struct BadInput {
  const char* name;
  std::string bytes;
};

void PrintTo(const BadInput& input, std::ostream* out) { *out << input.name; }

class BadInputTest : public FrontEndTest, public testing::WithParamInterface<BadInput> {};

TEST_P(BadInputTest, FailsThoughGhostPdlFinishesAPdf) {
  const std::string input = Write("input.xps", GetParam().bytes);
  const RunOutcome run = Convert(input, pdf);
  EXPECT_EQ(run.result, -1) << FrontEndMessages();
  EXPECT_EQ(run.fileNumber, 1);
  EXPECT_NE(FrontEndMessages().find("Warning interpreter exited with error code"),
            std::string::npos)
      << FrontEndMessages();
  // The run went through to the end all the same.
  EXPECT_GE(InspectPdf(pdf).pageCount, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, BadInputTest,
    testing::Values(BadInput{"Empty", ""}, BadInput{"Text", "This is not an XPS document.\n"},
                    BadInput{"Truncated", ThreePageXps().substr(0, ThreePageXps().size() / 2)},
                    BadInput{"ZipWithoutXps", testsupport::MakeZip({{"readme.txt", "hello"}})}),
    [](const testing::TestParamInfo<BadInput>& param) { return std::string(param.param.name); });

TEST_F(FrontEndTest, FailsOnAMalformedPageAfterWritingThePagesBeforeIt) {
  const std::string xps =
      Write("broken.xps", MakeXps({XpsPage{816, 1056, XpsRectangle(10, 10, 50, 50, "#FF000000")},
                                   XpsPage{816, 1056, "<Path Data=\"M 0,0 L 10,10\"><Broken"},
                                   XpsPage{816, 1056, XpsRectangle(10, 10, 50, 50, "#FF000000")}}));
  EXPECT_EQ(Convert(xps, pdf).result, -1) << FrontEndMessages();
  EXPECT_EQ(InspectPdf(pdf).pageCount, 1);
}

TEST_F(FrontEndTest, FailsWhenThePdfCannotBeWrittenWhilePagesAreOutput) {
  const std::string xps = Write("three.xps", ThreePageXps());
  EXPECT_EQ(Convert(xps, "/dev/full").result, -1) << FrontEndMessages();
}

// The PDF writer writes the end of its file when the device is closed, after
// every page: a disk that fills up just then is reported by that close alone.
TEST_F(FrontEndTest, FailsWhenThePdfCannotBeFinishedAtTheClose) {
  const std::string xps = Write("three.xps", ThreePageXps());
  ASSERT_EQ(Convert(xps, pdf).result, 0) << FrontEndMessages();
  const long complete = static_cast<long>(ReadFile(pdf).size());
  ASSERT_GT(complete, 100);
  // In a child whose files cannot grow beyond all but the last bytes of the
  // PDF, as on a disk that is full at that moment.
  const std::string cut = dir / "cut.pdf";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{static_cast<rlim_t>(complete - 20), static_cast<rlim_t>(complete - 20)};
    setrlimit(RLIMIT_FSIZE, &limit);
    const RunOutcome run = Convert(xps, cut);
    const bool warned = FrontEndMessages().find("interpreter exited") != std::string::npos;
    _exit(run.result == -1 ? (warned ? 2 : 0) : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // 0: failed, and the pages themselves went out without a warning.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_LT(static_cast<long>(ReadFile(cut).size()), complete);
}

TEST_F(FrontEndTest, RefusesANamedPipeWithoutWaitingForAWriter) {
  const std::string fifo = dir / "pipe.xps";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const RunOutcome run = Convert(fifo, pdf);
  EXPECT_EQ(run.result, -1);
  EXPECT_NE(FrontEndMessages().find("Unable to open " + fifo + " for reading.\n"),
            std::string::npos)
      << FrontEndMessages();
}

}  // namespace

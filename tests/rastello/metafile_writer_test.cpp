// EMF and WMF pages written by the image writer: the frame, the rotation,
// the bitmap header's resolution, the options that must not matter, the
// spilled page, and the pictures as independent readers draw them.
#include <gtest/gtest.h>

#include <cstring>

#include "rastello/image/image_writer.h"
#include "rastello/image/metafile_recorder.h"
#include "tests/rastello/metafile_test_support.h"
#include "tests/support/test_files.h"

namespace {

using namespace rastello;
using namespace metafiletest;

// A BmpImage of three areas as the renderer hands it over.
std::vector<uint8_t> MakeBmpImage(int width, int height) {
  // Each pixel is painted by ThreeAreas over the full page size, so the green strip and the blue
  // and red halves scale with width and height.
  return rastellotest::MakeBmpImage(width, height,
                                    [&](int x, int y) { return ThreeAreas(x, y, width, height); });
}

// Settings WritePage hands to ImageWriter. The defaults (120 by 120 resolution, 24 bits, no grey,
// quality 75, no target size, no rotation) make the plain page that
// RasterOptionsLeaveThePageUnchanged compares every other combination against.
struct Options {
  int rotation = 0;
  int resolutionX = 120;
  int resolutionY = 120;
  int bits = 24;
  int grey = 0;
  int quality = 75;
  int targetWidth = 0;
  int targetHeight = 0;
};

// Writes one page the way the page conversion drives a writer.
void WritePage(std::vector<uint8_t>& bmp, int width, int height, int type, const std::string& path,
               const Options& options = {}, const std::string& writePath = "") {
  ImageWriter writer;
  // Bits, grey and type come from the options and the caller; the two resolutions passed last are
  // the ones DrawsThePageAtItsTurnedSize checks in the bitmap header.
  writer.Configure({width, height, options.bits, options.grey, type, path.c_str(),
                    rastello::BmpImage::InOneBlock(bmp.data(), static_cast<int>(bmp.size())), 0,
                    options.resolutionX, options.resolutionY});
  writer.SetCompression(0);
  writer.SetQuality(options.quality);
  writer.SetRotation(options.rotation);
  // The target size is set only when both sides are positive, so the default Options leave it
  // unset.
  if (options.targetWidth > 0 && options.targetHeight > 0) {
    writer.SetTargetSize(options.targetWidth, options.targetHeight);
  }
  // The second path goes to Write only when writePath is non-empty; WritesToTheConfiguredPathOnly
  // checks that the file still lands at the configured path.
  writer.Write(writePath.empty() ? path.c_str() : writePath.c_str());
}

// What a metafile page holds, read from the records.
struct PageRecords {
  // Every field but complete and types stays -1 when the record that fills it is absent, so a
  // missing record fails the equality checks instead of matching zero.
  bool complete = false;
  std::vector<uint32_t> types;
  int rectRight = -1, rectBottom = -1;
  int destWidth = -1, destHeight = -1, srcWidth = -1, srcHeight = -1;
  int32_t pelsX = -1, pelsY = -1;
  int frameRight = -1, frameBottom = -1;
};

// Reads the frame's right and bottom from the EMF header at offsets 32 and 36, then the fields of
// the type 43 and type 81 records; a later record of the same type overwrites an earlier one.
PageRecords ReadEmf(const std::string& emf) {
  PageRecords page;
  const std::vector<Record> records = EmfRecords(emf, &page.complete);
  page.types = Types(records);
  page.frameRight = I32(emf, 32);
  page.frameBottom = I32(emf, 36);
  for (const Record& r : records) {
    if (r.type == 43) {
      page.rectRight = I32(emf, r.offset + 16);
      page.rectBottom = I32(emf, r.offset + 20);
    } else if (r.type == 81) {
      page.srcWidth = I32(emf, r.offset + 40);
      page.srcHeight = I32(emf, r.offset + 44);
      page.destWidth = I32(emf, r.offset + 72);
      page.destHeight = I32(emf, r.offset + 76);
      // The bitmap info's position is the 32-bit value at offset 48, counted from the record's
      // start; its pels-per-metre pair sits 24 and 28 bytes into that info.
      const size_t info = r.offset + U32(emf, r.offset + 48);
      page.pelsX = I32(emf, info + 24);
      page.pelsY = I32(emf, info + 28);
    }
  }
  return page;
}

// Fills the same fields from WMF records, reading their 16-bit parameters as signed; the frame
// fields stay -1.
PageRecords ReadWmf(const std::string& wmf) {
  PageRecords page;
  const std::vector<Record> records = WmfRecords(wmf, &page.complete);
  page.types = Types(records);
  for (const Record& r : records) {
    if (r.type == 0x41B) {
      // Bottom comes before right in this record, so these offsets run opposite to the EMF
      // reader's.
      page.rectBottom = I16(wmf, r.offset + 6);
      page.rectRight = I16(wmf, r.offset + 8);
    } else if (r.type == 0xF43) {
      page.srcHeight = I16(wmf, r.offset + 12);
      page.srcWidth = I16(wmf, r.offset + 14);
      page.destHeight = I16(wmf, r.offset + 20);
      page.destWidth = I16(wmf, r.offset + 22);
      // The bitmap info starts 28 bytes into the record, and its pels-per-metre values are 32-bit
      // even in a WMF.
      page.pelsX = I32(wmf, r.offset + 28 + 24);
      page.pelsY = I32(wmf, r.offset + 28 + 28);
    }
  }
  return page;
}

// The expected frame is the page's pixel size turned into hundredths of a millimetre through the
// screen's millimetres per pixel, cut toward zero. Example: 1000 px on 320 mm over 1280 px gives
// 1000 x 320 x 100 / 1280 = 25000; turned by 90, the 1000 px side becomes the height, giving 1000
// x 240 x 100 / 1024 = 23437.5, cut to 23437.
TEST(MetafileWriter, EmfFrameFollowsTheScreenAndTheTurnedSize) {
  struct Case {
    const char* name;
    ScreenMetrics screen;
    int width, height, rotation;
    int frameRight, frameBottom;
  };
  const std::vector<Case> cases = {
      {"example screen", {320, 240, 1280, 1024}, 1000, 800, 0, 25000, 18750},
      {"example screen, turned", {320, 240, 1280, 1024}, 1000, 800, 90, 20000, 23437},
      {"reference screen", kReferenceScreen, 1000, 800, 0, 26458, 21166},
      {"reference screen, one pixel", kReferenceScreen, 1, 1, 0, 26, 26},
      // 3 x 100 / 7 = 42.86: cut toward zero.
      {"uneven pitch", {3, 3, 7, 7}, 1, 1, 0, 42, 42},
  };
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedScreenMetrics screen(c.screen);
    std::vector<uint8_t> bmp = MakeBmpImage(c.width, c.height);
    Options options;
    options.rotation = c.rotation;
    WritePage(bmp, c.width, c.height, OutputEmf, dir / "page.emf", options);
    const std::string emf = testsupport::ReadFile(dir / "page.emf");
    const PageRecords page = ReadEmf(emf);
    ASSERT_TRUE(page.complete);
    // The frame's left and top must be zero, and the header fields at 72 to 84 must echo the
    // screen metrics the case set.
    EXPECT_EQ(I32(emf, 24), 0);
    EXPECT_EQ(I32(emf, 28), 0);
    EXPECT_EQ(page.frameRight, c.frameRight);
    EXPECT_EQ(page.frameBottom, c.frameBottom);
    EXPECT_EQ(I32(emf, 72), c.screen.widthPixels);
    EXPECT_EQ(I32(emf, 76), c.screen.heightPixels);
    EXPECT_EQ(I32(emf, 80), c.screen.widthMm);
    EXPECT_EQ(I32(emf, 84), c.screen.heightMm);
    // The description count at 60 must be 5, and the 10 bytes at the offset stored at 64 must
    // match the fixed bytes given.
    EXPECT_EQ(U32(emf, 60), 5u);
    EXPECT_EQ(emf.substr(U32(emf, 64), 10), std::string("w\0w\0w\0\0\0\0\0", 10));
  }
}

// The rectangle, the stretch and the bitmap header, turned or not.
TEST(MetafileWriter, DrawsThePageAtItsTurnedSize) {
  struct Case {
    const char* name;
    int type;
    int rotation;
    int resolutionX, resolutionY;
    int width, height;     // as drawn
    int32_t pelsX, pelsY;  // in the bitmap header handed over
  };
  // pelsX and pelsY are resolutions per inch turned into pixels per metre and rounded: 120 gives
  // 120 / 0.0254 = 4724.4, so 4724, and 150 gives 5905.5, so 5906. A turned EMF carries 3780, the
  // value for 96 per inch, whatever resolutions were given, even at 180. A turned WMF keeps the
  // writer's; 50 and 1200 come out as 2835 and 23622, the values for 72 and 600 per inch.
  const std::vector<Case> cases = {
      {"emf", OutputEmf, 0, 120, 120, 100, 80, 4724, 4724},
      {"emf, own resolutions", OutputEmf, 0, 150, 300, 100, 80, 5906, 11811},
      {"emf turned: default resolution", OutputEmf, 90, 150, 300, 80, 100, 3780, 3780},
      {"emf turned back", OutputEmf, 180, 150, 300, 100, 80, 3780, 3780},
      {"wmf", OutputWmf, 0, 120, 120, 100, 80, 4724, 4724},
      {"wmf turned: writer's resolution", OutputWmf, 90, 150, 300, 80, 100, 5906, 11811},
      {"wmf turned, clamped resolution", OutputWmf, 270, 50, 1200, 80, 100, 2835, 23622},
  };
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The bitmap is always 100 by 80; a rotation of 90 or 270 swaps the drawn size to 80 by 100,
    // while 180 leaves it.
    std::vector<uint8_t> bmp = MakeBmpImage(100, 80);
    Options options;
    options.rotation = c.rotation;
    options.resolutionX = c.resolutionX;
    options.resolutionY = c.resolutionY;
    const std::string path = dir / (c.type == OutputEmf ? "page.emf" : "page.wmf");
    WritePage(bmp, 100, 80, c.type, path, options);
    const std::string data = testsupport::ReadFile(path);
    // The rectangle and the stretch's source and destination must all equal the drawn size, so the
    // bitmap is placed without scaling.
    const PageRecords page = c.type == OutputEmf ? ReadEmf(data) : ReadWmf(data);
    ASSERT_TRUE(page.complete);
    EXPECT_EQ(page.rectRight, c.width);
    EXPECT_EQ(page.rectBottom, c.height);
    EXPECT_EQ(page.destWidth, c.width);
    EXPECT_EQ(page.destHeight, c.height);
    EXPECT_EQ(page.srcWidth, c.width);
    EXPECT_EQ(page.srcHeight, c.height);
    EXPECT_EQ(page.pelsX, c.pelsX);
    EXPECT_EQ(page.pelsY, c.pelsY);
  }
}

// Depth, grey, target size and quality play no part in a metafile page.
TEST(MetafileWriter, RasterOptionsLeaveThePageUnchanged) {
  struct Case {
    const char* name;
    Options options;
  };
  // Builds an Options from the defaults with one change, so each case differs from the plain page
  // only in the named settings.
  auto with = [](auto change) {
    Options o;
    change(o);
    return o;
  };
  const std::vector<Case> cases = {
      {"grey", with([](Options& o) { o.grey = 1; })},
      {"1 bit", with([](Options& o) { o.bits = 1; })},
      {"4 bits, grey", with([](Options& o) {
         o.bits = 4;
         o.grey = 1;
       })},
      {"8 bits", with([](Options& o) { o.bits = 8; })},
      {"target size", with([](Options& o) {
         o.targetWidth = 30;
         o.targetHeight = 20;
       })},
      {"quality", with([](Options& o) { o.quality = 5; })},
  };
  testsupport::TempDir dir;
  // For each type the plain page is written first with default options; then every case rewrites
  // the same path and must give identical bytes.
  for (int type : {OutputEmf, OutputWmf}) {
    const std::string path = dir / (type == OutputEmf ? "page.emf" : "page.wmf");
    std::vector<uint8_t> plainBmp = MakeBmpImage(60, 40);
    WritePage(plainBmp, 60, 40, type, path);
    const std::string plain = testsupport::ReadFile(path);
    ASSERT_FALSE(plain.empty());
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (type == OutputEmf ? " emf" : " wmf"));
      std::vector<uint8_t> bmp = MakeBmpImage(60, 40);
      WritePage(bmp, 60, 40, type, path, c.options);
      EXPECT_EQ(testsupport::ReadFile(path), plain);
    }
  }
}

// A page beyond the image object's limit is spilled and refused when loaded
// back: the metafile holds the white rectangle of the page's (unturned) size
// alone. The fixture is a BmpImage whose header declares such a page.
TEST(MetafileWriter, SpilledPageGivesTheWhiteRectangleAlone) {
  const int width = 9460;
  const int height = 9459;  // 9460 x 9459 x 3 > 268435456
  std::vector<uint8_t> bmp = MakeBmpImage(1, 1);
  // Bytes 18 and 22 hold the width and height the BmpImage header declares; only they are
  // overwritten, so the pixel data stays that of a single pixel.
  std::memcpy(&bmp[18], &width, 4);
  std::memcpy(&bmp[22], &height, 4);
  testsupport::TempDir dir;
  for (int type : {OutputEmf, OutputWmf}) {
    // Rotation does not swap the rectangle here: both rotations expect the unturned width and
    // height and, for EMF, the same frame.
    for (int rotation : {0, 90}) {
      SCOPED_TRACE(std::to_string(type) + " turned " + std::to_string(rotation));
      const std::string path = dir / (type == OutputEmf ? "page.emf" : "page.wmf");
      Options options;
      options.rotation = rotation;
      WritePage(bmp, width, height, type, path, options);
      const std::string data = testsupport::ReadFile(path);
      const PageRecords page = type == OutputEmf ? ReadEmf(data) : ReadWmf(data);
      ASSERT_TRUE(page.complete);
      EXPECT_EQ(page.rectRight, width);
      EXPECT_EQ(page.rectBottom, height);
      // Neither expected list holds 81 or 0xF43, the record types ReadEmf and ReadWmf take the
      // bitmap fields from.
      if (type == OutputEmf) {
        EXPECT_EQ(page.types, (std::vector<uint32_t>{1, 38, 39, 37, 37, 43, 37, 37, 40, 40, 14}));
        EXPECT_EQ(page.frameRight, 250295);  // 508 x 9460 x 100 / 1920 = 250295.83, cut
      } else {
        EXPECT_EQ(page.types, (std::vector<uint32_t>{0x2FA, 0x2FC, 0x12D, 0x12D, 0x41B, 0x2FA,
                                                     0x12D, 0x2FC, 0x12D, 0x1F0, 0x1F0, 0x000}));
      }
    }
  }
}

// Write's own path argument is not used; the page goes to the path passed to Configure.
TEST(MetafileWriter, WritesToTheConfiguredPathOnly) {
  testsupport::TempDir dir;
  for (int type : {OutputEmf, OutputWmf}) {
    SCOPED_TRACE(type);
    std::vector<uint8_t> bmp = MakeBmpImage(8, 8);
    const std::string configured = dir / ("configured" + std::to_string(type));
    const std::string given = dir / ("given" + std::to_string(type));
    WritePage(bmp, 8, 8, type, configured, {}, given);
    EXPECT_TRUE(testsupport::FileExists(configured));
    EXPECT_FALSE(testsupport::FileExists(given));

    // A folder that does not exist: nothing is written, nothing breaks.
    const std::string missing = dir / "missing/page";
    WritePage(bmp, 8, 8, type, missing);
    EXPECT_FALSE(testsupport::FileExists(missing));
  }
}

// The pictures as independent readers draw them: wmf2gd for the WMF and
// emf2svg-conv for the EMF, plain and turned clockwise by 90 degrees.
TEST(MetafileWriter, IndependentReadersShowThePage) {
  // At 64 by 48 the region borders fall on whole pixels (x = 16, y = 24), and the probes at
  // eighths of the drawn size lie at least 5 pixels from any border, turned or not, so slight
  // smoothing by a renderer cannot change the expected colour.
  const int width = 64;
  const int height = 48;
  struct Case {
    int rotation;
    int drawnWidth, drawnHeight;
  };
  for (const Case c : {Case{0, 64, 48}, Case{90, 48, 64}}) {
    SCOPED_TRACE(c.rotation);
    // The colour at (x, y) of the drawn picture, y from the top.
    auto expected = [&](int x, int y) {
      // Turned example: drawn (6, 8) maps to page (8, 41), left of x = 16, so green; drawn (42,
      // 56) maps to page (56, 5), above the middle, so blue.
      if (c.rotation == 0) return ThreeAreas(x, y, width, height);
      // Clockwise: the page's left edge becomes the top, its top the right.
      return ThreeAreas(y, height - 1 - x, width, height);
    };
    const std::vector<std::pair<int, int>> probes = {{c.drawnWidth / 8, c.drawnHeight / 8},
                                                     {c.drawnWidth * 7 / 8, c.drawnHeight / 8},
                                                     {c.drawnWidth / 8, c.drawnHeight * 7 / 8},
                                                     {c.drawnWidth * 7 / 8, c.drawnHeight * 7 / 8},
                                                     {c.drawnWidth * 3 / 8, c.drawnHeight * 5 / 8},
                                                     {c.drawnWidth * 5 / 8, c.drawnHeight * 3 / 8}};
    testsupport::TempDir dir;
    Options options;
    options.rotation = c.rotation;

    std::vector<uint8_t> wmfBmp = MakeBmpImage(width, height);
    WritePage(wmfBmp, width, height, OutputWmf, dir / "page.wmf", options);
    // A zero width means wmf2gd failed or its PNG could not be decoded; the assertion stops the
    // case before At reads past an empty buffer.
    const Picture wmf = RenderWmf(dir / "page.wmf", dir / "page.png");
    ASSERT_GT(wmf.width, 0);
    EXPECT_NEAR(wmf.width, c.drawnWidth, 1);
    EXPECT_NEAR(wmf.height, c.drawnHeight, 1);
    // Compared with a tolerance of 8 per channel, since this renderer may smooth the picture.
    for (auto [x, y] : probes)
      EXPECT_TRUE(NearColour(wmf.At(x, y), expected(x, y))) << x << "," << y;

    std::vector<uint8_t> emfBmp = MakeBmpImage(width, height);
    WritePage(emfBmp, width, height, OutputEmf, dir / "page.emf", options);
    const std::string svg = RenderEmf(dir / "page.emf", dir / "page.svg");
    ASSERT_FALSE(svg.empty());
    // std::stod throws on an empty string, so a missing attribute fails the test through the
    // exception.
    EXPECT_NEAR(std::stod(SvgAttribute(svg, "svg", "width")), c.drawnWidth, 1);
    EXPECT_NEAR(std::stod(SvgAttribute(svg, "svg", "height")), c.drawnHeight, 1);
    // SvgAttribute reads only the first rect, which must be white and cover the whole drawn size.
    EXPECT_EQ(SvgAttribute(svg, "rect", "fill"), "#FFFFFF");
    EXPECT_EQ(std::stod(SvgAttribute(svg, "rect", "width")), c.drawnWidth);
    EXPECT_EQ(std::stod(SvgAttribute(svg, "rect", "height")), c.drawnHeight);
    EXPECT_EQ(std::stod(SvgAttribute(svg, "image", "width")), c.drawnWidth);
    EXPECT_EQ(std::stod(SvgAttribute(svg, "image", "height")), c.drawnHeight);
    // There must be exactly one image element, so the page bitmap is embedded once and
    // EmbeddedPicture reads that one.
    EXPECT_EQ(CountOf(svg, "<image "), 1);
    const Picture embedded = EmbeddedPicture(svg);
    ASSERT_EQ(embedded.width, c.drawnWidth);
    ASSERT_EQ(embedded.height, c.drawnHeight);
    // Compared exactly, unlike the WMF drawing, because the embedded PNG is decoded directly
    // instead of drawn by a renderer.
    for (auto [x, y] : probes) EXPECT_EQ(embedded.At(x, y), expected(x, y)) << x << "," << y;
  }
}

}  // namespace

/*
 * Tests ImageWriter, which takes a rendered page as a 24-bit BMP image, with its header and rows
 * possibly in separate buffers, and writes it as BMP, PNG, GIF, PCX, JPEG, TIFF, EMF or WMF.
 * MakePage builds a striped page with guard bytes after each buffer, and WritePage configures a
 * writer and writes one file. The tests then read that file with the readers in image_readers.h or
 * the netpbm converters, checking depth, palette, resolution and pixels. Further groups check how
 * Configure clamps DPI and quality, that split and one-block pages give identical files, how
 * rotation and target size reshape the output, that failures leave no file, and how very large
 * pages are spilled to a temporary file.
 */
#include "rastello/image/image_writer.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/tick_count.h"
#include "tests/rastello/dib_builder.h"
#include "tests/rastello/image_readers.h"
#include "tests/rastello/spill_files.h"
#include "tests/rastello/tiff_readers.h"
#include "tests/support/test_files.h"

namespace {

using rastello::ImageWriter;
using rastellotest::Picture;

struct Rgb {
  uint8_t r, g, b;
  // The defaulted comparison lets EXPECT_EQ compare colours directly.
  bool operator==(const Rgb&) const = default;
};

// A page as the renderer hands it over: a 54-byte BMP header, and apart
// from it the bottom-up 24-bit rows padded to 4 bytes, where the raster
// engine drew them.
struct Page {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> header;
  std::vector<uint8_t> rows;
  // Counts the header plus the real rows, leaving out the guard bytes MakePage appends.
  int byteSize = 0;
  // Points at the header so tests can patch header fields in place.
  uint8_t* start() { return header.data(); }
  // Describes the page in its two separate buffers.
  rastello::BmpImage image() { return {header.data(), rows.data(), byteSize}; }
  // The same page in one block, the rows right behind the header.
  std::vector<uint8_t> OneBlock() const {
    // Rebuilds the contiguous layout: the 54 header bytes, then byteSize - 54 row bytes, leaving
    // the guard bytes out.
    std::vector<uint8_t> block(static_cast<size_t>(byteSize));
    std::memcpy(block.data(), header.data(), 54);
    std::memcpy(block.data() + 54, rows.data(), block.size() - 54);
    return block;
  }
};

Page MakePage(int width, int height, const std::function<Rgb(int x, int yTop)>& color) {
  Page page;
  page.width = width;
  page.height = height;
  // MakeBmpImage returns one contiguous BMP, which is split at byte 54 into header and rows.
  const std::vector<uint8_t> bmp = rastellotest::MakeBmpImage(width, height, color);
  page.header.assign(bmp.begin(), bmp.begin() + 54);
  page.rows.assign(bmp.begin() + 54, bmp.end());
  page.byteSize = static_cast<int>(bmp.size());
  // Bytes past the page that no reader may take for part of it.
  page.header.resize(page.header.size() + 1024, 0xEE);
  page.rows.resize(page.rows.size() + 1024, 0xEE);
  return page;
}

// Five colours in vertical stripes of 20 pixels, and a 3-pixel mark in the
// top left corner.
const Rgb kStripes[5] = {{255, 255, 255}, {0, 0, 0}, {220, 30, 40}, {0, 128, 255}, {128, 128, 128}};
const Rgb kMark{10, 200, 10};
Rgb StripeColor(int x, int yTop) {
  // The mark makes orientation visible: after a turn it lands in a different corner.
  if (yTop == 0 && x < 3) return kMark;
  // x / 20 picks the stripe. For example, x = 45 is stripe 2, red {220, 30, 40}, and % 5 repeats
  // the set on wider pages.
  return kStripes[(x / 20) % 5];
}

Rgb PixelOf(const Picture& picture, int x, int yTop) {
  const uint8_t* p = picture.At(x, yTop);
  return Rgb{p[0], p[1], p[2]};
}

// How a written page is compared with the stripes it was made from.
enum class StripeCheck {
  Exact,                  // every pixel keeps its colour
  BlackOrWhite,           // every pixel became black or white
  NearerOfBlackAndWhite,  // every pixel became the nearer of black and white
};

::testing::AssertionResult MatchesStripes(const Picture& picture, StripeCheck check) {
  // Covers the 100x50 area of the fixture page.
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 100; ++x) {
      const Rgb want = StripeColor(x, y);
      const Rgb got = PixelOf(picture, x, y);
      bool ok = false;
      if (check == StripeCheck::Exact) {
        ok = got == want;
      } else if (check == StripeCheck::BlackOrWhite) {
        ok = got == (Rgb{0, 0, 0}) || got == (Rgb{255, 255, 255});
      } else {
        // sum is the squared distance to black and toWhite the squared distance to white. Grey
        // {128,128,128} is 49152 from black and 48387 from white, so it must come out white. Red
        // {220,30,40} is 50900 against 98075, so it must come out black.
        const int sum = want.r * want.r + want.g * want.g + want.b * want.b;
        const int toWhite = (255 - want.r) * (255 - want.r) + (255 - want.g) * (255 - want.g) +
                            (255 - want.b) * (255 - want.b);
        const uint8_t level = toWhite < sum ? 255 : 0;
        ok = got == (Rgb{level, level, level});
      }
      if (!ok) return ::testing::AssertionFailure() << "pixel differs at " << x << "," << y;
    }
  }
  return ::testing::AssertionSuccess();
}

struct Options {
  // Tests build Options with positional braces, so the order type, bits, grey, dpi, quality
  // matters.
  int type = OutputBmp;
  int bits = 24;
  int grey = 0;
  int dpi = 120;
  int quality = 75;
  int rotation = 0;
  int targetWidth = 0;
  int targetHeight = 0;
};

void WritePage(Page& page, const Options& options, const std::string& path) {
  ImageWriter writer;
  // Passes width, height, bits, grey, type, path, page image, 0, and the same DPI for both
  // directions.
  writer.Configure({page.width, page.height, options.bits, options.grey, options.type, path.c_str(),
                    page.image(), 0, options.dpi, options.dpi});
  writer.SetCompression(0);
  writer.SetQuality(options.quality);
  writer.SetRotation(options.rotation);
  if (options.targetWidth > 0 && options.targetHeight > 0)
    writer.SetTargetSize(options.targetWidth, options.targetHeight);
  // The result is not checked here; callers judge by the file written.
  writer.Write(path.c_str());
}

// The depth of a written file as independent readers see it: bits per pixel
// of the palette image, or 24 for true colour (8 for a grey JPEG).
int WrittenDepth(int type, const std::string& path) {
  const std::string file = testsupport::ReadFile(path);
  switch (type) {
    case OutputPng: {
      const rastellotest::PngFacts facts = rastellotest::ReadPngFacts(path);
      // PNG true colour reports bits per sample, so 8-bit RGB counts as 24. Palette files report
      // bits per index.
      return facts.colorType == PNG_COLOR_TYPE_PALETTE ? facts.bitDepth : 3 * facts.bitDepth;
    }
    case OutputGif: {
      const int colours = rastellotest::ReadGifFacts(path).colorCount;
      int bits = 0;
      while ((1 << bits) < colours) ++bits;
      return bits;
    }
    case OutputJpeg:
      // 8 bits per component, so three components give 24 and grey gives 8.
      return 8 * rastellotest::ReadJpegFacts(path).components;
    case OutputPcx:
      // PCX bits per plane times plane count: 8 x 3 = 24, and 1 x 4 = 4.
      return file.size() < 128 ? -1 : file[3] * file[65];
    case OutputTiff: {
      const auto dirs = tifftest::DumpTiff(path);
      if (dirs.empty()) return -1;
      int bits = 0;
      // Tag 258 (BitsPerSample) lists one value per sample, and their sum is the depth. For
      // example, "8 8 8" gives 24.
      std::istringstream values(dirs[0].Value(258));
      for (int value = 0; values >> value;) bits += value;
      return bits;
    }
    default:
      // Every other type is read as BMP, whose bits-per-pixel field is at byte 28. -1 marks a file
      // too short for a header.
      return file.size() < 54 ? -1 : rastellotest::LittleU16(file, 28);
  }
}

TEST(ImageWriterConfigure, DepthRulesPerType) {
  using namespace rastello;
  // Each case gives type, requested bits, grey, and the depth the file must have. BMP turns 16 and
  // 32 into 24, PCX turns 0 into 24, and GIF always uses a palette, so 24 becomes 8. JPEG gives 24
  // unless grey is set, and then gives 8. Types 0, 9 and -3 are read back as BMP.
  struct Case {
    int type, bits, grey, depth;
  } cases[] = {
      {OutputBmp, 1, 0, 1},   {OutputBmp, 4, 1, 4},   {OutputBmp, 8, 0, 8},
      {OutputBmp, 24, 1, 24}, {OutputBmp, 16, 0, 24}, {OutputBmp, 32, 0, 24},
      {OutputPng, 4, 0, 4},   {OutputPng, 24, 0, 24}, {OutputPcx, 8, 1, 8},
      {OutputPcx, 0, 0, 24},  {OutputTiff, 1, 0, 1},  {OutputTiff, 24, 1, 24},
      {OutputGif, 24, 0, 8},  {OutputGif, 16, 1, 8},  {OutputGif, 4, 0, 4},
      {OutputGif, 1, 1, 1},   {OutputJpeg, 1, 0, 24}, {OutputJpeg, 8, 0, 24},
      {OutputJpeg, 24, 1, 8}, {OutputJpeg, 1, 1, 8},  {0, 24, 0, 24},
      {9, 8, 0, 8},           {9, 24, 0, 24},         {-3, 24, 0, 24},
  };
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    // Each case gets its own file, named by its index in the array.
    const std::string path = dir / ("page" + std::to_string(&c - cases));
    Page page = MakePage(16, 8, StripeColor);
    WritePage(page, {.type = c.type, .bits = c.bits, .grey = c.grey}, path);
    EXPECT_EQ(WrittenDepth(c.type, path), c.depth)
        << "type " << c.type << " bits " << c.bits << " grey " << c.grey;
  }
  // Any grey value other than 0 turns grey on: the palette holds greys only.
  const std::string path = dir / "grey.bmp";
  Page page = MakePage(16, 8, StripeColor);
  WritePage(page, {.type = OutputBmp, .bits = 8, .grey = 5}, path);
  const std::string file = testsupport::ReadFile(path);
  // An 8-bit BMP keeps 256 four-byte palette entries from byte 54, so the file needs at least 54 +
  // 1024 bytes.
  ASSERT_GE(file.size(), 54u + 1024u);
  for (size_t at = 54; at < 54 + 1024; at += 4) {
    // BMP palette entries are blue, green, red and a reserved byte, so equal first three bytes
    // mean a grey.
    EXPECT_TRUE(file[at] == file[at + 1] && file[at + 1] == file[at + 2])
        << "palette entry " << (at - 54) / 4;
  }
  // Returns 2 to the power bits for palette depths and 0 for true colour.
  EXPECT_EQ(ImageWriter::PaletteSizeForBits(1), 2);
  EXPECT_EQ(ImageWriter::PaletteSizeForBits(4), 16);
  EXPECT_EQ(ImageWriter::PaletteSizeForBits(8), 256);
  EXPECT_EQ(ImageWriter::PaletteSizeForBits(24), 0);
}

TEST(ImageWriterConfigure, ResolutionIsClampedAndWrittenIntoThePageHeader) {
  // DPI below 72 becomes 72 and DPI above 600 becomes 600. Pels per metre is dpi / 0.0254 rounded,
  // so 120 gives 4724 and 72 gives 2835.
  struct Case {
    int dpi, stored;
    int32_t pels;
  } cases[] = {{50, 72, 2835},    {72, 72, 2835},    {120, 120, 4724},   {150, 150, 5906},
               {300, 300, 11811}, {600, 600, 23622}, {1200, 600, 23622}, {-5, 72, 2835}};
  for (const Case& c : cases) {
    Page page = MakePage(4, 2, StripeColor);
    ImageWriter writer;
    // Configure writes the resolution into the caller's page header without any Write. X DPI comes
    // from the case, and Y is fixed at 120.
    writer.Configure({4, 2, 24, 0, OutputBmp, "x", page.image(), 0, c.dpi, 120});
    int32_t x = 0;
    int32_t y = 0;
    // Bytes 38 and 42 of the BMP header hold horizontal and vertical pixels per metre.
    std::memcpy(&x, page.start() + 38, 4);
    std::memcpy(&y, page.start() + 42, 4);
    EXPECT_EQ(x, c.pels) << c.dpi;
    EXPECT_EQ(y, 4724);
  }
}

TEST(ImageWriterConfigure, QualityIsKeptWithinRange) {
  // A quality outside 1..100 writes the same JPEG as the nearest one inside.
  const int asked[] = {-4, 0, 101, 1000};
  // Each out-of-range quality is written beside its clamped value, and the two files must match
  // byte for byte.
  const int kept[] = {1, 1, 100, 100};
  testsupport::TempDir dir;
  Page page = MakePage(16, 8, StripeColor);
  for (size_t i = 0; i < std::size(asked); ++i) {
    WritePage(page, {.type = OutputJpeg, .quality = asked[i]}, dir / "asked.jpg");
    WritePage(page, {.type = OutputJpeg, .quality = kept[i]}, dir / "kept.jpg");
    EXPECT_EQ(testsupport::ReadFile(dir / "asked.jpg"), testsupport::ReadFile(dir / "kept.jpg"))
        << asked[i];
  }
}

// One raster output with what an independent reader must find in it.
struct OutputCase {
  const char* name;
  Options options;
  const char* converter;
  int depth;         // bits per pixel in the file (samples x bits for JPEG)
  int paletteSize;   // 0 for true colour
  bool exactColors;  // every pixel keeps its page colour
};

class RasterOutputs : public ::testing::Test {
 protected:
  testsupport::TempDir dir_;
  // Each test gets a 100x50 striped page and a fresh temporary folder.
  Page page_ = MakePage(100, 50, StripeColor);
};

TEST_F(RasterOutputs, BmpFiles) {
  // At 24 bits the grey flag leaves BMP in colour, while 1 bit maps each pixel to the nearer of
  // black and white.
  const OutputCase cases[] = {
      {"24", {OutputBmp, 24, 0, 150}, "bmptoppm", 24, 0, true},
      {"24 grey stays colour", {OutputBmp, 24, 1, 150}, "bmptoppm", 24, 0, true},
      {"8", {OutputBmp, 8, 0, 72}, "bmptoppm", 8, 256, true},
      {"4", {OutputBmp, 4, 0, 600}, "bmptoppm", 4, 16, true},
      {"1", {OutputBmp, 1, 0, 300}, "bmptoppm", 1, 2, false},
      {"type 0", {0, 24, 0, 120}, "bmptoppm", 24, 0, true},
      {"type 9", {9, 24, 0, 120}, "bmptoppm", 24, 0, true},
  };
  for (const OutputCase& c : cases) {
    const std::string path = dir_ / "page.bmp";
    WritePage(page_, c.options, path);
    const std::string file = testsupport::ReadFile(path);
    ASSERT_GE(file.size(), 54u) << c.name;
    EXPECT_EQ(rastellotest::LittleU16(file, 28), c.depth) << c.name;
    // Pixels start after the 54-byte header and 4 bytes per palette entry, so 256 entries put them
    // at byte 1078.
    EXPECT_EQ(rastellotest::LittleU32(file, 10), 54u + 4u * c.paletteSize) << c.name;
    // The expected resolution repeats Configure's lower limit of 72.
    const int32_t pels = rastello::DpiToPelsPerMeter(c.options.dpi < 72 ? 72 : c.options.dpi);
    EXPECT_EQ(rastellotest::LittleU32(file, 38), static_cast<uint32_t>(pels)) << c.name;
    EXPECT_EQ(rastellotest::LittleU32(file, 42), static_cast<uint32_t>(pels)) << c.name;
    const Picture picture = rastellotest::ReadWith(c.converter, path);
    ASSERT_TRUE(picture.valid()) << c.name;
    ASSERT_EQ(picture.width, 100);
    ASSERT_EQ(picture.height, 50);
    ASSERT_TRUE(MatchesStripes(
        picture, c.exactColors ? StripeCheck::Exact : StripeCheck::NearerOfBlackAndWhite))
        << c.name;
  }
}

TEST_F(RasterOutputs, FourBitPaletteStartsWithThePageColoursInTreeOrder) {
  const std::string path = dir_ / "page.bmp";
  WritePage(page_, {OutputBmp, 4, 0, 120}, path);
  const std::string file = testsupport::ReadFile(path);
  auto entry = [&](int i) {
    const size_t at = 54 + 4 * static_cast<size_t>(i);
    return Rgb{static_cast<uint8_t>(file[at + 2]), static_cast<uint8_t>(file[at + 1]),
               static_cast<uint8_t>(file[at])};
  };
  // Tree order: the interleaved bits of red, green and blue, highest first.
  const Rgb expected[6] = {{0, 0, 0},     {10, 200, 10},   {0, 128, 255},
                           {220, 30, 40}, {128, 128, 128}, {255, 255, 255}};
  // The page has six colours, five stripes and the mark, so entries 0 to 5 hold those colours and
  // the other ten repeat entry 0, black.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(entry(i), expected[i]) << i;
  for (int i = 6; i < 16; ++i) EXPECT_EQ(entry(i), expected[0]) << i;
}

TEST_F(RasterOutputs, GreyEightBitHoldsQuantizedGreys) {
  // A ramp that changes colour in every column: red rises, green falls, and blue rises at half
  // speed.
  Page ramp = MakePage(256, 4, [](int x, int) {
    return Rgb{uint8_t(x), uint8_t(255 - x), uint8_t(x / 2)};
  });
  for (int type : {OutputBmp, OutputPng, OutputGif, OutputPcx}) {
    const std::string path = dir_ / "grey";
    // GIF is asked for 24 bits, which it turns into an 8-bit palette.
    WritePage(ramp, {type, type == OutputGif ? 24 : 8, 1, 120}, path);
    const char* converter = type == OutputBmp   ? "bmptoppm"
                            : type == OutputPng ? "pngtopnm"
                            : type == OutputGif ? "giftopnm"
                                                : "pcxtoppm";
    const Picture picture = rastellotest::ReadWith(converter, path);
    ASSERT_TRUE(picture.valid()) << converter;
    std::set<int> greys;
    for (int x = 0; x < 256; ++x) {
      const Rgb got = PixelOf(picture, x, 0);
      ASSERT_EQ(got.r, got.g) << converter;
      ASSERT_EQ(got.r, got.b) << converter;
      // Weights 306, 601 and 117 sum to 1024, so >> 10 divides by the total. For x = 100: (30600 +
      // 93155 + 5850) >> 10 = 126.
      const int luminance = (x * 306 + (255 - x) * 601 + (x / 2) * 117) >> 10;
      EXPECT_NEAR(got.r, luminance, 1) << converter << " " << x;
      greys.insert(got.r);
    }
    // 256 columns yield at most 128 distinct greys, so the levels are quantized rather than passed
    // through.
    EXPECT_LE(greys.size(), 128u) << converter;
  }
}

TEST_F(RasterOutputs, PngFiles) {
  // Here depth is PNG's bits per sample, so 24-bit RGB expects 8.
  const OutputCase cases[] = {
      {"24", {OutputPng, 24, 0, 150}, "pngtopnm", 8, 0, true},
      {"8", {OutputPng, 8, 0, 300}, "pngtopnm", 8, 256, true},
      {"4", {OutputPng, 4, 0, 72}, "pngtopnm", 4, 16, true},
      {"1", {OutputPng, 1, 0, 600}, "pngtopnm", 1, 2, false},
  };
  for (const OutputCase& c : cases) {
    const std::string path = dir_ / "page.png";
    WritePage(page_, c.options, path);
    const rastellotest::PngFacts facts = rastellotest::ReadPngFacts(path);
    ASSERT_TRUE(facts.read) << c.name;
    EXPECT_EQ(facts.width, 100);
    EXPECT_EQ(facts.height, 50);
    EXPECT_EQ(facts.bitDepth, c.depth) << c.name;
    EXPECT_EQ(facts.colorType, c.paletteSize ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB)
        << c.name;
    EXPECT_EQ(static_cast<int>(facts.palette.size()), c.paletteSize) << c.name;
    // PNG records resolution in pixels per metre, and DPI is not clamped in these cases.
    EXPECT_EQ(facts.unit, PNG_RESOLUTION_METER);
    EXPECT_EQ(facts.xPels, static_cast<png_uint_32>(rastello::DpiToPelsPerMeter(c.options.dpi)))
        << c.name;
    EXPECT_EQ(facts.yPels, facts.xPels);
    const Picture picture = rastellotest::ReadWith(c.converter, path);
    ASSERT_TRUE(picture.valid()) << c.name;
    ASSERT_TRUE(
        MatchesStripes(picture, c.exactColors ? StripeCheck::Exact : StripeCheck::BlackOrWhite))
        << c.name;
  }
}

TEST_F(RasterOutputs, GifFiles) {
  // A 24-bit GIF request becomes an 8-bit image with a 256-entry palette.
  const OutputCase cases[] = {
      {"24 becomes 8", {OutputGif, 24, 0, 150}, "giftopnm", 8, 256, true},
      {"4", {OutputGif, 4, 0, 150}, "giftopnm", 4, 16, true},
      {"1", {OutputGif, 1, 0, 150}, "giftopnm", 1, 2, false},
  };
  for (const OutputCase& c : cases) {
    const std::string path = dir_ / "page.gif";
    WritePage(page_, c.options, path);
    const rastellotest::GifFacts facts = rastellotest::ReadGifFacts(path);
    ASSERT_TRUE(facts.read) << c.name;
    EXPECT_EQ(facts.width, 100);
    EXPECT_EQ(facts.height, 50);
    EXPECT_EQ(facts.images, 1);
    EXPECT_EQ(facts.colorCount, c.paletteSize) << c.name;
    const Picture picture = rastellotest::ReadWith(c.converter, path);
    ASSERT_TRUE(picture.valid()) << c.name;
    ASSERT_TRUE(
        MatchesStripes(picture, c.exactColors ? StripeCheck::Exact : StripeCheck::BlackOrWhite))
        << c.name;
  }
}

TEST_F(RasterOutputs, PcxFiles) {
  struct PcxCase {
    const char* name;
    Options options;
    int bitsPerPlane, planes;
    bool exact;
  } cases[] = {
      {"24", {OutputPcx, 24, 0, 150}, 8, 3, true},
      {"8", {OutputPcx, 8, 0, 300}, 8, 1, true},
      {"4", {OutputPcx, 4, 0, 600}, 1, 4, true},
      {"1", {OutputPcx, 1, 0, 72}, 1, 1, false},
  };
  for (const PcxCase& c : cases) {
    const std::string path = dir_ / "page.pcx";
    WritePage(page_, c.options, path);
    const std::string file = testsupport::ReadFile(path);
    ASSERT_GE(file.size(), 128u);
    // PCX header: byte 0 is the signature 10, byte 3 is bits per plane, and byte 65 is the plane
    // count.
    EXPECT_EQ(file[0], 10);
    EXPECT_EQ(file[3], c.bitsPerPlane) << c.name;
    EXPECT_EQ(file[65], c.planes) << c.name;
    // Bytes 8 and 10 hold the last column and row, so a width of 100 stores 99.
    EXPECT_EQ(rastellotest::LittleU16(file, 8), 99);
    EXPECT_EQ(rastellotest::LittleU16(file, 10), 49);
    // Bytes 12 and 14 hold horizontal and vertical DPI, stored as given, including 600.
    EXPECT_EQ(rastellotest::LittleU16(file, 12), c.options.dpi) << c.name;
    EXPECT_EQ(rastellotest::LittleU16(file, 14), c.options.dpi) << c.name;
    const Picture picture = rastellotest::ReadWith("pcxtoppm", path);
    ASSERT_TRUE(picture.valid()) << c.name;
    ASSERT_EQ(picture.width, 100);
    ASSERT_EQ(picture.height, 50);
    ASSERT_TRUE(MatchesStripes(picture, c.exact ? StripeCheck::Exact : StripeCheck::BlackOrWhite))
        << c.name;
  }
}

TEST_F(RasterOutputs, JpegFiles) {
  // The fifth positional option is quality. A depth of 1 without grey still gives a
  // three-component JPEG, while grey gives one component.
  struct JpegCase {
    const char* name;
    Options options;
    int components;
  } cases[] = {
      {"colour", {OutputJpeg, 24, 0, 150, 90}, 3},
      {"depth ignored without grey", {OutputJpeg, 1, 0, 300, 95}, 3},
      {"grey", {OutputJpeg, 24, 1, 200, 90}, 1},
  };
  for (const JpegCase& c : cases) {
    const std::string path = dir_ / "page.jpg";
    WritePage(page_, c.options, path);
    const rastellotest::JpegFacts facts = rastellotest::ReadJpegFacts(path);
    ASSERT_TRUE(facts.read) << c.name;
    EXPECT_EQ(facts.width, 100);
    EXPECT_EQ(facts.height, 50);
    EXPECT_EQ(facts.components, c.components) << c.name;
    // Every JPEG from this writer is expected to be progressive. JFIF density unit 1 means dots
    // per inch.
    EXPECT_TRUE(facts.progressive) << c.name;
    EXPECT_EQ(facts.densityUnit, 1) << c.name;
    EXPECT_EQ(facts.xDensity, c.options.dpi) << c.name;
    EXPECT_EQ(facts.yDensity, c.options.dpi) << c.name;
    const Picture picture = rastellotest::ReadWith("jpegtopnm", path);
    ASSERT_TRUE(picture.valid()) << c.name;
    // Away from the stripe edges the colours survive within JPEG's error.
    for (int y = 10; y < 40; y += 7) {
      for (int x = 5; x < 100; x += 20) {
        const Rgb want = StripeColor(x + 5, y);
        const Rgb got = PixelOf(picture, x + 5, y);
        if (c.components == 1) {
          // These are the same luminance weights used in GreyEightBitHoldsQuantizedGreys.
          const int luminance = (want.r * 306 + want.g * 601 + want.b * 117) >> 10;
          EXPECT_NEAR(got.r, luminance, 8) << c.name;
          EXPECT_EQ(got.r, got.g);
        } else {
          EXPECT_NEAR(got.r, want.r, 12) << c.name << " " << x;
          EXPECT_NEAR(got.g, want.g, 12) << c.name << " " << x;
          EXPECT_NEAR(got.b, want.b, 12) << c.name << " " << x;
        }
      }
    }
  }
  // A lower quality gives a smaller file.
  WritePage(page_, {OutputJpeg, 24, 0, 150, 10}, dir_ / "low.jpg");
  WritePage(page_, {OutputJpeg, 24, 0, 150, 100}, dir_ / "high.jpg");
  EXPECT_LT(testsupport::ReadFile(dir_ / "low.jpg").size(),
            testsupport::ReadFile(dir_ / "high.jpg").size());
}

TEST_F(RasterOutputs, LowJpegQualityIsNotHeldToBaselineTables) {
  // Baseline is not forced: at a low quality the scaled quantization values
  // pass 255 and are kept, rather than cut to fit 8-bit tables.
  for (int grey : {0, 1}) {
    const std::string path = dir_ / "low.jpg";
    WritePage(page_, {OutputJpeg, 24, grey, 150, 1}, path);
    const rastellotest::JpegFacts facts = rastellotest::ReadJpegFacts(path);
    ASSERT_TRUE(facts.read) << grey;
    // A value above 255 fits only a 16-bit table.
    EXPECT_GT(facts.largestQuantValue, 255) << grey;
    // The decoder must still accept such a file.
    ASSERT_TRUE(rastellotest::ReadWith("jpegtopnm", path).valid()) << grey;
  }
  WritePage(page_, {OutputJpeg, 24, 0, 150, 75}, dir_ / "usual.jpg");
  // At quality 75 every value fits in 8 bits.
  EXPECT_LE(rastellotest::ReadJpegFacts(dir_ / "usual.jpg").largestQuantValue, 255);
}

// The renderer hands a page over with its rows apart from its header; every
// output must be the file the same page gives in one block, byte for byte:
// each width's row padding, each type and depth, turned and resampled.
TEST(ImageWriterHandOver, RowsApartFromTheHeaderWriteTheSameFiles) {
  // Cases mix type, depth, grey, rotation and an optional target size. TIFF is written with
  // compression 1 and the others with 0.
  struct Case {
    int type, bits, grey, rotation, targetWidth, targetHeight;
  } cases[] = {
      {OutputBmp, 24, 0, 0, 0, 0},   {OutputBmp, 8, 1, 0, 0, 0},    {OutputBmp, 4, 0, 0, 0, 0},
      {OutputBmp, 1, 0, 90, 0, 0},   {OutputPng, 24, 0, 0, 0, 0},   {OutputPng, 8, 0, 0, 0, 0},
      {OutputPng, 24, 0, 270, 0, 0}, {OutputPng, 24, 0, 0, 40, 30}, {OutputGif, 8, 0, 0, 0, 0},
      {OutputGif, 4, 1, 180, 0, 0},  {OutputJpeg, 24, 0, 0, 0, 0},  {OutputJpeg, 24, 1, 90, 0, 0},
      {OutputPcx, 24, 0, 0, 0, 0},   {OutputPcx, 1, 0, 0, 0, 0},    {OutputTiff, 24, 0, 0, 0, 0},
      {OutputTiff, 1, 0, 0, 0, 0},   {OutputTiff, 8, 1, 90, 0, 0},  {OutputEmf, 24, 0, 0, 0, 0},
      {OutputEmf, 24, 0, 90, 0, 0},  {OutputWmf, 24, 0, 0, 0, 0},   {OutputWmf, 8, 0, 0, 0, 0},
  };
  testsupport::TempDir dir;
  // Rows of 291, 294, 297 and 300 bytes pad to 292, 296, 300 and 300, so padding of 1, 2, 3 and 0
  // bytes is each tried.
  for (const int width : {97, 98, 99, 100}) {
    Page page = MakePage(width, 37, StripeColor);
    std::vector<uint8_t> block = page.OneBlock();
    for (const Case& c : cases) {
      SCOPED_TRACE("width " + std::to_string(width) + " type " + std::to_string(c.type) + " bits " +
                   std::to_string(c.bits) + " grey " + std::to_string(c.grey) + " rotation " +
                   std::to_string(c.rotation));
      std::string written[2];
      for (int apart = 0; apart < 2; ++apart) {
        const std::string path = dir / ("page" + std::to_string(apart));
        // apart 0 hands over the contiguous copy through InOneBlock. apart 1 hands over the split
        // page with its guard bytes.
        const rastello::BmpImage image =
            apart != 0
                ? page.image()
                : rastello::BmpImage::InOneBlock(block.data(), static_cast<int>(block.size()));
        ImageWriter writer;
        writer.Configure({width, 37, c.bits, c.grey, c.type, path.c_str(), image, 0, 150, 150});
        writer.SetCompression(c.type == OutputTiff ? 1 : 0);
        writer.SetQuality(75);
        writer.SetRotation(c.rotation);
        if (c.targetWidth > 0) writer.SetTargetSize(c.targetWidth, c.targetHeight);
        ASSERT_TRUE(writer.Write(path.c_str()).written);
        written[apart] = testsupport::ReadFile(path);
      }
      EXPECT_GT(written[0].size(), 0u);
      // Both handovers must produce the same bytes.
      EXPECT_TRUE(written[1] == written[0]);
    }
  }
}

TEST_F(RasterOutputs, RotationAndTargetSize) {
  struct Case {
    int type;
    int rotation, targetWidth, targetHeight;
    int width, height;
    const char* converter;
  } cases[] = {
      {OutputPng, 90, 0, 0, 50, 100, "pngtopnm"},   {OutputBmp, 90, 0, 0, 50, 100, "bmptoppm"},
      {OutputJpeg, 90, 0, 0, 50, 100, "jpegtopnm"}, {OutputPng, 90, 30, 20, 30, 20, "pngtopnm"},
      {OutputGif, 0, 200, 25, 200, 25, "giftopnm"}, {OutputJpeg, 0, 33, 17, 33, 17, "jpegtopnm"},
      {OutputPng, 0, 0, 500, 100, 50, "pngtopnm"},  // only a height: no resampling
      {OutputPcx, 180, 0, 0, 100, 50, "pcxtoppm"},
  };
  for (const Case& c : cases) {
    const std::string path = dir_ / "turned";
    ImageWriter writer;
    writer.Configure({100, 50, 24, 0, c.type, path.c_str(), page_.image(), 0, 120, 120});
    writer.SetRotation(c.rotation);
    // Called in every case; 0, 0 keeps the page size.
    writer.SetTargetSize(c.targetWidth, c.targetHeight);
    writer.Write(path.c_str());
    const Picture picture = rastellotest::ReadWith(c.converter, path);
    ASSERT_TRUE(picture.valid()) << c.converter << " " << c.rotation;
    EXPECT_EQ(picture.width, c.width) << c.converter << " " << c.rotation;
    EXPECT_EQ(picture.height, c.height) << c.converter << " " << c.rotation;
    if (c.type == OutputBmp) {
      // Turned clockwise: the page's top left mark is now at the top right;
      // the top row of the file is the outside value.
      EXPECT_EQ(PixelOf(picture, 49, 1), kMark);
      EXPECT_EQ(PixelOf(picture, 49, 3), kStripes[0]);
    }
  }
}

TEST_F(RasterOutputs, FailuresLeaveNoFileAndSayWhy) {
  // No page: no output, and nothing hidden left beside it.
  {
    ImageWriter writer;
    const std::string path = dir_ / "empty.png";
    // An empty BmpImage stands for no page.
    writer.Configure({100, 50, 24, 0, OutputPng, path.c_str(), {}, 0, 120, 120});
    const rastello::WriteResult result = writer.Write(path.c_str());
    EXPECT_FALSE(result.written);
    EXPECT_EQ(result.error, "invalid image");
    EXPECT_FALSE(testsupport::FileExists(path));
    for (const std::string& name : testsupport::FolderEntries(dir_.path())) {
      // An entry starting with ".empty.png." would be such a leftover.
      EXPECT_NE(name.rfind(".empty.png.", 0), 0u) << name;
    }
  }
  // A folder that does not exist, and no path at all.
  for (int type = 0; type <= 9; ++type) {
    // EMF, WMF and TIFF are left out of this loop.
    if (type == OutputEmf || type == OutputWmf || type == OutputTiff) continue;
    ImageWriter writer;
    const std::string path = dir_ / "missing/page.out";
    writer.Configure({100, 50, 8, 0, type, path.c_str(), page_.image(), 0, 120, 120});
    EXPECT_EQ(writer.Write(path.c_str()).error, "can't open the file for writing") << type;
    EXPECT_EQ(writer.Write(nullptr).error, "no output path") << type;
    EXPECT_FALSE(testsupport::FileExists(path));
  }
  // A page whose header claims more rows than its byte size holds.
  {
    Page small = MakePage(10, 10, StripeColor);
    const uint32_t claimed = 1000;
    // Bytes 22 to 25 hold the height. 1000 rows of 32 bytes each far exceed the 10 rows attached.
    std::memcpy(small.start() + 22, &claimed, 4);
    ImageWriter writer;
    const std::string path = dir_ / "short.bmp";
    writer.Configure({10, 1000, 24, 0, OutputBmp, path.c_str(), small.image(), 0, 120, 120});
    writer.Write(path.c_str());
    EXPECT_EQ(testsupport::ReadFile(path).size(), 0u);
  }
}

using rastellotest::SpillFilesIn;
using rastellotest::TempFolderOverride;

TEST(ImageWriterSpill, LargestPageIsSpilledAndWrittenEmpty) {
  testsupport::TempDir dir;
  TempFolderOverride temp(dir.path());
  const int width = 9460;
  const int height = 9459;
  // 9460 * 3 = 28380 bytes per row, already a multiple of 4, so the page is about 268 million
  // bytes.
  const int rowBytes = (3 * width + 3) / 4 * 4;
  const size_t byteSize = 54 + static_cast<size_t>(rowBytes) * height;
  std::vector<uint8_t> page(byteSize, 0xFF);
  // Written from byte 2: file size and reserved fields left 0, pixel offset 54, info header size
  // 40, then width and height.
  const uint32_t header[] = {
      0, 0, 54, 40, static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
  std::memcpy(page.data() + 2, header, sizeof(header));
  page[0] = 'B';
  page[1] = 'M';
  // One plane and 24 bits per pixel, with compression and the rest of the info header zeroed.
  page[26] = 1;
  page[27] = 0;
  page[28] = 24;
  page[29] = 0;
  std::memset(page.data() + 30, 0, 24);

  const std::string output = dir / "page.png";
  {
    ImageWriter writer;
    writer.Configure({width, height, 24, 0, OutputPng, output.c_str(),
                      rastello::BmpImage::InOneBlock(page.data(), static_cast<int>(byteSize)), 0,
                      300, 300});
    // Configure alone spills the page, so exactly one spill file exists before Write.
    const std::vector<std::string> spills = SpillFilesIn(dir.path());
    ASSERT_EQ(spills.size(), 1u);
    const std::string spill = spills[0];
    // The spill sits in a per-user subfolder of the overridden temp folder, named with an AP_
    // prefix and a .bmp suffix.
    EXPECT_EQ(spill.rfind(dir.path() + "brackenfold-", 0), 0u) << spill;
    const std::string name = std::filesystem::path(spill).filename().string();
    EXPECT_EQ(name.rfind("AP_", 0), 0u);
    EXPECT_EQ(name.substr(name.size() - 4), ".bmp");
    struct stat info;
    ASSERT_EQ(stat(spill.c_str(), &info), 0);
    EXPECT_EQ(static_cast<size_t>(info.st_size), byteSize);
    // Only the owner may read or write the spill.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The spilled copy carries the resolution written into the page.
    EXPECT_EQ(testsupport::RunCommand({"head", "-c", "46", spill}).substr(38, 4),
              std::string(reinterpret_cast<const char*>(page.data() + 38), 4));
    writer.Write(output.c_str());
  }
  // The page refused when loaded back leaves no output.
  EXPECT_FALSE(testsupport::FileExists(output));
  // The spill is removed even though the write failed.
  EXPECT_TRUE(SpillFilesIn(dir.path()).empty());
}

TEST(ImageWriterSpill, TakenNamesAndLinksAreNeverReused) {
  testsupport::TempDir dir;
  TempFolderOverride temp(dir.path());
  // A page claiming the largest size, of which only a few bytes are attached:
  // the spill copies those bytes and the page is refused when loaded back.
  Page page = MakePage(8, 8, StripeColor);
  // Only the header's size fields claim the large page; byteSize still counts the 8x8 pixels.
  uint32_t width = 9460, height = 9459;
  std::memcpy(page.start() + 18, &width, 4);
  std::memcpy(page.start() + 22, &height, 4);

  // This is the same per-user folder the writer uses, created in advance with owner-only access.
  const std::string folder = dir.path() + "brackenfold-" + std::to_string(getuid()) + "/";
  ::mkdir(folder.c_str(), 0700);
  const std::string victim = dir / "victim";
  testsupport::WriteFile(victim, "keep");
  // Names AP_<tick>.bmp for the next 300 ticks are taken in advance: even ticks as symbolic links
  // to victim, odd ticks as empty files.
  const uint32_t now = platform::TickCount();
  std::set<std::string> planted;
  for (uint32_t t = now; t < now + 300; ++t) {
    const std::string name = folder + "AP_" + std::to_string(t) + ".bmp";
    if (t % 2 == 0) {
      ASSERT_EQ(symlink(victim.c_str(), name.c_str()), 0);
    } else {
      testsupport::WriteFile(name, "");
    }
    // Names are normalised so they compare equal with the folder listing below.
    planted.insert(std::filesystem::path(name).lexically_normal().string());
  }
  const std::string output = dir / "page.bmp";
  {
    ImageWriter writer;
    writer.Configure({9460, 9459, 24, 0, OutputBmp, output.c_str(), page.image(), 0, 120, 120});
    std::vector<std::string> made;
    // The one spill not planted here is the writer's own, so the writer picked a name that was
    // free.
    for (const std::string& path : SpillFilesIn(dir.path())) {
      if (planted.count(std::filesystem::path(path).lexically_normal().string()) == 0)
        made.push_back(path);
    }
    ASSERT_EQ(made.size(), 1u);
    const std::string spill = made[0];
    // The spill holds only the bytes actually attached, page.byteSize.
    EXPECT_EQ(testsupport::ReadFile(spill).size(), static_cast<size_t>(page.byteSize));
    writer.Write(output.c_str());
  }
  // victim is unchanged, so no planted link was written through.
  EXPECT_EQ(testsupport::ReadFile(victim), "keep");
  EXPECT_EQ(testsupport::ReadFile(output).size(), 0u);
  // Only the planted names remain: the writer's spill is gone and every planted entry is left in
  // place.
  EXPECT_EQ(SpillFilesIn(dir.path()).size(), planted.size());
}

}  // namespace

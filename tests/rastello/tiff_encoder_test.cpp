// The TIFF page encoder, checked through tiffdump (tags) and tifftopnm
// (pixels), on pictures built here.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "rastello/image/tiff_compression.h"
#include "rastello/image/tiff_encoder.h"
#include "rastello/image/tiff_stream.h"
#include "tests/rastello/tiff_readers.h"
#include "tests/rastello/tiff_test_pictures.h"
#include "tests/support/test_files.h"

namespace {

using rastello::EncodeTiffImage;
using rastello::TiffPage;
using rastello::TiffStream;
using tifftest::DumpTiff;
using tifftest::Picture;
using tifftest::Rgb;

// TIFF tag numbers as the standard assigns them; StripOffsets, 273, appears only as a bare number
// in the tag-order check.
constexpr int kSubfileType = 254, kImageWidth = 256, kImageLength = 257, kBitsPerSample = 258,
              kCompression = 259, kPhotometric = 262, kSamplesPerPixel = 277, kRowsPerStrip = 278,
              kStripByteCounts = 279, kXResolution = 282, kYResolution = 283, kPlanarConfig = 284,
              kPageName = 285, kResolutionUnit = 296, kPageNumber = 297, kPredictor = 317,
              kColorMap = 320, kOrientation = 274, kJpegTables = 347, kYCbCrCoefficients = 529,
              kYCbCrSubsampling = 530, kYCbCrPositioning = 531, kReferenceBlackWhite = 532;

// Encodes one page into `path` through the library's stream handle.
bool EncodeToFile(const std::string& path, TiffPage page, bool multiPage = false,
                  int pageNumber = 0) {
  // w+b creates or truncates the file and opens it for both writing and reading.
  FILE* stream = std::fopen(path.c_str(), "w+b");
  if (stream == nullptr) return false;
  TiffStream tiff;
  // The encoder is only called if the stream opened; the page number is passed for both page
  // arguments.
  bool encoded = tiff.Open(stream, "w") &&
                 EncodeTiffImage(tiff.GetHandle(), page, multiPage, pageNumber, pageNumber);
  // A good page is finished with Close, and a failed one is dropped with Discard; the FILE itself
  // is closed here in both cases.
  if (encoded) {
    tiff.Close();
  } else {
    tiff.Discard();
  }
  std::fclose(stream);
  return encoded;
}

// One row of the parameterised test. bits and palette build the picture, and compression is what
// is asked for. photometric, colorMapValues and predictor are the tags the file must then carry.
struct EncodeCase {
  const char* name;
  uint32_t bits;
  std::vector<Rgb> palette;
  uint32_t compression;
  int photometric;
  // Otherwise three tables of 2^bits entries: 48 at 4 bits and 768 at 8 bits, whatever the
  // palette's own size, so the 11-colour palette still gives 48.
  int colorMapValues;  // 0: no ColorMap tag
  bool predictor;
  int tolerance;  // largest difference per channel after decoding
};

// gtest prints a parameter through this, so failures name the case instead of dumping its bytes.
void PrintTo(const EncodeCase& c, std::ostream* out) { *out << c.name; }

class TiffEncodeCases : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(TiffEncodeCases, TagsAndPixelsReadBack) {
  const EncodeCase& c = GetParam();
  testsupport::TempDir dir;
  Picture picture(40, 37, c.bits, c.palette);
  tifftest::FillBlocks(picture);
  // A copy taken before encoding, because the encoder may rewrite the picture it is given, as the
  // bilevel palette test shows.
  const Picture original = picture;
  // A 40 x 37 page at quality 90.
  ASSERT_TRUE(EncodeToFile(dir / "page.tif", picture.Page(c.compression, 90)));

  int status = -1;
  const auto dirs = DumpTiff(dir / "page.tif", &status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(dirs.size(), 1u);
  const auto& d = dirs[0];
  // The YCbCr JPEG selector is the library's own value; the file records plain JPEG, 7.
  const uint32_t written = c.compression == rastello::kYCbCrJpegCompression ? 7 : c.compression;
  EXPECT_EQ(d.Number(kCompression), static_cast<long>(written));
  EXPECT_EQ(d.Number(kPhotometric), c.photometric);
  // Colour pages are three 8-bit samples; the others are one sample of the picture's depth.
  EXPECT_EQ(d.Number(kSamplesPerPixel), c.bits == 24 ? 3 : 1);
  EXPECT_EQ(d.Number(kBitsPerSample), c.bits == 24 ? 8 : static_cast<long>(c.bits));
  EXPECT_EQ(d.Has(kColorMap), c.colorMapValues != 0);
  if (c.colorMapValues != 0) {
    EXPECT_EQ(d.counts.at(kColorMap), c.colorMapValues);
  }
  EXPECT_EQ(d.Has(kPredictor), c.predictor);
  if (c.predictor) {
    EXPECT_EQ(d.Number(kPredictor), 2);
  }

  const auto images = tifftest::DecodeTiff(dir / "page.tif");
  ASSERT_EQ(images.size(), 1u);
  const auto& image = images[0];
  ASSERT_EQ(image.width, 40);
  ASSERT_EQ(image.height, 37);
  int worst = 0;
  for (int y = 0; y < 37; ++y) {
    for (int x = 0; x < 40; ++x) {
      const Rgb expected = original.Colour(x, y);
      Rgb got;
      // Bilevel pages decode to bits where a set bit is black; one channel is grey; otherwise
      // there are three channels.
      if (image.bitmap) {
        const uint8_t level = image.At(x, y) ? 0 : 255;
        got = {level, level, level};
      } else if (image.channels == 1) {
        got = {static_cast<uint8_t>(image.At(x, y)), static_cast<uint8_t>(image.At(x, y)),
               static_cast<uint8_t>(image.At(x, y))};
      } else {
        got = {static_cast<uint8_t>(image.At(x, y, 0)), static_cast<uint8_t>(image.At(x, y, 1)),
               static_cast<uint8_t>(image.At(x, y, 2))};
      }
      // worst tracks the largest per-channel difference over the whole page.
      worst = std::max({worst, std::abs(got.r - expected.r), std::abs(got.g - expected.g),
                        std::abs(got.b - expected.b)});
    }
  }
  // Lossless cases allow 0, the JPEG cases 2.
  EXPECT_LE(worst, c.tolerance);
}

// The two bilevel palette orders, which the encoder treats differently.
const std::vector<Rgb> kBlackWhite = {{0, 0, 0}, {255, 255, 255}};
const std::vector<Rgb> kWhiteBlack = {{255, 255, 255}, {0, 0, 0}};

// Photometric is 0 for bilevel whatever the palette order, 1 for the grey ramp, 3 for other
// palettes, 2 for RGB and 6 for YCbCr JPEG. Predictor 2 appears only with LZW at 8 and 24 bits.
INSTANTIATE_TEST_SUITE_P(
    Photometrics, TiffEncodeCases,
    ::testing::Values(
        EncodeCase{"BilevelBlackWhiteNone", 1, kBlackWhite, 1, 0, 0, false, 0},
        EncodeCase{"BilevelWhiteBlackNone", 1, kWhiteBlack, 1, 0, 0, false, 0},
        EncodeCase{"BilevelG4", 1, kBlackWhite, 4, 0, 0, false, 0},
        EncodeCase{"BilevelG3", 1, kBlackWhite, 3, 0, 0, false, 0},
        EncodeCase{"BilevelRle", 1, kWhiteBlack, 2, 0, 0, false, 0},
        EncodeCase{"BilevelLzw", 1, kBlackWhite, 5, 0, 0, false, 0},
        EncodeCase{"PaletteFourBitLzw", 4, tifftest::ColourfulPalette(16), 5, 3, 48, false, 0},
        EncodeCase{"PaletteFourBitPackBits", 4, tifftest::ColourfulPalette(11), 32773, 3, 48, false,
                   0},
        EncodeCase{"GreyRampLzw", 8, tifftest::GreyRamp(), 5, 1, 0, true, 0},
        EncodeCase{"GreyRampJpeg", 8, tifftest::GreyRamp(), 19999, 1, 0, false, 2},
        EncodeCase{"PaletteEightBitLzw", 8, tifftest::ColourfulPalette(200), 5, 3, 768, true, 0},
        EncodeCase{"PaletteEightBitNone", 8, tifftest::ColourfulPalette(3), 1, 3, 768, false, 0},
        EncodeCase{"RgbNone", 24, {}, 1, 2, 0, false, 0},
        EncodeCase{"RgbLzw", 24, {}, 5, 2, 0, true, 0},
        EncodeCase{"RgbPackBits", 24, {}, 32773, 2, 0, false, 0},
        EncodeCase{"RgbYCbCrJpeg", 24, {}, 19999, 6, 0, false, 2}),
    [](const ::testing::TestParamInfo<EncodeCase>& param) {
      // Each case's name becomes its test name, so it must be a valid gtest name.
      return std::string(param.param.name);
    });

TEST(TiffEncoder, BilevelPaletteIsMadeLighterFirst) {
  // Black first: the encoder swaps the entries and inverts the bytes, so the
  // picture is unchanged but bit 0 is white.
  Picture blackFirst(9, 2, 1, kBlackWhite);
  // Index 1 is white in this palette.
  blackFirst.SetIndex(3, 0, 1);
  TiffPage page = blackFirst.Page(1);
  testsupport::TempDir dir;
  ASSERT_TRUE(EncodeToFile(dir / "a.tif", page));
  // The caller's picture is rewritten: the palette is swapped and the bits inverted. So (3, 0) now
  // holds 0 for white, and (4, 0), which was never set, holds 1.
  EXPECT_EQ(blackFirst.palette[0].rgbRed, 255);
  EXPECT_EQ(blackFirst.palette[1].rgbRed, 0);
  EXPECT_EQ(blackFirst.Index(3, 0), 0);
  EXPECT_EQ(blackFirst.Index(4, 0), 1);
  EXPECT_EQ(blackFirst.Colour(3, 0), (Rgb{255, 255, 255}));

  // White first: nothing changes.
  Picture whiteFirst(9, 2, 1, kWhiteBlack);
  whiteFirst.SetIndex(3, 0, 1);
  // A copy of the bits, to show the encoder leaves them alone.
  const std::vector<uint8_t> before = whiteFirst.pixels;
  ASSERT_TRUE(EncodeToFile(dir / "b.tif", whiteFirst.Page(1)));
  EXPECT_EQ(whiteFirst.pixels, before);
  EXPECT_EQ(whiteFirst.palette[0].rgbRed, 255);
}

TEST(TiffEncoder, ColorMapScalesEachComponentBy257) {
  // Components are widened to 16 bits by 257: red 255 becomes 65535 and red 2 becomes 514, while
  // the unused entries of the 8-bit map are 0.
  Picture picture(4, 2, 8, {{255, 0, 1}, {2, 128, 255}});
  testsupport::TempDir dir;
  ASSERT_TRUE(EncodeToFile(dir / "p.tif", picture.Page(1)));
  const auto dirs = DumpTiff(dir / "p.tif");
  ASSERT_EQ(dirs.size(), 1u);
  // tiffdump shows the first 24 values: the start of the red table.
  EXPECT_EQ(dirs[0].Value(kColorMap).substr(0, 16), "65535 514 0 0 0 ");
}

TEST(TiffEncoder, SinglePageTagsInFileOrder) {
  Picture picture(33, 5, 24);
  testsupport::TempDir dir;
  // Compression 1 at quality 75 and 300 dpi; the dpi is what the resolution tags carry.
  ASSERT_TRUE(EncodeToFile(dir / "s.tif", picture.Page(1, 75, 300)));
  const auto dirs = DumpTiff(dir / "s.tif");
  ASSERT_EQ(dirs.size(), 1u);
  const auto& d = dirs[0];
  EXPECT_EQ(d.Number(kSubfileType), 0);
  EXPECT_FALSE(d.Has(kPageNumber));
  EXPECT_FALSE(d.Has(kPageName));
  EXPECT_EQ(d.Number(kImageWidth), 33);
  EXPECT_EQ(d.Number(kImageLength), 5);
  EXPECT_EQ(d.Number(kPlanarConfig), 1);
  EXPECT_EQ(d.Number(kOrientation), 1);
  EXPECT_EQ(d.Number(kResolutionUnit), 2);
  EXPECT_EQ(d.Value(kXResolution), "300");
  EXPECT_EQ(d.Value(kYResolution), "300");
  // Tags come in ascending number, 273 being StripOffsets, and a single page has no page number or
  // name.
  const std::vector<int> expected = {
      kSubfileType,     kImageWidth,  kImageLength, kBitsPerSample,   kCompression,
      kPhotometric,     273,          kOrientation, kSamplesPerPixel, kRowsPerStrip,
      kStripByteCounts, kXResolution, kYResolution, kPlanarConfig,    kResolutionUnit};
  EXPECT_EQ(d.order, expected);
}

TEST(TiffEncoder, MultiPageFormCarriesPageNumberAndName) {
  Picture picture(8, 8, 8, tifftest::GreyRamp());
  testsupport::TempDir dir;
  // Multi-page form with page number 12.
  ASSERT_TRUE(EncodeToFile(dir / "m.tif", picture.Page(5), true, 12));
  const auto dirs = DumpTiff(dir / "m.tif");
  ASSERT_EQ(dirs.size(), 1u);
  // Subfile type 2 marks a page of a multi-page file. Both page-number values are 12 because both
  // arguments were, and the name ends in a NUL as tiffdump prints it.
  EXPECT_EQ(dirs[0].Number(kSubfileType), 2);
  EXPECT_EQ(dirs[0].Value(kPageNumber), "12 12");
  EXPECT_EQ(dirs[0].Value(kPageName), "Page 12\\0");
}

TEST(TiffEncoder, YCbCrJpegTags) {
  Picture picture(16, 16, 24);
  testsupport::TempDir dir;
  ASSERT_TRUE(EncodeToFile(dir / "j.tif", picture.Page(rastello::kYCbCrJpegCompression)));
  const auto dirs = DumpTiff(dir / "j.tif");
  ASSERT_EQ(dirs.size(), 1u);
  const auto& d = dirs[0];
  EXPECT_EQ(d.Number(kPhotometric), 6);
  // Subsampling 1 1 keeps chroma at full resolution.
  EXPECT_EQ(d.Value(kYCbCrSubsampling), "1 1");
  EXPECT_EQ(d.Number(kYCbCrPositioning), 1);
  EXPECT_EQ(d.Value(kReferenceBlackWhite), "0 255 128 255 128 255");
  EXPECT_EQ(d.Value(kYCbCrCoefficients), "0.299 0.587 0.114");
}

TEST(TiffEncoder, JpegQualityReachesTheQuantisers) {
  testsupport::TempDir dir;
  // Each quality must give its own first luma quantiser, lower quality a larger one, on the colour
  // and the grey page alike.
  for (const auto& [quality, expected] :
       std::vector<std::pair<int, int>>{{75, 8}, {50, 16}, {25, 32}}) {
    Picture rgb(16, 16, 24);
    ASSERT_TRUE(EncodeToFile(dir / "q.tif", rgb.Page(rastello::kYCbCrJpegCompression, quality)));
    EXPECT_EQ(tifftest::FirstLumaQuantiser(dir / "q.tif"), expected) << "rgb quality " << quality;
    Picture grey(16, 16, 8, tifftest::GreyRamp());
    ASSERT_TRUE(EncodeToFile(dir / "g.tif", grey.Page(rastello::kYCbCrJpegCompression, quality)));
    EXPECT_EQ(tifftest::FirstLumaQuantiser(dir / "g.tif"), expected) << "grey quality " << quality;
  }
}

struct StripCase {
  uint32_t width, height, bits, compression;
  long rowsPerStrip;
  int strips;
};

TEST(TiffEncoder, RowsPerStripFollowLibtiffDefaultStripSize) {
  // libtiff aims at strips of about 8 KB; its JPEG codec rounds up to 8 rows.
  const StripCase cases[] = {
      {100, 200, 24, 1, 8192 / 300, 8},  // 27 rows per strip
      {2550, 60, 1, 4, 8192 / 319, 3},   // 25
      {4000, 10, 24, 1, 1, 10},          // a row above 8 KB: 1
      {400, 37, 24, 19999, 8, 5},        // 6 rounded up to 8; last strip of 5 rows
      {100, 5, 24, 19999, 27, 1},        // one strip, taller than the page
      {1000, 30, 8, 19999, 16, 2},       // grey JPEG: 8 rows rounded up to 16 (libtiff's
                                         // default 2 x 2 sampling)
  };
  testsupport::TempDir dir;
  // A 100-wide RGB row is 300 bytes, and 8192 / 300 gives 27 rows, so 200 rows need 8 strips. 2550
  // one-bit pixels take 319 bytes a row, giving 25 rows and 3 strips. A 400-wide JPEG row is 1200
  // bytes: 6 rows, rounded up to 8, and 37 rows give 5 strips.
  for (const StripCase& c : cases) {
    // Each depth gets a picture it can hold: no palette at 24 bits, a grey ramp at 8, two entries
    // at 1.
    Picture picture(c.width, c.height, c.bits,
                    c.bits == 24  ? std::vector<Rgb>{}
                    : c.bits == 8 ? tifftest::GreyRamp()
                                  : kWhiteBlack);
    ASSERT_TRUE(EncodeToFile(dir / "r.tif", picture.Page(c.compression)));
    const auto dirs = DumpTiff(dir / "r.tif");
    ASSERT_EQ(dirs.size(), 1u);
    EXPECT_EQ(dirs[0].Number(kRowsPerStrip), c.rowsPerStrip) << c.width << "x" << c.height;
    // The number of StripByteCounts values is the number of strips.
    EXPECT_EQ(dirs[0].counts.at(kStripByteCounts), c.strips) << c.width << "x" << c.height;
  }
}

TEST(TiffEncoder, YCbCrStripsFollowEachOtherDownThePage) {
  // 8 rows per strip: five strips, the last one of 5 rows. Every strip must
  // hold its own rows, top first, for the page to read back as it was.
  Picture picture(400, 37, 24);
  tifftest::FillBlocks(picture);
  testsupport::TempDir dir;
  ASSERT_TRUE(EncodeToFile(dir / "strips.tif", picture.Page(rastello::kYCbCrJpegCompression, 90)));
  const auto dirs = DumpTiff(dir / "strips.tif");
  ASSERT_EQ(dirs.size(), 1u);
  ASSERT_EQ(dirs[0].Number(kRowsPerStrip), 8);
  ASSERT_EQ(dirs[0].counts.at(kStripByteCounts), 5);

  const auto images = tifftest::DecodeTiff(dir / "strips.tif");
  ASSERT_EQ(images.size(), 1u);
  ASSERT_EQ(images[0].width, 400);
  ASSERT_EQ(images[0].height, 37);
  // Any strip written in the wrong place or order would show as a large difference here.
  int worst = 0;
  for (uint32_t y = 0; y < 37; ++y) {
    for (uint32_t x = 0; x < 400; ++x) {
      const Rgb expected = picture.Colour(x, y);
      worst = std::max({worst, std::abs(images[0].At(x, y, 0) - expected.r),
                        std::abs(images[0].At(x, y, 1) - expected.g),
                        std::abs(images[0].At(x, y, 2) - expected.b)});
    }
  }
  // 2 allows for JPEG loss at quality 90.
  EXPECT_LE(worst, 2);
}

// G4 on colour, G3 on 8-bit grey and YCbCr JPEG on 4 bits each make the encode report failure, so
// the file goes through Discard.
TEST(TiffEncoder, CompressionTheCodecCannotApplyFailsQuietly) {
  testsupport::TempDir dir;
  Picture rgb(16, 4, 24);
  EXPECT_FALSE(EncodeToFile(dir / "a.tif", rgb.Page(4)));
  Picture grey(16, 4, 8, tifftest::GreyRamp());
  EXPECT_FALSE(EncodeToFile(dir / "b.tif", grey.Page(3)));
  Picture nibbles(16, 4, 4, tifftest::ColourfulPalette(16));
  EXPECT_FALSE(EncodeToFile(dir / "c.tif", nibbles.Page(rastello::kYCbCrJpegCompression)));
}

}  // namespace

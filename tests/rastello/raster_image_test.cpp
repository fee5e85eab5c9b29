/*
 * Tests the image class's creation, its import of bitmaps held in memory (a 40-byte header, then
 * optional masks, palette and rows), run-length decoding, grey conversion, palette reduction,
 * resampling and reading a bitmap in place. Each test builds the bytes with MakeDib, passes them
 * to Create, CreateFromDib or CreateFromDibInPlace, and reads the result back through
 * GetPixelIndex, GetPixelColor, the info header or GetLastError. Refusals are checked by their
 * exact error text and by IsValid turning false. The in-place tests compare each result with a
 * copying import of the same bytes, which must hold identical bytes after any change.
 */
#include "rastello/image/raster_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/rastello/dib_builder.h"

namespace {

using rastello::RasterImage;
using rastello::RgbQuad;
using rastellotest::DibLayout;
using rastellotest::MakeDib;

// Whole texts that GetLastError must return, compared in full, so a change of wording fails every
// refusal below that uses them.
const char* const kZero = "CxImage::Create : width and height must be greater than zero";
const char* const kTooLarge = "CXIMAGE_MAX_MEMORY exceeded";

struct CreateCase {
  uint32_t width, height, bpp;
  const char* error;  // null: accepted
};

// Besides zero sides, these sizes need more bytes than allowed once rows are padded. For example,
// 4 pixels at 1 bit fill half a byte but the row takes 4 bytes, so 0x7FFFFFFF rows need 8 GiB
// although the pixels alone need 1 GiB. At 0x100000 by 0x100000 and 3 bytes a pixel the total is
// 3·2^40 bytes, which a product kept in 32 bits would wrap.
TEST(RasterImageCreate, RefusesWithTheLastErrorTexts) {
  const CreateCase cases[] = {
      {0, 5, 24, kZero},
      {5, 0, 8, kZero},
      {9460, 9459, 24, kTooLarge},  // one row more than the page limit
      {16385, 16384, 8, kTooLarge},
      {100, 0xFFFFFFFFu, 24, kTooLarge},    // a height of -1
      {1, 0x80000000u, 1, kTooLarge},       // a height of -2^31
      {4, 0x7FFFFFFFu, 1, kTooLarge},       // small pixel count, huge padded rows
      {0x100000, 0x100000, 24, kTooLarge},  // the product passes 32 bits
  };
  for (const CreateCase& c : cases) {
    RasterImage image;
    EXPECT_FALSE(image.Create(c.width, c.height, c.bpp)) << c.width << "x" << c.height;
    EXPECT_EQ(image.GetLastError(), c.error) << c.width << "x" << c.height;
    // A refused Create leaves no image behind, not a half-built one.
    EXPECT_FALSE(image.IsValid());
  }
}

// Depths round up to the next of 1, 4, 8 and 24, and anything above 8 becomes 24, including 32.
// Row bytes follow the given depth: 3 pixels at 4 bits take (12 + 31) / 32 × 4 = 4 bytes, and at
// 24 bits (72 + 31) / 32 × 4 = 12.
TEST(RasterImageCreate, RoundsTheDepthAndZeroesThePalette) {
  const uint32_t asked[] = {0, 1, 2, 3, 4, 5, 8, 9, 16, 24, 32};
  const uint32_t given[] = {1, 1, 4, 4, 4, 8, 8, 24, 24, 24, 24};
  for (size_t i = 0; i < std::size(asked); ++i) {
    RasterImage image;
    ASSERT_TRUE(image.Create(3, 2, asked[i]));
    EXPECT_EQ(image.GetBpp(), given[i]) << asked[i];
    EXPECT_EQ(image.GetEffWidth(), (3 * given[i] + 31) / 32 * 4);
    // Red and blue are bytes, so their sum is zero only when both are zero.
    for (uint32_t e = 0; e < image.GetNumColors(); ++e) {
      EXPECT_EQ(image.GetPalette()[e].rgbRed + image.GetPalette()[e].rgbBlue, 0);
    }
  }
}

// The row bytes are in blue, green, red order, followed by a padding byte.
TEST(RasterImageDib, OnePixelPageImportsWithItsColour) {
  // A 1 x 1 page as the writers pass it: 40-byte header and one 4-byte row.
  const auto dib = MakeDib({1, 1, 24, 0, 4724, 4724}, {}, {0x10, 0x20, 0x30, 0xFF});
  RasterImage image;
  ASSERT_TRUE(image.CreateFromDib(dib.data(), static_cast<uint32_t>(dib.size())));
  EXPECT_EQ(image.GetWidth(), 1u);
  EXPECT_EQ(image.GetHeight(), 1u);
  EXPECT_EQ(image.GetBpp(), 24u);
  const RgbQuad color = image.GetPixelColor(0, 0);
  EXPECT_EQ(color.rgbBlue, 0x10);
  EXPECT_EQ(color.rgbGreen, 0x20);
  EXPECT_EQ(color.rgbRed, 0x30);
  // 4724 pels a metre × 0.0254 metre an inch ≈ 119.99, which rounds to 120.
  EXPECT_EQ(image.GetXDPI(), 120);
}

// The header fields are rewritten from the dpi that was read: 72 dpi gives 2835 and 96 gives 3780,
// so zero, tiny and negative values are not stored as given. The last case gives 0x7FFFFFFF ×
// 0.0254 ≈ 54546084.6, which rounds to 54546085 dpi.
TEST(RasterImageDib, ResolutionFromPelsPerMetre) {
  struct Case {
    int32_t pels;
    int dpi;
    int32_t storedPels;
  } cases[] = {{4724, 120, 4724},
               {0, 72, 2835},
               {10, 96, 3780},
               {1, 96, 3780},
               {-500, 96, 3780},
               {23622, 600, 23622},
               {11811, 300, 11811},
               // a resolution far beyond any real one saturates its header field
               {0x7FFFFFFF, 54546085, 0x7FFFFFFF}};
  for (const Case& c : cases) {
    const auto dib = MakeDib({1, 1, 24, 0, c.pels, c.pels}, {}, {0, 0, 0, 0});
    RasterImage image;
    ASSERT_TRUE(image.CreateFromDib(dib.data(), static_cast<uint32_t>(dib.size())));
    EXPECT_EQ(image.GetXDPI(), c.dpi) << c.pels;
    EXPECT_EQ(image.GetYDPI(), c.dpi) << c.pels;
    EXPECT_EQ(image.GetInfoHeader()->biXPelsPerMeter, c.storedPels) << c.pels;
    EXPECT_EQ(image.GetInfoHeader()->biYPelsPerMeter, c.storedPels) << c.pels;
  }
  // Every dpi up to 1200 must come back unchanged through pels and back, so rounding never drifts
  // by one. For example, 300 dpi gives 11811 pels, which gives 300.
  for (int dpi = 1; dpi <= 1200; ++dpi) {
    ASSERT_EQ(rastello::PelsPerMeterToDpi(rastello::DpiToPelsPerMeter(dpi)), dpi);
  }
}

// Rows are stored bottom row first, so y = 0 reads the first 8 bytes. Width 5 is padded to 8
// bytes, and the 0xAA padding is never read as a pixel.
TEST(RasterImageDib, PaletteImageTakesPaletteAndRows) {
  std::vector<RgbQuad> palette = rastellotest::GreyPalette(256, true);
  palette[3] = RgbQuad{1, 2, 3, 0x77};
  // 5 x 2, 8 bits: rows of 8 bytes.
  std::vector<uint8_t> rows = {3, 0, 255, 7, 9, 0xAA, 0xAA, 0xAA,  // bottom row
                               1, 2, 3,   4, 5, 0,    0,    0};
  const auto dib = MakeDib({5, 2, 8}, palette, rows);
  RasterImage image;
  ASSERT_TRUE(image.CreateFromDib(dib.data(), static_cast<uint32_t>(dib.size())));
  EXPECT_EQ(image.GetPixelIndex(0, 0), 3);
  EXPECT_EQ(image.GetPixelIndex(2, 0), 255);
  EXPECT_EQ(image.GetPixelIndex(4, 1), 5);
  EXPECT_EQ(image.GetPalette()[3].rgbReserved, 0x77);  // stored as is
  // Entry 3 was built as blue 1, green 2, red 3, so its red reads 3.
  EXPECT_EQ(image.GetPixelColor(0, 0).rgbRed, 3);
}

// The rows begin at 40 + 2 × 4 = 48 bytes, not after sixteen entries. The byte 0x10 holds pixel 0
// in its high nibble (1) and pixel 1 in its low nibble (0).
TEST(RasterImageDib, ShortPaletteIsFollowedByItsRows) {
  // biClrUsed 2 in a 4-bit bitmap: two entries stored, rows right after.
  const auto dib = MakeDib({2, 1, 4, 0, 0, 0, 2}, {{0, 0, 0, 0}, {0, 0, 255, 0}}, {0x10, 0, 0, 0});
  RasterImage image;
  ASSERT_TRUE(image.CreateFromDib(dib.data(), static_cast<uint32_t>(dib.size())));
  EXPECT_EQ(image.GetPixelIndex(0, 0), 1);
  EXPECT_EQ(image.GetPixelIndex(1, 0), 0);
  EXPECT_EQ(image.GetPixelColor(0, 0).rgbRed, 255);
  EXPECT_EQ(image.GetPalette()[5].rgbRed, 0);  // entries not stored stay 0
}

struct BitFieldCase {
  const char* name;
  uint16_t bits;
  uint32_t compression;
  std::vector<uint32_t> masks;
  uint32_t pixel;
  uint8_t red, green, blue;
  uint32_t clrUsed = 0;  // ignored above 8 bits: rows still start after header (and masks)
};

// With compression 0, 16 bits are read as three 5-bit fields with bit 15 unused. With compression
// 3, the three masks after the header choose the fields. A 5-bit value v widens to v << 3 | v >>
// 2, so "555 mid" gives red 16 → 132, green 8 → 66 and blue 1 → 8. A zero mask reads that colour
// as 0.
TEST(RasterImageDib, BitFieldsBecome24BitPixels) {
  const std::vector<BitFieldCase> cases = {
      {"555 red", 16, 0, {}, 0x7C00, 255, 0, 0},
      {"555 green", 16, 0, {}, 0x03E0, 0, 255, 0},
      {"555 blue", 16, 0, {}, 0x001F, 0, 0, 255},
      {"555 mid", 16, 0, {}, (16u << 10) | (8u << 5) | 1u, 132, 66, 8},
      {"555 ignores bit 15", 16, 0, {}, 0x8000, 0, 0, 0},
      {"565 green", 16, 3, {0xF800, 0x07E0, 0x001F}, 0x07E0, 0, 255, 0},
      {"565 red", 16, 3, {0xF800, 0x07E0, 0x001F}, 0xF800, 255, 0, 0},
      {"32 fields", 32, 3, {0x00FF0000, 0x0000FF00, 0x000000FF}, 0x00123456, 0x12, 0x34, 0x56},
      {"32 swapped fields",
       32,
       3,
       {0x000000FF, 0x0000FF00, 0x00FF0000},
       0x00123456,
       0x56,
       0x34,
       0x12},
      {"32 plain", 32, 0, {}, 0xFF102030, 0x10, 0x20, 0x30},
      {"16 with a colour count", 16, 0, {}, 0x001F, 0, 0, 255, 7},
      {"zero mask", 32, 3, {0, 0x0000FF00, 0x000000FF}, 0x00FFFFFF, 0, 255, 255},
  };
  for (const BitFieldCase& c : cases) {
    std::vector<uint8_t> tail;
    for (uint32_t mask : c.masks) rastellotest::AppendU32(&tail, mask);
    // 3 x 2 pixels, all the same; 16-bit rows are padded to 4 bytes.
    const uint32_t rowBytes = c.bits == 16 ? 8 : 12;
    for (uint32_t y = 0; y < 2; ++y) {
      // Each slot holds one pixel, low byte first. Slots past the third are zeroed padding, which
      // at 16 bits means the fourth slot, bytes 6 and 7.
      for (uint32_t i = 0; i < rowBytes; i += c.bits / 8) {
        if (i / (c.bits / 8) >= 3) {
          for (uint32_t b = 0; b < c.bits / 8u; ++b) tail.push_back(0);
          continue;
        }
        for (uint32_t b = 0; b < c.bits / 8u; ++b)
          tail.push_back(static_cast<uint8_t>(c.pixel >> (8 * b)));
      }
    }
    // The masks go into tail first, so they sit right after the header and before the rows.
    const auto dib = MakeDib({3, 2, c.bits, c.compression, 0, 0, c.clrUsed}, {}, tail);
    RasterImage image;
    ASSERT_TRUE(image.CreateFromDib(dib.data(), static_cast<uint32_t>(dib.size()))) << c.name;
    EXPECT_EQ(image.GetBpp(), 24u) << c.name;
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) {
        const RgbQuad color = image.GetPixelColor(x, y);
        EXPECT_EQ(color.rgbRed, c.red) << c.name;
        EXPECT_EQ(color.rgbGreen, c.green) << c.name;
        EXPECT_EQ(color.rgbBlue, c.blue) << c.name;
      }
    }
  }
}

struct RefusalCase {
  const char* name;
  DibLayout layout;
  int paletteEntries;
  size_t dataBytes;
  const char* error;
};

// Each case pins which text a fault gets. Byte counts are one or more short of what the layout
// needs: 4 × 4 at 24 bits needs 4 rows of 12 = 48 bytes and gets 47, 3 × 2 at 16 bits needs 2 rows
// of 8 = 16 and gets 15, and bit fields need 12 bytes of masks and get 8.
TEST(RasterImageDib, RefusesWhatItCannotImport) {
  const std::vector<RefusalCase> cases = {
      {"rle 8-bit with bit fields", {4, 4, 8, 3}, 256, 64, "compression type not supported"},
      {"8-bit compression 7", {4, 4, 8, 7}, 256, 64, "compression type not supported"},
      {"24-bit run-length", {4, 4, 24, 1}, 0, 64, "compression type not supported"},
      {"32-bit rle8", {4, 4, 32, 1}, 0, 64, "unknown compression"},
      {"32-bit rle4", {4, 4, 32, 2}, 0, 64, "unknown compression"},
      {"32-bit jpeg", {4, 4, 32, 4}, 0, 64, "unknown compression"},
      {"core header", {4, 4, 24, 0, 0, 0, 0, 12}, 0, 64, "unsupported bitmap header"},
      {"v5 header", {4, 4, 24, 0, 0, 0, 0, 124}, 0, 64, "unsupported bitmap header"},
      {"2 bits", {4, 4, 2}, 4, 64, "unsupported bit count"},
      {"0 bits", {4, 4, 0}, 0, 64, "unsupported bit count"},
      {"palette too long", {4, 4, 8, 0, 0, 0, 300}, 300, 64, "too many palette entries"},
      {"rows missing", {4, 4, 24}, 0, 47, "bitmap data incomplete"},
      {"palette missing", {4, 4, 8}, 100, 0, "bitmap data incomplete"},
      {"16-bit rows missing", {3, 2, 16}, 0, 15, "bitmap data incomplete"},
      {"masks missing", {3, 2, 32, 3}, 0, 8, "bitmap data incomplete"},
      {"zero width", {0, 4, 24}, 0, 64, kZero},
      {"top-down height", {4, -4, 24}, 0, 64, kTooLarge},
      {"beyond the limit", {9460, 9459, 24}, 0, 64, kTooLarge},
      // Creation refuses before the compression is looked at.
      {"zero height with bit fields on 8 bits", {4, 0, 8, 3}, 256, 64, kZero},
      {"top-down 32-bit rle8", {4, -4, 32, 1}, 0, 64, kTooLarge},
      {"zero width 24-bit run-length", {0, 4, 24, 1}, 0, 64, kZero},
  };
  for (const RefusalCase& c : cases) {
    const auto dib = MakeDib(c.layout, rastellotest::GreyPalette(c.paletteEntries),
                             std::vector<uint8_t>(c.dataBytes));
    RasterImage image;
    EXPECT_FALSE(image.CreateFromDib(dib.data(), static_cast<uint32_t>(dib.size()))) << c.name;
    EXPECT_EQ(image.GetLastError(), c.error) << c.name;
    EXPECT_FALSE(image.IsValid()) << c.name;
  }
  // Null data and 39 bytes, one short of the 40-byte header, are also refused; no error text is
  // checked for these.
  RasterImage image;
  EXPECT_FALSE(image.CreateFromDib(nullptr, 100));
  const auto header = MakeDib({1, 1, 24}, {}, {});
  EXPECT_FALSE(image.CreateFromDib(header.data(), 39));
}

// A failed import drops the earlier 50 × 50 image rather than keeping it.
TEST(RasterImageDib, ImportReplacesThePreviousImage) {
  RasterImage image;
  ASSERT_TRUE(image.Create(50, 50, 8));
  const auto bad = MakeDib({4, 4, 8, 3}, rastellotest::GreyPalette(256), std::vector<uint8_t>(64));
  EXPECT_FALSE(image.CreateFromDib(bad.data(), static_cast<uint32_t>(bad.size())));
  EXPECT_FALSE(image.IsValid());
}

// Decodes `data` as a width x height run-length bitmap of `bits` bits.
bool DecodeRle(RasterImage* image, int width, int height, uint16_t bits, uint32_t compression,
               const std::vector<uint8_t>& data) {
  // Compression 1 is the 8-bit run-length form and 2 the 4-bit form. The palette has 2^bits
  // entries, so every decoded index is in range.
  const auto dib =
      MakeDib({width, height, bits, compression}, rastellotest::GreyPalette(1 << bits, true), data);
  return image->CreateFromDib(dib.data(), static_cast<uint32_t>(dib.size()));
}

// Indices of row y from left to right, where y = 0 is the first row of the stream.
std::vector<int> Row(const RasterImage& image, int y) {
  std::vector<int> row;
  for (uint32_t x = 0; x < image.GetWidth(); ++x)
    row.push_back(image.GetPixelIndex(static_cast<int>(x), y));
  return row;
}

// Trace: three 7s fill columns 0–2 and the absolute run 1, 2, 3 fills columns 3–5, skipping one
// padding byte. End of row moves to row 1, column 0, and the delta moves on to row 2, column 2.
// The 9s take columns 2–3 and the absolute run takes columns 4–7. End of bitmap stops reading.
TEST(RasterImageRle8, DecodesRunsEscapesAndDeltas) {
  bool ok = false;
  RasterImage image;
  ok = DecodeRle(&image, 8, 3, 8, 1,
                 {3, 7,              // run of three 7s
                  0, 3, 1, 2, 3, 0,  // absolute run of 3, padded to an even length
                  0, 0,              // end of row
                  0, 2, 2, 1,        // delta: two right, one up
                  2, 9,              // run of two 9s at columns 2 and 3
                  0, 4, 4, 5, 6, 8,  // absolute run of 4, no padding
                  0, 1,              // end of bitmap
                  5, 5});            // never read
  ASSERT_TRUE(ok);
  EXPECT_EQ(Row(image, 0), (std::vector<int>{7, 7, 7, 1, 2, 3, 0, 0}));
  EXPECT_EQ(Row(image, 1), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0}));  // not reached: index 0
  EXPECT_EQ(Row(image, 2), (std::vector<int>{0, 0, 9, 9, 4, 5, 6, 8}));
}

// Trace: six 1s fill bytes 0–5 of row 0, where byte 5 is padding. Five 2s from byte 6 would pass
// byte 7, so decoding stops there, reports success, and leaves row 1 at zero.
TEST(RasterImageRle8, RunPastTheRowEndsTheImportWithSuccess) {
  bool ok = false;
  // Width 5 has rows of 8 bytes: the run stops after column 7.
  RasterImage image;
  ok = DecodeRle(&image, 5, 2, 8, 1, {6, 1, 5, 2, 0, 0, 3, 3});
  EXPECT_TRUE(ok);
  EXPECT_EQ(Row(image, 0), (std::vector<int>{1, 1, 1, 1, 1}));
  EXPECT_EQ(Row(image, 1), (std::vector<int>{0, 0, 0, 0, 0}));
}

TEST(RasterImageRle8, NothingIsWrittenOutsideTheImage) {
  bool ok = false;
  // Deltas above the last row, an absolute run that leaves the last row's
  // bytes, and a stream that ends in the middle of a run: all stay inside.
  RasterImage image;
  ok = DecodeRle(&image, 4, 2, 8, 1,
                 {0, 2, 0, 1,         // up one row
                  0, 2, 255, 255,     // far beyond the image
                  4, 8,               // skipped
                  0, 0, 0, 0,         // more rows beyond
                  0, 200, 1, 2, 3});  // truncated absolute run
  EXPECT_TRUE(ok);
  EXPECT_EQ(Row(image, 0), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(Row(image, 1), (std::vector<int>{0, 0, 0, 0}));

  // An absolute run that starts inside the last row and runs past its end.
  RasterImage last;
  // End of row moves to row 1 and the delta to column 2. Only 1 and 2 fit before the image's last
  // byte, and the rest is dropped.
  ok = DecodeRle(&last, 4, 2, 8, 1, {0, 0, 0, 2, 2, 0, 0, 6, 1, 2, 3, 4, 5, 6});
  EXPECT_TRUE(ok);
  EXPECT_EQ(Row(last, 1), (std::vector<int>{0, 0, 1, 2}));
}

// Unlike an encoded run, which ends decoding at the row's end, absolute bytes go on into the next
// row.
TEST(RasterImageRle8, LongAbsoluteRunSpillsIntoTheNextRow) {
  bool ok = false;
  // Absolute data is addressed from the row start, so bytes past the row's
  // end land at the start of the next row.
  RasterImage image;
  ok = DecodeRle(&image, 4, 2, 8, 1, {0, 6, 1, 2, 3, 4, 5, 6, 0, 1});
  EXPECT_TRUE(ok);
  EXPECT_EQ(Row(image, 0), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(Row(image, 1), (std::vector<int>{5, 6, 0, 0}));
}

// A run repeats the colour byte's high and then low nibble: 1, 2, 1 at pixels 1–3. In the second
// image the nibbles A–E give 10–14, the run of 2 with 0x34 gives 3, 4 at pixels 5–6, and row 1's
// three nibbles take two bytes, an even count that needs no padding.
TEST(RasterImageRle4, DecodesNibbleRuns) {
  bool ok = false;
  // Delta of one pixel, then a run of 3 with colour byte 0x12 from pixel 1.
  RasterImage run;
  ok = DecodeRle(&run, 8, 1, 4, 2, {0, 2, 1, 0, 3, 0x12, 0, 1});
  ASSERT_TRUE(ok);
  EXPECT_EQ(Row(run, 0), (std::vector<int>{0, 1, 2, 1, 0, 0, 0, 0}));

  // Absolute run of 5 pixels: 3 bytes, then one padding byte; then a run.
  RasterImage absolute;
  ok = DecodeRle(&absolute, 8, 2, 4, 2,
                 {0, 5, 0xAB, 0xCD, 0xE0, 0x77, 2, 0x34, 0, 0, 0, 3, 0x12, 0x30, 0, 1});
  ASSERT_TRUE(ok);
  EXPECT_EQ(Row(absolute, 0), (std::vector<int>{10, 11, 12, 13, 14, 3, 4, 0}));
  EXPECT_EQ(Row(absolute, 1), (std::vector<int>{1, 2, 3, 0, 0, 0, 0, 0}));
}

// Twenty pixels from pixel 0 pass the 8 that the row holds, so only those 8 are written (5, 6
// alternating), and the following run of 0x11 is never decoded.
TEST(RasterImageRle4, RunPastTheRowEndsTheImport) {
  bool ok = false;
  // Width 3 at 4 bits has rows of 4 bytes, 8 pixels.
  RasterImage image;
  ok = DecodeRle(&image, 3, 2, 4, 2, {20, 0x56, 2, 0x11});
  EXPECT_TRUE(ok);
  EXPECT_EQ(Row(image, 0), (std::vector<int>{5, 6, 5}));
  EXPECT_EQ(Row(image, 1), (std::vector<int>{0, 0, 0}));
}

// Here counts are bytes: one 0xF0 sets pixels 0–7 to 1, 1, 1, 1, 0, 0, 0, 0, and one 0x0F sets
// pixels 8–15.
TEST(RasterImageRle, RunLengthIntoOneBitImage) {
  bool ok = false;
  // RLE8 into a 1-bit image writes whole bytes of its rows.
  RasterImage image;
  ok = DecodeRle(&image, 16, 1, 1, 1, {1, 0xF0, 1, 0x0F, 0, 1});
  ASSERT_TRUE(ok);
  EXPECT_EQ(Row(image, 0), (std::vector<int>{1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}));
}

// The fourth colour is red 255 in blue, green, red order, and 0.299 × 255 ≈ 76.2 gives 76. Greys
// keep their level, and the resolution survives: 300 dpi is still stored as 11811 pels. An image
// never created is refused.
TEST(RasterImageGrey, ConvertsToAn8BitRamp) {
  RasterImage image;
  rastellotest::Fill24(&image, 4, 1, [](uint32_t x, uint32_t) {
    const RgbQuad colors[] = {{0, 0, 0, 0}, {255, 255, 255, 0}, {77, 77, 77, 0}, {0, 0, 255, 0}};
    return colors[x];
  });
  image.SetXDPI(300);
  ASSERT_TRUE(image.GrayScale());
  EXPECT_EQ(image.GetBpp(), 8u);
  EXPECT_TRUE(image.IsGrayScale());
  EXPECT_EQ(image.GetPixelIndex(0, 0), 0);
  EXPECT_EQ(image.GetPixelIndex(1, 0), 255);
  EXPECT_EQ(image.GetPixelIndex(2, 0), 77);
  EXPECT_EQ(image.GetPixelIndex(3, 0), 76);  // pure red
  EXPECT_EQ(image.GetXDPI(), 300);
  EXPECT_EQ(image.GetInfoHeader()->biXPelsPerMeter, 11811);
  RasterImage empty;
  EXPECT_FALSE(empty.GrayScale());
}

// With no palette the entries are black and white. 127 is 127 from black and 128 from white, so it
// takes 0; 128 is the reverse and takes 1.
TEST(RasterImageReduce, OneBitTakesTheNearestOfBlackAndWhite) {
  RasterImage image;
  rastellotest::Fill24(&image, 4, 1, [](uint32_t x, uint32_t) {
    const uint8_t levels[] = {0, 127, 128, 255};
    return RgbQuad{levels[x], levels[x], levels[x], 0};
  });
  ASSERT_TRUE(image.DecreaseBpp(1, false, nullptr, 2));
  EXPECT_EQ(image.GetBpp(), 1u);
  EXPECT_EQ(Row(image, 0), (std::vector<int>{0, 0, 1, 1}));
  EXPECT_TRUE(rastellotest::SameColor(image.GetPalette()[0], {0, 0, 0, 0}));
  EXPECT_TRUE(rastellotest::SameColor(image.GetPalette()[1], {255, 255, 255, 0}));
}

// (10,10,10) is 300 from black but 3 × 80² from entry 3. Red 200 is 55² from both entries 1 and 2,
// and entry 1 wins. (100,100,100) is 300 from entry 3. Last, the same call with the second
// argument true returns false on the now 4-bit image.
TEST(RasterImageReduce, FirstOfEquallyNearEntriesWins) {
  RasterImage image;
  rastellotest::Fill24(&image, 3, 1, [](uint32_t x, uint32_t) {
    const RgbQuad colors[] = {{10, 10, 10, 0}, {0, 0, 200, 0}, {100, 100, 100, 0}};
    return colors[x];
  });
  std::vector<RgbQuad> palette(16, RgbQuad{0, 0, 0, 0});
  palette[1] = {0, 0, 255, 0};
  palette[2] = {0, 0, 255, 0};  // equal to entry 1
  palette[3] = {90, 90, 90, 0};
  ASSERT_TRUE(image.DecreaseBpp(4, false, palette.data(), 16));
  EXPECT_EQ(Row(image, 0), (std::vector<int>{0, 1, 3}));
  EXPECT_FALSE(image.DecreaseBpp(4, true, palette.data(), 16));
}

// Blue carries the source x and green the source y. The expectations fit source = destination ×
// old size ÷ new size, rounded down: column 1 → 2, row 3 → 1 and row 1 → 0.
TEST(RasterImageResample, NearestPixelToTheExactSize) {
  RasterImage image;
  rastellotest::Fill24(&image, 4, 2, [](uint32_t x, uint32_t y) {
    return RgbQuad{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0, 0};
  });
  ASSERT_TRUE(image.Resample(2, 4));
  EXPECT_EQ(image.GetWidth(), 2u);
  EXPECT_EQ(image.GetHeight(), 4u);
  EXPECT_EQ(image.GetPixelColor(1, 0).rgbBlue, 2);
  EXPECT_EQ(image.GetPixelColor(1, 3).rgbGreen, 1);
  EXPECT_EQ(image.GetPixelColor(0, 1).rgbGreen, 0);
  EXPECT_TRUE(image.Resample(2, 4));  // the same size changes nothing
  EXPECT_FALSE(image.Resample(0, 4));
}

}  // namespace

namespace inplace {

// A 24-bit bitmap whose header reads as Create writes it: 3 x 2 pixels, rows
// of 12 bytes (9 and 3 padding bytes), 150 dpi.
std::vector<uint8_t> CanonicalDib() {
  // 5906 pels a metre × 0.0254 ≈ 150.01, which reads as 150 dpi.
  DibLayout layout;
  layout.width = 3;
  layout.height = 2;
  layout.xPels = 5906;
  layout.yPels = 5906;
  std::vector<uint8_t> rows;
  for (int i = 0; i < 24; ++i) rows.push_back(static_cast<uint8_t>(i * 11 + 1));
  std::vector<uint8_t> dib = MakeDib(layout, {}, rows);
  const uint32_t imageSize = 24;
  // Offset 20 of the info header is the image size field, set to the 2 rows × 12 bytes that the
  // rows take.
  std::memcpy(dib.data() + 20, &imageSize, 4);
  return dib;
}

// GetDib returning dib.data() shows the image reads the vector's own memory, so the vector must
// outlive it while it stays in place.
TEST(RasterImageInPlace, ReadsTheBitmapWhereItIsWithTheBytesACopyWouldHold) {
  std::vector<uint8_t> dib = CanonicalDib();
  RasterImage inPlace;
  ASSERT_TRUE(inPlace.CreateFromDibInPlace(dib.data(), static_cast<uint32_t>(dib.size())));
  EXPECT_TRUE(inPlace.IsInPlace());
  EXPECT_EQ(inPlace.GetDib(), dib.data());
  RasterImage copy;
  ASSERT_TRUE(copy.CreateFromDib(dib.data(), static_cast<uint32_t>(dib.size())));
  EXPECT_FALSE(copy.IsInPlace());
  ASSERT_EQ(inPlace.GetDibSize(), copy.GetDibSize());
  EXPECT_EQ(std::memcmp(inPlace.GetDib(), copy.GetDib(), copy.GetDibSize()), 0);
  EXPECT_EQ(inPlace.GetXDPI(), 150);

  // The resolution is the one thing written in place.
  inPlace.SetXDPI(300);
  int32_t pels = 0;
  // Offset 24 is the horizontal pels field, where 300 dpi is stored as 11811.
  std::memcpy(&pels, dib.data() + 24, 4);
  EXPECT_EQ(pels, 11811);
  EXPECT_TRUE(inPlace.IsInPlace());
}

// Each change, even a write through GetBits, must leave the caller's bytes untouched, end in-place
// reading, and give the same bytes as the copied image changed the same way.
TEST(RasterImageInPlace, ChangesNeverReachTheBitmapItReads) {
  const std::vector<uint8_t> original = CanonicalDib();
  using Change = std::function<void(RasterImage&)>;
  const std::vector<std::pair<const char*, Change>> changes = {
      {"set a pixel",
       [](RasterImage& image) {
         image.SetPixelColor(1, 1, RgbQuad{1, 2, 3, 0});
       }},
      {"rows", [](RasterImage& image) { image.GetBits(0)[0] = 0xEE; }},
      {"grey", [](RasterImage& image) { image.GrayScale(); }},
      {"reduce", [](RasterImage& image) { image.DecreaseBpp(1, false, nullptr, 2); }},
      {"rotate", [](RasterImage& image) { image.RotateByAngle(90, nullptr); }},
      {"resample", [](RasterImage& image) { image.Resample(7, 5); }},
  };
  for (const auto& [name, change] : changes) {
    std::vector<uint8_t> dib = original;
    RasterImage inPlace;
    ASSERT_TRUE(inPlace.CreateFromDibInPlace(dib.data(), static_cast<uint32_t>(dib.size())));
    RasterImage copy;
    ASSERT_TRUE(copy.CreateFromDib(original.data(), static_cast<uint32_t>(original.size())));
    change(inPlace);
    change(copy);
    EXPECT_FALSE(inPlace.IsInPlace()) << name;
    EXPECT_EQ(dib, original) << name;
    ASSERT_EQ(inPlace.GetDibSize(), copy.GetDibSize()) << name;
    EXPECT_EQ(std::memcmp(inPlace.GetDib(), copy.GetDib(), copy.GetDibSize()), 0) << name;
  }
}

// Only bitmaps laid out as Create writes them are read in place. A zero image size, a nonzero
// colour count at offset 32, or a palette still import, but as copies. Data one byte short is
// refused outright, leaving no image.
TEST(RasterImageInPlace, OtherBitmapsAreCopied) {
  std::vector<uint8_t> noImageSize = CanonicalDib();
  std::memset(noImageSize.data() + 20, 0, 4);
  std::vector<uint8_t> coloursUsed = CanonicalDib();
  coloursUsed[32] = 1;
  DibLayout eightBits;
  eightBits.bitCount = 8;
  std::vector<uint8_t> palette = MakeDib(eightBits, rastellotest::GreyPalette(256), {7, 0, 0, 0});
  std::vector<uint8_t> shortData = CanonicalDib();
  shortData.resize(shortData.size() - 1);
  for (std::vector<uint8_t>* dib : {&noImageSize, &coloursUsed, &palette}) {
    RasterImage image;
    EXPECT_TRUE(image.CreateFromDibInPlace(dib->data(), static_cast<uint32_t>(dib->size())));
    EXPECT_FALSE(image.IsInPlace());
  }
  RasterImage image;
  EXPECT_FALSE(
      image.CreateFromDibInPlace(shortData.data(), static_cast<uint32_t>(shortData.size())));
  EXPECT_FALSE(image.IsValid());
}

}  // namespace inplace

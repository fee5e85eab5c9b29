// Palette reduction of 24-bit images checked pixel by pixel against a plain
// nearest-entry search written here: squared red, green and blue distance,
// the first of equally near entries wins.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "rastello/image/raster_image.h"

namespace {

using rastello::RasterImage;
using rastello::RgbQuad;

uint32_t NearestBySearch(const std::vector<RgbQuad>& palette, const uint8_t* bgr) {
  uint32_t best = 0;
  int bestDistance = -1;
  for (uint32_t i = 0; i < palette.size(); ++i) {
    const int dr = palette[i].rgbRed - bgr[2];
    const int dg = palette[i].rgbGreen - bgr[1];
    const int db = palette[i].rgbBlue - bgr[0];
    const int distance = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return best;
}

// A 24-bit image whose pixels mix random colours, colours at and around the
// midpoint of the first two palette entries (exact and near ties), and runs
// of one colour, as rendered pages have.
void MakeSource(uint32_t width, uint32_t height, const std::vector<RgbQuad>& palette, uint32_t seed,
                RasterImage* made) {
  RasterImage& image = *made;
  ASSERT_TRUE(image.Create(width, height, 24));
  std::mt19937 random(seed);
  const RgbQuad& a = palette[0];
  const RgbQuad& b = palette[1];
  uint8_t run[3] = {0, 0, 0};
  uint32_t runLeft = 0;
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* pixel = image.GetBits(y);
    for (uint32_t x = 0; x < width; ++x, pixel += 3) {
      const uint32_t draw = random();
      if (runLeft > 0) {
        --runLeft;
        std::memcpy(pixel, run, 3);
        continue;
      }
      switch (draw % 4) {
        case 0:  // anywhere
          pixel[0] = static_cast<uint8_t>(draw >> 8);
          pixel[1] = static_cast<uint8_t>(draw >> 16);
          pixel[2] = static_cast<uint8_t>(draw >> 24);
          break;
        case 1:
        case 2: {  // the midpoint of entries 0 and 1, moved by -1..1 a channel
          auto near = [&](uint8_t p, uint8_t q, uint32_t bits) {
            const int value = (p + q) / 2 + static_cast<int>(bits % 3) - 1;
            return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
          };
          pixel[0] = near(a.rgbBlue, b.rgbBlue, draw >> 4);
          pixel[1] = near(a.rgbGreen, b.rgbGreen, draw >> 8);
          pixel[2] = near(a.rgbRed, b.rgbRed, draw >> 12);
          break;
        }
        default:  // a run of the colour before
          std::memcpy(pixel, x > 0 ? pixel - 3 : run, 3);
          std::memcpy(run, pixel, 3);
          runLeft = (draw >> 8) % 40;
          break;
      }
    }
  }
}

// A second image with the same pixels, to reduce while the source stays.
void CopyInto(const RasterImage& source, RasterImage* copy) {
  ASSERT_TRUE(copy->CreateFromDib(source.GetDib(), static_cast<uint32_t>(source.GetDibSize())));
}

// The rows DecreaseBpp must give, packed here from the search above, with
// bits and bytes past the width zero.
std::vector<uint8_t> ExpectedRows(const RasterImage& source, const std::vector<RgbQuad>& palette,
                                  uint32_t bits) {
  const uint32_t width = source.GetWidth();
  const uint32_t rowBytes = (width * bits + 31) / 32 * 4;
  std::vector<uint8_t> rows(static_cast<size_t>(rowBytes) * source.GetHeight(), 0);
  for (uint32_t y = 0; y < source.GetHeight(); ++y) {
    uint8_t* out = rows.data() + static_cast<size_t>(y) * rowBytes;
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t index = NearestBySearch(palette, source.GetBits(y) + 3 * x);
      const uint32_t bit = x * bits;
      out[bit / 8] = static_cast<uint8_t>(out[bit / 8] | (index << (8 - bits - bit % 8)));
    }
  }
  return rows;
}

std::vector<uint8_t> RowsOf(const RasterImage& image) {
  const uint8_t* first = image.GetBits(0);
  return std::vector<uint8_t>(first,
                              first + static_cast<size_t>(image.GetEffWidth()) * image.GetHeight());
}

const uint32_t kWidths[] = {1, 7, 8, 9, 33, 64, 101, 250};

TEST(RasterImageReduce, TwoEntryPalettesMatchTheSearch) {
  const std::vector<std::vector<RgbQuad>> palettes = {
      {{0, 0, 0, 0}, {255, 255, 255, 0}},   // black and white
      {{255, 255, 255, 0}, {0, 0, 0, 0}},   // the same, swapped
      {{0, 0, 0, 0}, {2, 2, 2, 0}},         // (1, 1, 1) is equally near both
      {{0, 0, 10, 0}, {0, 10, 0, 0}},       // ties wherever red equals green
      {{90, 30, 200, 0}, {5, 220, 31, 0}},  // arbitrary colours
      {{0, 255, 0, 0}, {255, 0, 255, 0}},   // opposite corners
      {{9, 8, 7, 0}, {9, 8, 7, 0}},         // equal entries: always the first
      {{255, 255, 255, 0}, {254, 255, 255, 0}},
  };
  uint32_t seed = 1;
  for (const std::vector<RgbQuad>& palette : palettes) {
    for (uint32_t width : kWidths) {
      SCOPED_TRACE(testing::Message() << "palette " << seed % 100 << " width " << width);
      RasterImage source;
      MakeSource(width, 5, palette, seed++, &source);
      const std::vector<uint8_t> expected = ExpectedRows(source, palette, 1);

      RasterImage oneBit;
      CopyInto(source, &oneBit);
      ASSERT_TRUE(oneBit.DecreaseBpp(1, false, palette.data(), 2));
      EXPECT_EQ(RowsOf(oneBit), expected);
      EXPECT_EQ(std::memcmp(oneBit.GetPalette(), palette.data(), 2 * sizeof(RgbQuad)), 0);

      // The same two entries in a 4-bit image take the general search.
      RasterImage fourBit;
      CopyInto(source, &fourBit);
      ASSERT_TRUE(fourBit.DecreaseBpp(4, false, palette.data(), 2));
      for (uint32_t y = 0; y < source.GetHeight(); ++y) {
        for (uint32_t x = 0; x < width; ++x) {
          ASSERT_EQ(fourBit.GetPixelIndex(static_cast<int>(x), static_cast<int>(y)),
                    oneBit.GetPixelIndex(static_cast<int>(x), static_cast<int>(y)))
              << x << "," << y;
        }
      }
    }
  }
}

TEST(RasterImageReduce, NoPaletteMeansBlackAndWhite) {
  const std::vector<RgbQuad> blackWhite = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  RasterImage source;
  MakeSource(37, 4, blackWhite, 99, &source);
  RasterImage reduced;
  CopyInto(source, &reduced);
  ASSERT_TRUE(reduced.DecreaseBpp(1, false, nullptr, 0));
  EXPECT_EQ(RowsOf(reduced), ExpectedRows(source, blackWhite, 1));
}

TEST(RasterImageReduce, LargerPalettesMatchTheSearch) {
  std::mt19937 random(7);
  for (uint32_t bits : {4u, 8u}) {
    std::vector<RgbQuad> palette(1u << bits);
    for (RgbQuad& entry : palette) {
      const uint32_t draw = random();
      entry = RgbQuad{static_cast<uint8_t>(draw), static_cast<uint8_t>(draw >> 8),
                      static_cast<uint8_t>(draw >> 16), 0};
    }
    palette[1] = RgbQuad{0, 0, 0, 0};
    palette[2] = RgbQuad{2, 2, 2, 0};  // (1, 1, 1) ties between entries 1 and 2
    palette[5] = palette[3];           // a copy later in the palette never wins
    for (uint32_t width : kWidths) {
      SCOPED_TRACE(testing::Message() << bits << " bits, width " << width);
      std::vector<RgbQuad> tieFirst = {palette[1], palette[2]};
      RasterImage source;
      MakeSource(width, 6, tieFirst, width * bits, &source);
      RasterImage reduced;
      CopyInto(source, &reduced);
      ASSERT_TRUE(
          reduced.DecreaseBpp(bits, false, palette.data(), static_cast<uint32_t>(palette.size())));
      EXPECT_EQ(RowsOf(reduced), ExpectedRows(source, palette, bits));
    }
  }
}

}  // namespace

#include "rastello/image/color_quantizer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/rastello/dib_builder.h"

namespace {

using rastello::ColorQuantizer;
using rastello::RasterImage;
using rastello::RgbQuad;

// An 8-bit image with the identity grey palette and these grey levels as
// its pixels, in one row.
void GreyRow(RasterImage* image, const std::vector<uint8_t>& levels) {
  ASSERT_TRUE(image->Create(static_cast<uint32_t>(levels.size()), 1, 8));
  for (int i = 0; i < 256; ++i)
    image->GetPalette()[i] = RgbQuad{uint8_t(i), uint8_t(i), uint8_t(i), 0};
  for (size_t x = 0; x < levels.size(); ++x)
    image->SetPixelIndex(static_cast<int>(x), 0, levels[x]);
}

std::vector<RgbQuad> Quantize(const RasterImage& image, uint32_t maxColors, uint32_t colorBits,
                              int* result = nullptr) {
  ColorQuantizer quantizer(maxColors, colorBits);
  const int added = quantizer.AddImage(image.GetDib());
  if (result != nullptr) *result = added;
  std::vector<RgbQuad> palette(256, RgbQuad{1, 2, 3, 4});
  const uint32_t written = quantizer.FillPalette(palette.data());
  for (uint32_t i = written; i < palette.size(); ++i) {
    // Entries beyond those written are untouched.
    EXPECT_TRUE(rastellotest::SameColor(palette[i], RgbQuad{1, 2, 3, 4}));
  }
  palette.resize(written);
  return palette;
}

TEST(ColorQuantizer, OneColourGivesOneEntry) {
  RasterImage image;
  rastellotest::Fill24(&image, 7, 3, [](uint32_t, uint32_t) { return RgbQuad{10, 200, 30, 0}; });
  for (uint32_t bits : {7u, 8u}) {
    const auto palette = Quantize(image, 256, bits);
    ASSERT_EQ(palette.size(), 1u);
    EXPECT_TRUE(rastellotest::SameColor(palette[0], RgbQuad{10, 200, 30, 0}));
  }
}

TEST(ColorQuantizer, GreyRampWithSevenBitsGivesPairMeans) {
  std::vector<uint8_t> levels;
  for (int i = 255; i >= 0; --i) levels.push_back(static_cast<uint8_t>(i));
  RasterImage image;
  GreyRow(&image, levels);
  const auto palette = Quantize(image, 256, 7);
  ASSERT_EQ(palette.size(), 128u);
  for (int j = 0; j < 128; ++j) {
    // The mean of 2j and 2j + 1, truncated, in ascending order.
    EXPECT_TRUE(rastellotest::SameColor(palette[j],
                                        RgbQuad{uint8_t(2 * j), uint8_t(2 * j), uint8_t(2 * j), 0}))
        << j;
  }
}

TEST(ColorQuantizer, GreyRampWithSixteenColoursStaysGreyAndAscending) {
  std::vector<uint8_t> levels;
  for (int i = 0; i < 256; ++i) levels.push_back(static_cast<uint8_t>(i));
  RasterImage image;
  GreyRow(&image, levels);
  ColorQuantizer quantizer(16, 8);
  ASSERT_EQ(quantizer.AddImage(image.GetDib()), 1);
  EXPECT_LE(quantizer.LeafCount(), 16u);
  std::vector<RgbQuad> palette(16);
  const uint32_t written = quantizer.FillPalette(palette.data());
  ASSERT_GE(written, 2u);
  ASSERT_LE(written, 16u);
  for (uint32_t i = 0; i < written; ++i) {
    EXPECT_EQ(palette[i].rgbRed, palette[i].rgbGreen);
    EXPECT_EQ(palette[i].rgbRed, palette[i].rgbBlue);
    if (i > 0) {
      EXPECT_GT(palette[i].rgbRed, palette[i - 1].rgbRed);
    }
  }
  // The first greys were folded last: the darkest entry covers a narrow range.
  EXPECT_LT(palette[0].rgbRed, 16);
  EXPECT_GT(palette[written - 1].rgbRed, 128);
}

TEST(ColorQuantizer, MergeFoldsTheNewestNodeOfTheDeepestLevel) {
  // With 8 colour bits the parent of greys 2j and 2j + 1 is a level-7 node.
  // Greys 4, 6, ..., 26 open twelve of them, then 0, 1 and 2, 3 open two
  // more with two leaves each: 16 leaves. Grey 5 joins the node of 4 and
  // makes a 17th leaf; the newest level-7 node is the one of 2 and 3, which
  // is folded into one entry (2 + 3) / 2 = 2. Folding the oldest (4 and 5)
  // or a node of a higher level would give other entries.
  std::vector<uint8_t> levels;
  for (int grey = 4; grey <= 26; grey += 2) levels.push_back(static_cast<uint8_t>(grey));
  for (int grey : {0, 1, 2, 3, 5}) levels.push_back(static_cast<uint8_t>(grey));
  RasterImage image;
  GreyRow(&image, levels);
  const auto palette = Quantize(image, 16, 8);
  const int expected[] = {0, 1, 2, 4, 5, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26};
  ASSERT_EQ(palette.size(), std::size(expected));
  for (size_t i = 0; i < palette.size(); ++i) {
    EXPECT_TRUE(rastellotest::SameColor(
        palette[i], RgbQuad{uint8_t(expected[i]), uint8_t(expected[i]), uint8_t(expected[i]), 0}))
        << i << ": " << int(palette[i].rgbRed);
  }
}

TEST(ColorQuantizer, ManyColoursNeverExceedTheBuffer) {
  RasterImage image;
  rastellotest::Fill24(&image, 97, 61, [](uint32_t x, uint32_t y) {
    return RgbQuad{uint8_t(x * 37 + y), uint8_t(y * 41 + x * 3), uint8_t((x * y) * 7), 0};
  });
  for (uint32_t maxColors : {16u, 256u}) {
    const auto palette = Quantize(image, maxColors, maxColors == 16 ? 8 : 7);
    EXPECT_GT(palette.size(), maxColors / 2);
    EXPECT_LE(palette.size(), maxColors);
  }
}

TEST(ColorQuantizer, TreeOrderFollowsTheInterleavedBits) {
  RasterImage image;
  // Red sorts first, then green, then blue (index = r << 2 | g << 1 | b).
  const RgbQuad colors[] = {
      {255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {0, 0, 0, 0}, {255, 255, 255, 0}};
  rastellotest::Fill24(&image, 5, 2, [&](uint32_t x, uint32_t) { return colors[x]; });
  const auto palette = Quantize(image, 16, 8);
  ASSERT_EQ(palette.size(), 5u);
  const RgbQuad expected[] = {
      {0, 0, 0, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {255, 255, 255, 0}};
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(rastellotest::SameColor(palette[i], expected[i])) << i;
}

TEST(ColorQuantizer, PaletteImagesReadTheirIndexesFromTheHighBits) {
  // 1 bit: the leftmost pixel is the most significant bit.
  const auto oneBit =
      rastellotest::MakeDib({1, 1, 1, 0, 0, 0, 2}, {{0, 0, 0, 0}, {9, 9, 9, 0}}, {0x80, 0, 0, 0});
  ColorQuantizer a(16, 8);
  ASSERT_EQ(a.AddImage(oneBit.data()), 1);
  RgbQuad entry{};
  ASSERT_EQ(a.FillPalette(&entry), 1u);
  EXPECT_EQ(entry.rgbRed, 9);
  // 4 bits: the high nibble is the first pixel.
  auto palette16 = rastellotest::GreyPalette(16);
  const auto fourBit = rastellotest::MakeDib({1, 1, 4, 0, 0, 0, 16}, palette16, {0x5A, 0, 0, 0});
  ColorQuantizer b(16, 8);
  ASSERT_EQ(b.AddImage(fourBit.data()), 1);
  ASSERT_EQ(b.FillPalette(&entry), 1u);
  EXPECT_EQ(entry.rgbRed, 5 * 17);
}

TEST(ColorQuantizer, FewerThanSixteenColoursGroupNeighbouringLeaves) {
  // Greys 0, 16, ..., 240, grey 16i on i + 1 pixels: 16 leaves.
  std::vector<uint8_t> levels;
  for (int i = 0; i < 16; ++i) levels.insert(levels.end(), i + 1, static_cast<uint8_t>(16 * i));
  RasterImage image;
  GreyRow(&image, levels);
  const struct {
    uint32_t colors;
    std::vector<int> greys;
  } cases[] = {
      {8, {10, 41, 72, 104, 136, 168, 200, 232}}, {5, {21, 66, 113, 160, 217}}, {16, {}}, {0, {}}};
  for (const auto& c : cases) {
    const auto palette = Quantize(image, c.colors, 8);
    if (c.colors == 16) {
      ASSERT_EQ(palette.size(), 16u);
      for (int i = 0; i < 16; ++i) EXPECT_EQ(palette[i].rgbRed, 16 * i);
      continue;
    }
    ASSERT_EQ(palette.size(), c.greys.size()) << c.colors;
    for (size_t i = 0; i < c.greys.size(); ++i)
      EXPECT_EQ(palette[i].rgbGreen, c.greys[i]) << c.colors << " " << i;
  }
}

TEST(ColorQuantizer, ColourBitsAboveEightActAsEight) {
  RasterImage image;
  rastellotest::Fill24(&image, 40, 40, [](uint32_t x, uint32_t y) {
    return RgbQuad{uint8_t(x * 6 + 1), uint8_t(y * 6), uint8_t(x + y), 0};
  });
  const auto eight = Quantize(image, 16, 8);
  const auto nine = Quantize(image, 16, 9);
  ASSERT_EQ(eight.size(), nine.size());
  for (size_t i = 0; i < eight.size(); ++i) EXPECT_TRUE(rastellotest::SameColor(eight[i], nine[i]));
}

TEST(ColorQuantizer, RefusesOtherDepthsAndEmptyBitmaps) {
  for (uint16_t bits : {16, 32, 2}) {
    const auto dib = rastellotest::MakeDib({2, 2, bits}, {}, std::vector<uint8_t>(16, 0xFF));
    int result = -1;
    ColorQuantizer quantizer(256, 7);
    result = quantizer.AddImage(dib.data());
    EXPECT_EQ(result, 0) << bits;
    RgbQuad entry{};
    EXPECT_EQ(quantizer.FillPalette(&entry), 0u);
  }
  const auto empty = rastellotest::MakeDib({0, 5, 24}, {}, {});
  ColorQuantizer quantizer(256, 7);
  EXPECT_EQ(quantizer.AddImage(empty.data()), 1);
  EXPECT_EQ(quantizer.LeafCount(), 0u);
}

TEST(ColorQuantizer, WhiteOfALargePageDoesNotWrap) {
  // 17.2 million white pixels in one leaf: 255 times that passes 2^32.
  RasterImage image;
  ASSERT_TRUE(image.Create(4200, 4100, 8));
  image.GetPalette()[0] = RgbQuad{255, 255, 255, 0};
  const auto palette = Quantize(image, 256, 7);
  ASSERT_EQ(palette.size(), 1u);
  EXPECT_TRUE(rastellotest::SameColor(palette[0], RgbQuad{255, 255, 255, 0}));
}

// Runs of one colour in a 24-bit image must build the same tree as the same
// pixels read one by one through a palette, merges between them included.
TEST(ColorQuantizer, RunsInTrueColourMatchThePalettePath) {
  std::mt19937 random(11);
  RasterImage indexed;
  ASSERT_TRUE(indexed.Create(97, 23, 8));
  for (int i = 0; i < 256; ++i) {
    const uint32_t draw = random();
    indexed.GetPalette()[i] = RgbQuad{uint8_t(draw), uint8_t(draw >> 8), uint8_t(draw >> 16), 0};
  }
  uint8_t index = 0;
  for (int y = 0; y < 23; ++y) {
    for (int x = 0; x < 97; ++x) {
      const uint32_t draw = random();
      if (draw % 3 == 0) index = static_cast<uint8_t>(draw >> 8);  // runs of about three pixels
      indexed.SetPixelIndex(x, y, (draw >> 16) % 50 == 0 ? 255 : index);
    }
  }
  RasterImage trueColour;
  rastellotest::Fill24(&trueColour, 97, 23, [&](uint32_t x, uint32_t y) {
    return indexed.GetPixelColor(static_cast<int>(x), static_cast<int>(y));
  });
  const struct {
    uint32_t maxColors, colorBits;
  } settings[] = {{256, 7}, {16, 8}, {4, 8}, {256, 2}};
  for (const auto& setting : settings) {
    SCOPED_TRACE(testing::Message()
                 << setting.maxColors << " colours, " << setting.colorBits << " bits");
    const auto expected = Quantize(indexed, setting.maxColors, setting.colorBits);
    const auto palette = Quantize(trueColour, setting.maxColors, setting.colorBits);
    ASSERT_EQ(palette.size(), expected.size());
    for (size_t i = 0; i < palette.size(); ++i)
      EXPECT_TRUE(rastellotest::SameColor(palette[i], expected[i])) << i;
  }
}

TEST(ReduceWithQuantizer, UnfilledEntriesRepeatTheFirstAndAreNeverUsed) {
  RasterImage image;
  const RgbQuad colors[] = {{0, 0, 200, 0}, {40, 40, 40, 0}, {250, 250, 250, 0}};
  rastellotest::Fill24(&image, 3, 1, [&](uint32_t x, uint32_t) { return colors[x]; });
  ASSERT_TRUE(rastello::ReduceWithQuantizer(image, 4));
  ASSERT_EQ(image.GetBpp(), 4u);
  for (int x = 0; x < 3; ++x) {
    EXPECT_TRUE(rastellotest::SameColor(image.GetPixelColor(x, 0), colors[x]));
    EXPECT_LT(image.GetPixelIndex(x, 0), 3);
  }
  for (int i = 3; i < 16; ++i)
    EXPECT_TRUE(rastellotest::SameColor(image.GetPalette()[i], image.GetPalette()[0]));
}

}  // namespace

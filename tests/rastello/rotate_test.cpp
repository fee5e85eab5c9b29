/*
 * Checks RasterImage rotation through its two entry points. RotateWithSize reports the turned size
 * and can write into a separate destination image, while RotateByAngle turns the image in place.
 * Pictures are built here with each pixel's colour encoding its position, so a read-back colour
 * tells which source pixel landed there. The tests cover the turned size for many angles including
 * negative and full turns, and the exact mapping at 90 degrees. They also check that both entry
 * points give byte-identical results at 1, 4, 8 and 24 bits, that an empty image is refused, and
 * what happens to resolution.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "rastello/image/raster_image.h"
#include "tests/rastello/dib_builder.h"

namespace {

using rastello::RasterImage;
using rastello::RgbQuad;

// Each pixel's colour encodes its position: blue = x, green = y, red = 7.
void FillWithPositions(RasterImage* image, uint32_t width, uint32_t height) {
  // Red is fixed at 7, so a channel mix-up in the turned image would show.
  rastellotest::Fill24(image, width, height, [](uint32_t x, uint32_t y) {
    return RgbQuad{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7, 0};
  });
}

TEST(RasterImageRotate, TurnedSizes) {
  // Cases for a 100 x 50 source. At 30 degrees the width spans 100·cos30 + 50·sin30 ≈ 111.6, and
  // with one half added and the fraction dropped that gives 112. The height spans 100·sin30 +
  // 50·cos30 ≈ 93.3, giving 93. A quarter turn either way, or 270, swaps the sides, and 360
  // matches 0.
  struct Case {
    float angle;
    int width, height;
  } cases[] = {{90, 50, 100}, {-90, 50, 100}, {270, 50, 100}, {180, 100, 50}, {45, 106, 106},
               {30, 112, 93}, {1, 101, 52},   {0, 100, 50},   {360, 100, 50}};
  for (const Case& c : cases) {
    RasterImage image;
    FillWithPositions(&image, 100, 50);
    int width = -1;
    int height = -1;
    // width and height start at -1 so the test sees that RotateWithSize wrote them; with a null
    // destination the image itself takes the new size.
    ASSERT_TRUE(image.RotateWithSize(c.angle, &width, &height, nullptr)) << c.angle;
    EXPECT_EQ(width, c.width) << c.angle;
    EXPECT_EQ(height, c.height) << c.angle;
    EXPECT_EQ(image.GetWidth(), static_cast<uint32_t>(c.width)) << c.angle;
    EXPECT_EQ(image.GetHeight(), static_cast<uint32_t>(c.height)) << c.angle;
  }
}

// Sizes whose span plus one half falls just short of a whole number. The
// corners are single precision, but their span is summed exactly: with
// 18 x 83 at 18 degrees the corners' y values are 78.9376907 and -5.56230593
// (as floats), and 78.9376907 + 0.5 + 5.56230593 is 84.9999966, so 84 rows.
TEST(RasterImageRotate, SizeIsSummedWithoutRoundingTheSpan) {
  // 108 degrees is a quarter turn more than 18, so the 18 x 83 case comes back with width and
  // height swapped.
  struct Case {
    float angle;
    uint32_t sourceWidth, sourceHeight;
    int width, height;
  } cases[] = {{18, 18, 83, 43, 84},  {23, 144, 148, 190, 192},   {36, 132, 79, 153, 141},
               {108, 18, 83, 84, 43}, {-348, 1181, 2, 1156, 247}, {53, 89, 122, 151, 144}};
  for (const Case& c : cases) {
    RasterImage image;
    // An 8-bit image of any content is enough, since only the sizes are checked.
    ASSERT_TRUE(image.Create(c.sourceWidth, c.sourceHeight, 8));
    int width = -1;
    int height = -1;
    ASSERT_TRUE(image.RotateWithSize(c.angle, &width, &height, nullptr)) << c.angle;
    EXPECT_EQ(width, c.width) << c.angle << " " << c.sourceWidth << "x" << c.sourceHeight;
    EXPECT_EQ(height, c.height) << c.angle << " " << c.sourceWidth << "x" << c.sourceHeight;
    EXPECT_EQ(image.GetWidth(), static_cast<uint32_t>(c.width));
    EXPECT_EQ(image.GetHeight(), static_cast<uint32_t>(c.height));
  }
}

TEST(RasterImageRotate, NinetyDegreesMapsRowsToColumns) {
  RasterImage image;
  FillWithPositions(&image, 100, 50);
  // The first pixel of the bottom row is what positions outside give.
  image.SetPixelColor(0, 0, RgbQuad{200, 201, 202, 0});
  // Resolution set before the turn must survive it.
  image.SetXDPI(150);
  ASSERT_TRUE(image.RotateByAngle(90, nullptr));
  ASSERT_EQ(image.GetWidth(), 50u);
  ASSERT_EQ(image.GetHeight(), 100u);
  EXPECT_EQ(image.GetXDPI(), 150);
  for (int x = 0; x < 50; ++x) {
    // Row 0 would come from source column 100: the outside value.
    const RgbQuad outside = image.GetPixelColor(x, 0);
    EXPECT_EQ(outside.rgbBlue, 200);
    EXPECT_EQ(outside.rgbGreen, 201);
  }
  // Output row k comes from source column 100 - k, and output column x from source row x. So row
  // 1, column 0 holds source pixel (99, 0): blue 99, green 0.
  for (int k = 1; k < 100; ++k) {
    for (int x = 0; x < 50; ++x) {
      const RgbQuad color = image.GetPixelColor(x, k);
      ASSERT_EQ(color.rgbBlue, 100 - k) << "row " << k << " column " << x;
      ASSERT_EQ(color.rgbGreen, x) << "row " << k << " column " << x;
    }
  }
}

TEST(RasterImageRotate, ZeroAndFullTurnKeepThePixels) {
  // Both angles must leave every pixel where it was, not just the size.
  for (float angle : {0.0f, 360.0f}) {
    RasterImage image;
    FillWithPositions(&image, 100, 50);
    ASSERT_TRUE(image.RotateByAngle(angle, nullptr));
    for (int y = 0; y < 50; ++y) {
      for (int x = 0; x < 100; ++x) {
        const RgbQuad color = image.GetPixelColor(x, y);
        ASSERT_EQ(color.rgbBlue, x) << angle;
        ASSERT_EQ(color.rgbGreen, y) << angle;
      }
    }
  }
}

TEST(RasterImageRotate, BothOperationsGiveTheSamePixelsAndPalettesFollow) {
  // The same picture at each depth is turned two ways: into a separate destination and in place.
  for (uint32_t bpp : {1u, 4u, 8u, 24u}) {
    RasterImage a;
    ASSERT_TRUE(a.Create(37, 21, bpp));
    // Palette entries differ by index, so a palette that fails to follow the pixels shows up in
    // the byte comparison.
    for (uint32_t i = 0; i < a.GetNumColors(); ++i)
      a.GetPalette()[i] = RgbQuad{uint8_t(i), 0, uint8_t(255 - i), 0};
    for (int y = 0; y < 21; ++y) {
      for (int x = 0; x < 37; ++x) {
        if (bpp == 24) {
          a.SetPixelColor(x, y, RgbQuad{uint8_t(x * 5), uint8_t(y * 9), uint8_t(x ^ y), 0});
        } else {
          // The modulo keeps each index inside the palette of 2, 16 or 256 entries.
          a.SetPixelIndex(x, y, static_cast<uint8_t>((x * 3 + y) % a.GetNumColors()));
        }
      }
    }
    RasterImage b;
    b.Create(37, 21, bpp);
    // b is made a byte copy of a: palette entries are 4 bytes each, and the pixel block is the
    // padded row width times 21 rows.
    if (bpp <= 8) std::memcpy(b.GetPalette(), a.GetPalette(), a.GetNumColors() * 4);
    std::memcpy(b.GetBits(0), a.GetBits(0), a.GetEffWidth() * 21);
    RasterImage turned;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(a.RotateWithSize(33, &width, &height, &turned));
    ASSERT_TRUE(b.RotateByAngle(33, nullptr));
    EXPECT_EQ(a.GetWidth(), 37u);  // the source stays when a destination is given
    ASSERT_EQ(turned.GetWidth(), static_cast<uint32_t>(width));
    ASSERT_EQ(b.GetWidth(), static_cast<uint32_t>(width));
    ASSERT_EQ(b.GetHeight(), static_cast<uint32_t>(height));
    ASSERT_EQ(turned.GetDibSize(), b.GetDibSize());
    // Everything after the 40-byte info header, that is palette and pixels, must match byte for
    // byte.
    EXPECT_EQ(0, std::memcmp(turned.GetDib() + 40, b.GetDib() + 40, b.GetDibSize() - 40)) << bpp;
  }
}

TEST(RasterImageRotate, EmptyImageIsNotTurned) {
  RasterImage image;
  int width = 11;
  int height = 12;
  // A failed call leaves the size outputs as they were, 11 and 12.
  EXPECT_FALSE(image.RotateWithSize(90, &width, &height, nullptr));
  EXPECT_EQ(width, 11);
  EXPECT_EQ(height, 12);
  EXPECT_FALSE(image.RotateByAngle(45, nullptr));
}

TEST(RasterImageRotate, TurnedHeaderStatesTheDefaultResolution) {
  RasterImage image;
  FillWithPositions(&image, 10, 5);
  image.SetXDPI(300);
  image.SetYDPI(300);
  ASSERT_TRUE(image.RotateByAngle(90, nullptr));
  // The header's pixels-per-metre is 3780 although 300 dpi was set, while GetXDPI still reports
  // 300, so the dpi is held apart from that header field.
  EXPECT_EQ(image.GetInfoHeader()->biXPelsPerMeter, 3780);
  EXPECT_EQ(image.GetXDPI(), 300);
}

}  // namespace

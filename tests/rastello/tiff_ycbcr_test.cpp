// The YCbCr conversion of JPEG pages and its code arithmetic.
#include <gtest/gtest.h>

#include <array>

#include "rastello/image/ycbcr_strip_writer.h"

namespace {

using rastello::YCbCrStripWriter;

// An input colour and the three stored codes, in Y, Cb, Cr order, that the writer must produce for
// it; the grey and black rows expect both chroma codes at 128.
struct ColourCase {
  std::array<uint8_t, 3> rgb;
  std::array<int, 3> ycbcr;
};

TEST(YCbCrStripWriter, ConvertsColoursToStoredCodes) {
  const ColourCase cases[] = {
      {{255, 255, 255}, {255, 128, 128}},
      {{0, 0, 0}, {0, 128, 128}},
      {{128, 128, 128}, {128, 128, 128}},
      {{255, 0, 0}, {76, 85, 255}},
      {{0, 255, 0}, {150, 44, 21}},
      {{0, 0, 255}, {29, 255, 107}},
      {{255, 255, 0}, {226, 1, 149}},
      // Worked in single precision; in double these give luma 22 and Cr 71.
      {{0, 36, 12}, {23, 122, 112}},
      {{0, 115, 115}, {81, 147, 70}},
  };
  YCbCrStripWriter writer;
  writer.InitLumaTables();
  // One strip of two rows holding every colour, each pixel its own block.
  constexpr uint32_t kWidth = std::size(cases);
  std::array<uint8_t, kWidth * 2 * 3> rows{};
  // Colour i sits at column i of the first row and at column kWidth - 1 - i of the second, so with
  // kWidth = 9 colour 0 is checked at pixels 0 and 17 and each colour at two places.
  for (uint32_t i = 0; i < kWidth; ++i) {
    for (int c = 0; c < 3; ++c) {
      rows[3 * i + c] = cases[i].rgb[c];
      rows[3 * (2 * kWidth - 1 - i) + c] = cases[i].rgb[c];  // second row reversed
    }
  }
  std::array<uint8_t, kWidth * 2 * 3> out{};
  writer.ConvertStripToYCbCr(out.data(), rows.data(), 2, kWidth);
  for (uint32_t i = 0; i < kWidth; ++i) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(out[3 * i + c], cases[i].ycbcr[c]) << "colour " << i << " component " << c;
      EXPECT_EQ(out[3 * (2 * kWidth - 1 - i) + c], cases[i].ycbcr[c]) << "row 2 colour " << i;
    }
  }
}

TEST(YCbCrStripWriter, StripsConvertEveryColourAsSingleBlocksDo) {
  // Whole strips take a shorter road for 1 x 1 blocks; it must store the
  // same three bytes as the block conversion for each of the 2^24 colours.
  YCbCrStripWriter writer;
  writer.InitLumaTables();
  std::array<uint8_t, 256 * 3> row{};
  std::array<uint8_t, 256 * 3> strip{};
  std::array<uint8_t, 3> block{};
  // Counting instead of asserting inside the loop turns a difference that affects every colour
  // into one failure rather than up to 2^24 messages.
  int mismatches = 0;
  for (int red = 0; red < 256; ++red) {
    for (int green = 0; green < 256; ++green) {
      for (int blue = 0; blue < 256; ++blue) {
        row[3 * blue] = static_cast<uint8_t>(red);
        row[3 * blue + 1] = static_cast<uint8_t>(green);
        row[3 * blue + 2] = static_cast<uint8_t>(blue);
      }
      // One call converts 256 pixels that share red and green; the 65536 calls together cover
      // every colour.
      writer.ConvertStripToYCbCr(strip.data(), row.data(), 1, 256);
      for (int blue = 0; blue < 256; ++blue) {
        // Each pixel is converted again on its own and must give the same three bytes as the
        // strip.
        writer.ConvertBlockToYCbCr(block.data(), &row[3 * blue], 1, 1, 256);
        if (block[0] != strip[3 * blue] || block[1] != strip[3 * blue + 1] ||
            block[2] != strip[3 * blue + 2]) {
          ++mismatches;
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(YCbCrStripWriter, RunsOfOneColourKeepTheirCodes) {
  YCbCrStripWriter writer;
  writer.InitLumaTables();
  // Nine pixels: two white, three red, one white, two black, one yellow; each expected triple
  // repeats that colour's codes from the first test, so neither a repeated neighbour nor a return
  // to an earlier colour may change a code.
  const uint8_t rgb[] = {255, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0,   0,   255, 0,
                         0,   255, 255, 255, 0,   0,   0,   0, 0, 0,   255, 255, 0};
  const uint8_t expected[] = {255, 128, 128, 255, 128, 128, 76,  85, 255, 76,  85,  255, 76, 85,
                              255, 255, 128, 128, 0,   128, 128, 0,  128, 128, 226, 1,   149};
  uint8_t out[sizeof rgb] = {};
  writer.ConvertStripToYCbCr(out, rgb, 1, sizeof rgb / 3);
  for (size_t i = 0; i < sizeof rgb; ++i) EXPECT_EQ(out[i], expected[i]) << "byte " << i;
}

TEST(YCbCrStripWriter, ToCodeClampedRoundsAndCapsAt255) {
  struct Case {
    float value, black, white;
    int range, code;
  };
  // Each expected code is black plus value, rounded to the nearest integer and capped at white:
  // 128 - 43.03 = 84.97 gives 85, 128 - 127.4 = 0.6 gives 1, and 128 + 127.5 = 255.5 caps at 255.
  const Case cases[] = {
      {0.0f, 0, 255, 255, 0},       {76.245f, 0, 255, 255, 76},   {254.5f, 0, 255, 255, 255},
      {255.4f, 0, 255, 255, 255},   {300.0f, 0, 255, 255, 255},   {0.0f, 128, 255, 127, 128},
      {-43.03f, 128, 255, 127, 85}, {127.5f, 128, 255, 127, 255}, {-127.4f, 128, 255, 127, 1},
      {126.4f, 128, 255, 127, 254},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(YCbCrStripWriter::ToCodeClamped(c.value, c.black, c.white, c.range), c.code)
        << c.value;
  }
}

TEST(YCbCrStripWriter, RoundUpMultiple) {
  // Zero stays zero, 1 rounds up to 8, an exact multiple such as 16 is kept, and a multiple of 1
  // leaves any value unchanged.
  EXPECT_EQ(YCbCrStripWriter::RoundUpMultiple(0, 8), 0u);
  EXPECT_EQ(YCbCrStripWriter::RoundUpMultiple(1, 8), 8u);
  EXPECT_EQ(YCbCrStripWriter::RoundUpMultiple(16, 8), 16u);
  EXPECT_EQ(YCbCrStripWriter::RoundUpMultiple(17, 1), 17u);
}

}  // namespace

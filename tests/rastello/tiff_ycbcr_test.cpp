// The YCbCr conversion of JPEG pages and its code arithmetic.
#include <gtest/gtest.h>

#include <array>

#include "rastello/ycbcr_strip_writer.h"

namespace {

using rastello::YCbCrStripWriter;

struct ColourCase {
  std::array<uint8_t, 3> rgb;
  std::array<int, 3> ycbcr;
};

TEST(YCbCrStripWriter, ConvertsColoursToStoredCodes) {
  const ColourCase cases[] = {
      {{255, 255, 255}, {255, 128, 128}}, {{0, 0, 0}, {0, 128, 128}},   {{128, 128, 128}, {128, 128, 128}},
      {{255, 0, 0}, {76, 85, 255}},       {{0, 255, 0}, {150, 44, 21}}, {{0, 0, 255}, {29, 255, 107}},
      {{255, 255, 0}, {226, 1, 149}},
  };
  YCbCrStripWriter writer;
  writer.InitLumaTables();
  // One strip of two rows holding every colour, each pixel its own block.
  constexpr uint32_t kWidth = std::size(cases);
  std::array<uint8_t, kWidth * 2 * 3> rows{};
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

TEST(YCbCrStripWriter, ToCodeClampedRoundsAndCapsAt255) {
  struct Case {
    float value, black, white;
    int range, code;
  };
  const Case cases[] = {
      {0.0f, 0, 255, 255, 0},    {76.245f, 0, 255, 255, 76}, {254.5f, 0, 255, 255, 255},
      {255.4f, 0, 255, 255, 255}, {300.0f, 0, 255, 255, 255}, {0.0f, 128, 255, 127, 128},
      {-43.03f, 128, 255, 127, 85}, {127.5f, 128, 255, 127, 255}, {-127.4f, 128, 255, 127, 1},
      {126.4f, 128, 255, 127, 254},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(YCbCrStripWriter::ToCodeClamped(c.value, c.black, c.white, c.range), c.code) << c.value;
  }
}

TEST(YCbCrStripWriter, RoundUpMultiple) {
  EXPECT_EQ(YCbCrStripWriter::RoundUpMultiple(0, 8), 0u);
  EXPECT_EQ(YCbCrStripWriter::RoundUpMultiple(1, 8), 8u);
  EXPECT_EQ(YCbCrStripWriter::RoundUpMultiple(16, 8), 16u);
  EXPECT_EQ(YCbCrStripWriter::RoundUpMultiple(17, 1), 17u);
}

}  // namespace

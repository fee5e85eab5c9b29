// The image-option rules on their own: colour lists, widgets per type,
// compression radios per colour, page sizes, the resolution clamp and the
// prefix look-up of the combos.
#include "app/image_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/job_settings.h"

namespace {

using imageoptions::TypeWidgets;

// The six colour entries in combo order; a position in this list is the colour value that the
// compression cases below take, 0 for 24 bits up to 5 for black and white.
const std::vector<std::string> kFull = {
    "High Color (24bits)",  "256 Colorized (8bits)", "256 Grayscale (8bits)",
    "16 Colorized (4bits)", "16 Grayscale (4bits)",  "2 black/white (1bits)",
};

// One row: a type value, the exact colour list it must offer, and the three widget flags, given in
// TypeWidgets' member order.
struct TypeCase {
  int type;
  std::vector<std::string> colors;
  TypeWidgets widgets;
};

// The types 8 and -1 lie outside the named types and get the same answer as BMP, PNG and PCX: the
// full list with only the colour combo on.
TEST(ImageOptionsTest, ColourListAndWidgetsOfEachType) {
  // GIF offers every entry but the first, so no 24-bit colour.
  const std::vector<std::string> gif(kFull.begin() + 1, kFull.end());
  const std::vector<TypeCase> cases = {
      {engine::kImageBmp, kFull, {true, false, false}},
      {engine::kImageEmf, kFull, {false, false, false}},
      {engine::kImageWmf, kFull, {false, false, false}},
      {engine::kImageJpeg, {kFull[0], kFull[2]}, {true, true, false}},
      {engine::kImagePng, kFull, {true, false, false}},
      {engine::kImageGif, gif, {true, false, false}},
      {engine::kImageTiff, kFull, {true, false, true}},
      {engine::kImagePcx, kFull, {true, false, false}},
      {8, kFull, {true, false, false}},
      {-1, kFull, {true, false, false}},
  };
  for (const TypeCase& c : cases) {
    // The rows carry no name, so the type number labels each failure.
    SCOPED_TRACE(c.type);
    EXPECT_EQ(imageoptions::ColorListForType(c.type), c.colors);
    // Compared flag by flag, so a failure says which widget was wrong.
    const TypeWidgets w = imageoptions::WidgetsForType(c.type);
    EXPECT_EQ(w.colors, c.widgets.colors);
    EXPECT_EQ(w.jpegQuality, c.widgets.jpegQuality);
    EXPECT_EQ(w.compression, c.widgets.compression);
  }
}

TEST(ImageOptionsTest, CompressionRadiosOfEachColour) {
  // Radios: None, LZW, Packbits, RLE, CCITT G3, CCITT G4, JPEG.
  struct ColorCase {
    int position;
    // Character i is '1' when radio i is enabled, in the order of the comment above; "1101110" for
    // black and white leaves Packbits and JPEG off.
    std::string enabled;  // one character per radio
    // An index in the same radio order, or -1 when the colour has no default.
    int defaultRadio;
  };
  // Positions -1 and 6 are outside the colour list: only None and LZW stay enabled and there is no
  // default.
  const std::vector<ColorCase> cases = {
      {0, "1110001", 6},    // 24 bits: JPEG by default
      {1, "1110000", 1},    // 256 colours: LZW
      {2, "1110001", 6},    // 256 greys: JPEG
      {3, "1110000", 1},    // 16 colours: LZW
      {4, "1110000", 1},    // 16 greys: LZW
      {5, "1101110", 5},    // black and white: CCITT G4
      {-1, "1100000", -1},  // nothing selected
      {6, "1100000", -1},
  };
  for (const ColorCase& c : cases) {
    SCOPED_TRACE(c.position);
    std::string enabled;
    // The string gets one character per radio, so comparing it also checks that there are seven
    // radios.
    for (int radio = 0; radio < engine::kCompressionRadioCount; ++radio) {
      enabled += imageoptions::CompressionEnabledForColor(c.position, radio) ? '1' : '0';
    }
    EXPECT_EQ(enabled, c.enabled);
    EXPECT_EQ(imageoptions::DefaultCompressionForColor(c.position), c.defaultRadio);
    // Every default is a radio the colour allows.
    if (c.defaultRadio >= 0) {
      EXPECT_TRUE(imageoptions::CompressionEnabledForColor(c.position, c.defaultRadio));
    }
  }
  // Index 7 is one past the last radio and is off even for 24 bits, which enables JPEG.
  EXPECT_FALSE(imageoptions::CompressionEnabledForColor(0, 7));
}

TEST(ImageOptionsTest, TiffQualityFollowsTheJpegRadioOnly) {
  // Starting at -1 also checks "no radio": it is compared with an empty label, so it must be off.
  for (int radio = -1; radio < engine::kCompressionRadioCount; ++radio) {
    EXPECT_EQ(imageoptions::TiffQualityOnForCompression(radio),
              std::string(radio >= 0 ? engine::kCompressionRadioLabels[radio] : "") == "JPEG")
        << radio;
  }
}

TEST(ImageOptionsTest, ResolutionClamp) {
  // Values from 72 to 600 stay as they are. Unreadable text and values below 72 become 150, not
  // 72. Values above 600 become 600, including the overflowing one, which reads as the int
  // maximum.
  const std::vector<std::pair<std::string, int>> cases = {
      {"50", 150},          {"71", 150}, {"72", 72},       {"600", 600},  {"601", 600},
      {"abc", 150},         {"", 150},   {" 300dpi", 300}, {"-300", 150}, {"+96", 96},
      {"99999999999", 600},
  };
  for (const auto& [text, dpi] : cases) {
    EXPECT_EQ(imageoptions::ClampResolution(text), dpi) << text;
  }
}

// Reading skips leading spaces, takes a sign only when digits follow it at once, stops at the
// first non-digit, gives 0 without digits and saturates at the int limits.
TEST(ImageOptionsTest, DecimalValueReadsAsAtoi) {
  EXPECT_EQ(imageoptions::DecimalValue("  42abc"), 42);
  EXPECT_EQ(imageoptions::DecimalValue("-7"), -7);
  EXPECT_EQ(imageoptions::DecimalValue("x1"), 0);
  EXPECT_EQ(imageoptions::DecimalValue("- 1"), 0);
  EXPECT_EQ(imageoptions::DecimalValue("99999999999999"), 2147483647);
  // Written as a subtraction because 2147483648 does not fit in an int literal.
  EXPECT_EQ(imageoptions::DecimalValue("-99999999999999"), -2147483647 - 1);
}

TEST(ImageOptionsTest, PageSizes) {
  struct SizeCase {
    std::string name;
    const char* width;
    const char* height;
  };
  // Names match without regard to case: "a5" and "LETTER" find their entries.
  const std::vector<SizeCase> cases = {
      {"A4", "594", "842"},      {"a5", "420", "595"},      {"LETTER", "612", "792"},
      {"Ledger", "1224", "792"}, {"P11x17", "792", "1224"}, {"A0", "2380", "3368"},
  };
  for (const SizeCase& c : cases) {
    const imageoptions::PageSize* size = imageoptions::FindPageSize(c.name);
    ASSERT_NE(size, nullptr) << c.name;
    EXPECT_STREQ(size->width, c.width);
    EXPECT_STREQ(size->height, c.height);
  }
  EXPECT_EQ(imageoptions::FindPageSize("A7"), nullptr);
  // "A" begins several names but finds none: unlike FindPrefix, the whole name must match.
  EXPECT_EQ(imageoptions::FindPageSize("A"), nullptr);
  EXPECT_TRUE(imageoptions::IsCustomSize("cUSTOM"));
  // The case is ignored but the text is not trimmed, so a trailing space fails.
  EXPECT_FALSE(imageoptions::IsCustomSize("Custom "));
  // std::end(...)[-1] is the array's last entry, which must be "Custom".
  EXPECT_EQ(std::string(std::end(imageoptions::kPageSizes)[-1].name), "Custom");
}

// FindPrefix gives the index of the first item that begins with the text, ignoring case ("le"
// stops at "Letter"), or -1 when none does or the list is empty.
TEST(ImageOptionsTest, PrefixLookUp) {
  const std::vector<std::string> dpi(std::begin(imageoptions::kResolutionItems),
                                     std::end(imageoptions::kResolutionItems));
  EXPECT_EQ(imageoptions::FindPrefix(dpi, "60"), 8);  // "600"
  EXPECT_EQ(imageoptions::FindPrefix(dpi, "150"), 4);
  EXPECT_EQ(imageoptions::FindPrefix(dpi, "250"), -1);
  EXPECT_EQ(imageoptions::FindPrefix(dpi, "1"), 2);  // "100"
  EXPECT_EQ(imageoptions::FindPrefix({"Letter", "Legal"}, "le"), 0);
  EXPECT_EQ(imageoptions::FindPrefix({"Letter", "Legal"}, "LEG"), 1);
  EXPECT_EQ(imageoptions::FindPrefix({}, ""), -1);
}

}  // namespace

// PageBitmap: row sizes, the BMP header, the bottom-up layout, GetPixel, and
// the BmpImage as a file an independent BMP reader accepts.
#include "rastello/render/page_bitmap.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_files.h"
#include "tests/rastello/image_readers.h"

namespace {

using rastello::PageBitmap;

struct RowSizeCase {
  int mode;
  int width;
  int rowPad;
  int rowSize;  // expected; -1 for a width the mode refuses
  int bitCount;
};

TEST(PageBitmapTest, RowSizeByModeWidthAndPadding) {
  const RowSizeCase cases[] = {
      {rastello::kPageMono1, 1, 1, 1, 1},  {rastello::kPageMono1, 8, 1, 1, 1},
      {rastello::kPageMono1, 9, 1, 2, 1},  {rastello::kPageMono1, 9, 4, 4, 1},
      {rastello::kPageMono8, 5, 1, 5, 8},  {rastello::kPageMono8, 5, 4, 8, 8},
      {rastello::kPageRgb8, 1, 1, 4, 24},  {rastello::kPageRgb8, 5, 1, 16, 24},
      {rastello::kPageBgr8, 1, 1, 4, 24},  {rastello::kPageBgr8, 3, 1, 12, 24},
      {rastello::kPageBgr8, 4, 1, 12, 24}, {rastello::kPageBgr8, 5, 1, 16, 24},
      {rastello::kPageBgr8, 5, 8, 16, 24}, {rastello::kPageBgr8, 6, 8, 24, 24},
      {rastello::kPageBgr8, 0, 1, -1, 24}, {rastello::kPageBgr8, -7, 1, -1, 24},
      {rastello::kPageMono1, 0, 1, -1, 1}, {rastello::kPageMono8, -1, 1, -1, 8},
  };
  for (const RowSizeCase& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " width " + std::to_string(c.width) + " pad " +
                 std::to_string(c.rowPad));
    PageBitmap bitmap(c.width, 2, c.rowPad, c.mode, false, true);
    EXPECT_EQ(bitmap.GetRowSize(), c.rowSize);
    EXPECT_EQ(bitmap.IsOk(), c.rowSize > 0);
    EXPECT_EQ(PageBitmap::BitCountFor(c.mode), c.bitCount);
    if (bitmap.IsOk()) {
      EXPECT_EQ(bitmap.GetBmpImage().header[28], c.bitCount);
    }
  }
}

TEST(PageBitmapTest, WidestColourRowsStayInsideAnInt) {
  // The row size alone; no bitmap of these widths is made.
  EXPECT_EQ(PageBitmap::RowSizeFor(715827881, rastello::kPageBgr8), 2147483644);
  EXPECT_EQ(PageBitmap::RowSizeFor(715827882, rastello::kPageBgr8), -1);
  EXPECT_EQ(PageBitmap::RowSizeFor(715827883, rastello::kPageRgb8), -1);
  EXPECT_EQ(PageBitmap::RowSizeFor(INT_MAX, rastello::kPageMono1), 268435456);
  EXPECT_EQ(PageBitmap::RowSizeFor(INT_MAX, rastello::kPageMono8), INT_MAX);
  EXPECT_EQ(PageBitmap::RowSizeFor(10, 4), -1);  // a mode it does not know
}

TEST(PageBitmapTest, OneByOneHeaderEveryByte) {
  PageBitmap bitmap(1, 1, 1, rastello::kPageBgr8, true, false);
  ASSERT_TRUE(bitmap.IsOk());
  const std::array<uint8_t, 54> expected = {'B', 'M', 58, 0, 0, 0,  // file size
                                            0,   0,   0,  0,        // reserved
                                            54,  0,   0,  0,        // offset of the pixels
                                            40,  0,   0,  0,        // info header size
                                            1,   0,   0,  0,        // width
                                            1,   0,   0,  0,        // height
                                            1,   0,                 // planes
                                            24,  0,                 // bits per pixel
                                            0,   0,   0,  0,        // compression
                                            4,   0,   0,  0,        // image size
                                            0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const rastello::BmpImage image = bitmap.GetBmpImage();
  EXPECT_EQ(0, std::memcmp(image.header, expected.data(), expected.size()));
  EXPECT_EQ(image.rows, image.header + 54);
  EXPECT_EQ(image.size, 58);
  EXPECT_EQ(bitmap.GetRowSize(), -4);
  // The allocation runs 102400 spare bytes past the pixels (the sanitizer
  // run catches a shorter one).
  image.header[4 + 102454 - 1] = 0;
  EXPECT_NE(bitmap.GetAlphaPtr(), nullptr);
}

TEST(PageBitmapTest, HeaderFieldsAreLittleEndian) {
  std::vector<uint8_t> header(54, 0xAA);
  PageBitmap::WriteBmpHeader(header.data(), 8, 0x12345, 0x0203, 0x12348);
  // image size 0x12348 * 0x203 = 0x0249F9D8, file size (+ 54) = 0x0249FA0E
  const std::array<uint8_t, 54> expected = {
      'B',  'M',  0x0E, 0xFA, 0x49, 0x02, 0,    0,    0, 0, 54, 0, 0, 0, 40, 0, 0,    0,
      0x45, 0x23, 0x01, 0x00, 0x03, 0x02, 0x00, 0x00, 1, 0, 8,  0, 0, 0, 0,  0, 0xD8, 0xF9,
      0x49, 0x02, 0,    0,    0,    0,    0,    0,    0, 0, 0,  0, 0, 0, 0,  0, 0,    0};
  EXPECT_EQ(0, std::memcmp(header.data(), expected.data(), expected.size()));
}

TEST(PageBitmapTest, RowOrderFollowsTopDownFlag) {
  PageBitmap bottomUp(5, 100, 1, rastello::kPageBgr8, false, false);
  PageBitmap topDown(5, 100, 1, rastello::kPageBgr8, false, true);
  ASSERT_TRUE(bottomUp.IsOk());
  ASSERT_TRUE(topDown.IsOk());
  EXPECT_EQ(bottomUp.GetRowSize(), -16);
  EXPECT_EQ(bottomUp.GetDataPtr(), bottomUp.GetBmpImage().header + 54 + 99 * 16);
  EXPECT_EQ(topDown.GetRowSize(), 16);
  EXPECT_EQ(topDown.GetDataPtr(), topDown.GetBmpImage().header + 54);
  for (const PageBitmap* bitmap : {&bottomUp, &topDown}) {
    const uint8_t* height = bitmap->GetBmpImage().header + 22;
    EXPECT_EQ(height[0] | height[1] << 8 | height[2] << 16 | height[3] << 24, 100);
    EXPECT_EQ(bitmap->GetBmpImage().size, 16 * 100 + 54);
  }
  // Row 0 of a bottom-up bitmap is the last row in memory.
  uint8_t* lastRow = bottomUp.GetBmpImage().rows + 99 * 16;
  lastRow[0] = 10;
  lastRow[1] = 20;
  lastRow[2] = 30;
  uint8_t pixel[3] = {};
  bottomUp.GetPixel(0, 0, pixel);
  EXPECT_EQ(pixel[0], 30);
  EXPECT_EQ(pixel[1], 20);
  EXPECT_EQ(pixel[2], 10);
}

struct PixelCase {
  int mode;
  std::vector<uint8_t> row;  // the bytes of image row 1
  int x;
  std::vector<uint8_t> expected;
};

TEST(PageBitmapTest, GetPixelReadsEachMode) {
  const PixelCase cases[] = {
      {rastello::kPageMono1, {0x00, 0x40}, 9, {0xFF}},
      {rastello::kPageMono1, {0xFF, 0xBF}, 9, {0x00}},
      {rastello::kPageMono1, {0x80, 0x00}, 0, {0xFF}},
      {rastello::kPageMono8, {1, 2, 3, 77}, 3, {77}},
      {rastello::kPageRgb8, {0, 0, 0, 1, 2, 3}, 1, {1, 2, 3}},
      {rastello::kPageBgr8, {0, 0, 0, 1, 2, 3}, 1, {3, 2, 1}},
  };
  for (const PixelCase& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " x " + std::to_string(c.x));
    PageBitmap bitmap(10, 3, 1, c.mode, false, false);
    ASSERT_TRUE(bitmap.IsOk());
    uint8_t* row = bitmap.GetDataPtr() + bitmap.GetRowSize();
    std::memcpy(row, c.row.data(), c.row.size());
    std::array<uint8_t, 3> pixel = {0x11, 0x11, 0x11};
    bitmap.GetPixel(c.x, 1, pixel.data());
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(pixel[i], c.expected[i]) << i;
  }
}

TEST(PageBitmapTest, GetPixelOutsideLeavesPixelAlone) {
  PageBitmap bitmap(4, 3, 1, rastello::kPageBgr8, false, false);
  ASSERT_TRUE(bitmap.IsOk());
  std::memset(bitmap.GetBmpImage().rows, 0, 12 * 3);
  const int outside[][2] = {{4, 0}, {0, 3}, {-1, 0}, {0, -1}, {INT_MAX, INT_MAX}};
  for (const auto& point : outside) {
    std::array<uint8_t, 3> pixel = {7, 8, 9};
    bitmap.GetPixel(point[0], point[1], pixel.data());
    EXPECT_EQ(pixel, (std::array<uint8_t, 3>{7, 8, 9})) << point[0] << "," << point[1];
  }
}

TEST(PageBitmapTest, RefusesBitmapsThatCannotBeHeld) {
  struct Refused {
    int width, height, rowPad, mode;
    bool alpha;
  };
  const Refused cases[] = {
      {0, 10, 1, rastello::kPageBgr8, false},
      {10, 0, 1, rastello::kPageBgr8, false},
      {10, -5, 1, rastello::kPageBgr8, false},
      {10, 10, 0, rastello::kPageBgr8, false},
      {10, 10, 1, 9, false},
      // 50000 x 50000 x 3 bytes: past an int.
      {50000, 50000, 1, rastello::kPageBgr8, false},
      // Just past an int once the header and spare bytes are added.
      {715827881, 1, 1, rastello::kPageBgr8, false},
      // The pixels would fit; the alpha plane of 10^10 bytes would not.
      {100000, 100000, 1, rastello::kPageMono1, true},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    PageBitmap bitmap(c.width, c.height, c.rowPad, c.mode, c.alpha, false);
    EXPECT_FALSE(bitmap.IsOk());
    EXPECT_EQ(bitmap.GetBmpImage().header, nullptr);
    EXPECT_EQ(bitmap.GetBmpImage().rows, nullptr);
    EXPECT_EQ(bitmap.GetDataPtr(), nullptr);
    EXPECT_EQ(bitmap.GetAlphaPtr(), nullptr);
    EXPECT_EQ(bitmap.GetBmpImage().size, 0);
    uint8_t pixel[3] = {5, 5, 5};
    bitmap.GetPixel(0, 0, pixel);
    EXPECT_EQ(pixel[0], 5);
  }
}

using Ppm = rastellotest::PixelText;

// A bottom-up 24-bit page of `width` x `height` as the engine leaves it: a
// malloc block of rows padded to 4 bytes, bottom row first.
uint8_t* EngineRows(int width, int height) {
  const size_t rowSize = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
  return static_cast<uint8_t*>(std::malloc(rowSize * static_cast<size_t>(height)));
}

// Every pixel of the page gets its own colour; the filler bytes get 0xEE,
// which readers skip.
void PaintPage(const PageBitmap& bitmap) {
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    uint8_t* row = bitmap.GetDataPtr() + y * bitmap.GetRowSize();
    for (int x = 0; x < bitmap.GetWidth(); ++x) {
      row[3 * x] = static_cast<uint8_t>(10 * x);           // blue
      row[3 * x + 1] = static_cast<uint8_t>(100 + y);      // green
      row[3 * x + 2] = static_cast<uint8_t>(200 + x + y);  // red
    }
    const int rowBytes = -bitmap.GetRowSize();
    for (int at = 3 * bitmap.GetWidth(); at < rowBytes; ++at) row[at] = 0xEE;
  }
}

TEST(PageBitmapTest, BmpImageIsAFileAnIndependentReaderOpens) {
  // Widths with 1, 2, 3 and no filler bytes a row, made by the bitmap and
  // taken over from the engine; the header and then the rows are the file.
  struct Case {
    int width, height;
    bool adopted;
  } cases[] = {{5, 3, false}, {5, 3, true}, {6, 4, true}, {7, 2, true}, {4, 5, true}, {1, 1, true}};
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) +
                 (c.adopted ? " adopted" : ""));
    std::unique_ptr<PageBitmap> bitmap =
        c.adopted
            ? PageBitmap::AdoptBottomUpRows(EngineRows(c.width, c.height), c.width, c.height)
            : std::make_unique<PageBitmap>(c.width, c.height, 1, rastello::kPageBgr8, false, false);
    ASSERT_TRUE(bitmap->IsOk());
    PaintPage(*bitmap);
    const rastello::BmpImage image = bitmap->GetBmpImage();
    const std::string path = dir / "page.bmp";
    testsupport::WriteFile(
        path, std::string(reinterpret_cast<const char*>(image.header), 54) +
                  std::string(reinterpret_cast<const char*>(image.rows), image.size - 54));
    int status = -1;
    const std::string out = testsupport::RunCommand({"bmptoppm", path}, &status);
    ASSERT_EQ(status, 0);
    Ppm ppm;
    ASSERT_TRUE(rastellotest::ParsePixelText(out, &ppm));
    ASSERT_EQ(ppm.width, c.width);
    ASSERT_EQ(ppm.height, c.height);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const auto* p = reinterpret_cast<const uint8_t*>(&ppm.pixels[(y * c.width + x) * 3]);
        EXPECT_EQ(p[0], 200 + x + y) << x << "," << y;
        EXPECT_EQ(p[1], 100 + y) << x << "," << y;
        EXPECT_EQ(p[2], 10 * x) << x << "," << y;
      }
    }
  }
}

// The engine's block becomes the page's rows where it lies: nothing is
// moved or copied, and the header beside it describes it.
TEST(PageBitmapTest, AdoptedBlockStaysWhereTheEngineDrewIt) {
  const int width = 7;
  const int height = 5;
  const int rowSize = 24;
  uint8_t* block = EngineRows(width, height);
  std::memset(block, 0, static_cast<size_t>(rowSize) * height);
  block[0] = 1;                                                // blue of the bottom left pixel
  block[static_cast<size_t>(rowSize) * (height - 1) + 2] = 9;  // red of the top left pixel
  std::unique_ptr<PageBitmap> bitmap = PageBitmap::AdoptBottomUpRows(block, width, height);
  ASSERT_TRUE(bitmap->IsOk());
  const rastello::BmpImage image = bitmap->GetBmpImage();
  EXPECT_EQ(image.rows, block);
  EXPECT_EQ(image.size, rowSize * height + 54);
  EXPECT_EQ(bitmap->GetRowSize(), -rowSize);
  EXPECT_EQ(bitmap->GetDataPtr(), block + rowSize * (height - 1));
  EXPECT_EQ(bitmap->GetAlphaPtr(), nullptr);
  std::vector<uint8_t> expected(54);
  PageBitmap::WriteBmpHeader(expected.data(), 24, width, height, rowSize);
  EXPECT_EQ(0, std::memcmp(image.header, expected.data(), 54));
  uint8_t pixel[3] = {};
  bitmap->GetPixel(0, 0, pixel);
  EXPECT_EQ(pixel[0], 9);
  bitmap->GetPixel(0, height - 1, pixel);
  EXPECT_EQ(pixel[2], 1);
}

TEST(PageBitmapTest, AdoptionRefusesSizesNoBmpImageHolds) {
  // The block is freed either way (the sanitizer run catches a leak).
  struct Case {
    int width, height;
  } cases[] = {{0, 3}, {3, 0}, {-2, 3}, {715827881, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    std::unique_ptr<PageBitmap> bitmap =
        PageBitmap::AdoptBottomUpRows(static_cast<uint8_t*>(std::malloc(16)), c.width, c.height);
    EXPECT_FALSE(bitmap->IsOk());
    EXPECT_EQ(bitmap->GetBmpImage().header, nullptr);
    EXPECT_EQ(bitmap->GetBmpImage().size, 0);
    EXPECT_EQ(bitmap->GetDataPtr(), nullptr);
  }
}
}  // namespace

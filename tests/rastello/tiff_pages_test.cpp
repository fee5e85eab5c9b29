// TIFF output: pages appended to an open stream, a failed page that leaves
// the file valid, and the single-file save through the image object.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "rastello/image/tiff_compression.h"
#include "rastello/image/tiff_pages.h"
#include "tests/rastello/tiff_readers.h"
#include "tests/support/test_files.h"

namespace {

using rastello::ImageFormat;
using rastello::MultiPageTiff;
using rastello::RasterImage;

void Paint(RasterImage& image) {
  for (uint32_t y = 0; y < image.GetHeight(); ++y) {
    for (uint32_t x = 0; x < image.GetWidth(); ++x) {
      image.SetPixelColor(static_cast<int>(x), static_cast<int>(y),
                          {static_cast<uint8_t>(x * 9), static_cast<uint8_t>(y * 17), 200, 0});
    }
  }
}

bool AddPage(MultiPageTiff& pages, const RasterImage& image, FILE* stream, uint32_t compression,
             std::string* error) {
  // Options are built fresh on every call; only the compression is set and everything else keeps
  // its default.
  rastello::detail::EncodeOptions options;
  options.tiffCompression = compression;
  return pages.Append(image, stream, options, error);
}

TEST(MultiPageTiff, FailedPageLeavesTheFileValidAndNumberingRestarts) {
  testsupport::TempDir dir;
  const std::string path = dir / "doc.tif";
  FILE* stream = std::fopen(path.c_str(), "w+b");
  ASSERT_NE(stream, nullptr);
  RasterImage image;
  ASSERT_TRUE(image.Create(16, 8, 24));
  Paint(image);
  MultiPageTiff pages;
  std::string error;

  // CCITT cannot carry 24-bit samples: the first page fails, and says why.
  EXPECT_FALSE(AddPage(pages, image, stream, rastello::kTiffCompressionCcittG4, &error));
  // On failure, Append fills the error string with the reason.
  EXPECT_FALSE(error.empty());
  // The failed first page leaves nothing open, so the next Append begins the file.
  EXPECT_FALSE(pages.IsOpen());
  EXPECT_TRUE(AddPage(pages, image, stream, rastello::kTiffCompressionLzw, &error)) << error;
  EXPECT_TRUE(AddPage(pages, image, stream, rastello::kTiffCompressionNone, &error));
  EXPECT_EQ(pages.GetPagesWritten(), 2);
  // After successful pages the writer stays open across calls, ready for the next page.
  EXPECT_TRUE(pages.IsOpen());
  EXPECT_FALSE(AddPage(pages, image, stream, rastello::kTiffCompressionCcittG3, &error));
  // This failure resets the page count to 0; the two directories already in the file stay
  // readable.
  EXPECT_EQ(pages.GetPagesWritten(), 0);
  EXPECT_TRUE(AddPage(pages, image, stream, rastello::kYCbCrJpegCompression, &error));
  // The writer is closed before the stream so the last directory is finished while the FILE is
  // still valid.
  pages.Close();
  std::fclose(stream);

  int status = -1;
  const auto dirs = tifftest::DumpTiff(path, &status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(dirs.size(), 3u);
  // Each PageNumber holds the page's number and the pages counted when it was written. After the
  // reset, the JPEG page starts again at "1 1".
  EXPECT_EQ(dirs[0].Value(297), "1 1");
  EXPECT_EQ(dirs[1].Value(297), "2 2");
  EXPECT_EQ(dirs[2].Value(297), "1 1");
  EXPECT_EQ(dirs[2].Number(259), 7);
  EXPECT_EQ(tifftest::DecodeTiff(path).size(), 3u);
}

TEST(MultiPageTiff, NothingToEncode) {
  testsupport::TempDir dir;
  const std::string path = dir / "empty.tif";
  FILE* stream = std::fopen(path.c_str(), "w+b");
  ASSERT_NE(stream, nullptr);
  RasterImage empty;
  MultiPageTiff pages;
  std::string error;
  // An image with no pixels is refused both with an open stream and with nullptr, and neither call
  // leaves the writer open.
  EXPECT_FALSE(AddPage(pages, empty, stream, rastello::kTiffCompressionLzw, &error));
  EXPECT_FALSE(AddPage(pages, empty, nullptr, rastello::kTiffCompressionLzw, &error));
  EXPECT_FALSE(pages.IsOpen());
  std::fclose(stream);
}

TEST(MultiPageTiff, OneBitPageLeavesTheImageAsItIs) {
  // The encoder stores bit 0 as the lighter colour; the picture it was
  // given keeps its own palette and pixels.
  testsupport::TempDir dir;
  RasterImage image;
  ASSERT_TRUE(image.Create(16, 8, 1));
  image.GetPalette()[1] = {255, 255, 255, 0};
  // Only pixel (3, 2) uses index 1; every other pixel stays at index 0.
  image.SetPixelIndex(3, 2, 1);
  const std::string path = dir / "one-bit.tif";
  FILE* stream = std::fopen(path.c_str(), "w+b");
  ASSERT_NE(stream, nullptr);
  MultiPageTiff pages;
  std::string error;
  // CCITT Group 4 accepts this 1-bit picture, unlike the 24-bit pages refused above.
  EXPECT_TRUE(AddPage(pages, image, stream, rastello::kTiffCompressionCcittG4, &error)) << error;
  pages.Close();
  std::fclose(stream);
  // After encoding, the source image's palette order and pixel indices are checked unchanged,
  // including the neighbouring pixel (4, 2).
  EXPECT_EQ(image.GetPalette()[0].rgbRed, 0);
  EXPECT_EQ(image.GetPalette()[1].rgbRed, 255);
  EXPECT_EQ(image.GetPixelIndex(3, 2), 1);
  EXPECT_EQ(image.GetPixelIndex(4, 2), 0);
  // The file must still decode to exactly one page.
  EXPECT_EQ(tifftest::DecodeTiff(path).size(), 1u);
}

TEST(TiffSave, WritesOneSinglePageFile) {
  testsupport::TempDir dir;
  RasterImage image;
  ASSERT_TRUE(image.Create(16, 8, 24));
  Paint(image);
  // The compression is set through the codec option before Save; 32773 in tag 259 below is
  // PackBits.
  image.SetCodecOption(rastello::kTiffCompressionPackBits, ImageFormat::Tiff);
  ASSERT_TRUE(image.Save(dir / "one.tif", ImageFormat::Tiff));
  ASSERT_TRUE(image.Save(dir / "one.tif", ImageFormat::Tiff));  // created anew, not appended
  const auto dirs = tifftest::DumpTiff(dir / "one.tif");
  ASSERT_EQ(dirs.size(), 1u);
  EXPECT_EQ(dirs[0].Number(254), 0);
  EXPECT_EQ(dirs[0].Number(259), 32773);
  EXPECT_FALSE(image.Save(dir / "no-such-folder/one.tif", ImageFormat::Tiff));
}

}  // namespace

// The TIFF image object: pages appended to an open stream, a failed page
// that leaves the file valid, and the single-file save.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "rastello/image/tiff_compression.h"
#include "rastello/image/tiff_image.h"
#include "tests/rastello/tiff_readers.h"
#include "tests/support/test_files.h"

namespace {

using rastello::ImageFormat;
using rastello::TiffImage;

void Paint(TiffImage& image) {
  for (uint32_t y = 0; y < image.GetHeight(); ++y) {
    for (uint32_t x = 0; x < image.GetWidth(); ++x) {
      image.SetPixelColor(static_cast<int>(x), static_cast<int>(y),
                          {static_cast<uint8_t>(x * 9), static_cast<uint8_t>(y * 17), 200, 0});
    }
  }
}

bool AddPage(TiffImage& image, FILE* stream, uint32_t compression) {
  image.SetCodecOption(compression, ImageFormat::Tiff);
  return image.Encode(stream, true);
}

TEST(TiffImage, FailedPageLeavesTheFileValidAndNumberingRestarts) {
  testsupport::TempDir dir;
  const std::string path = dir / "doc.tif";
  FILE* stream = std::fopen(path.c_str(), "w+b");
  ASSERT_NE(stream, nullptr);
  TiffImage image;
  ASSERT_TRUE(image.Create(16, 8, 24));
  Paint(image);

  // CCITT cannot carry 24-bit samples: the first page fails.
  EXPECT_FALSE(AddPage(image, stream, rastello::kTiffCompressionCcittG4));
  // A failed first page leaves no handle open, so the LZW page below starts the file afresh on the
  // same stream.
  EXPECT_FALSE(image.HasTiffHandle());
  // The same stream is passed on every call, so each successful encode adds one page to it.
  EXPECT_TRUE(AddPage(image, stream, rastello::kTiffCompressionLzw)) << image.GetLastError();
  EXPECT_TRUE(AddPage(image, stream, rastello::kTiffCompressionNone));
  // Only the two successful pages are counted; the failed CCITT page added none.
  EXPECT_EQ(image.PagesWritten(), 2);
  EXPECT_TRUE(image.IsMultiPage());
  // A failure after pages were written resets the count to 0, but the file keeps the two
  // directories already written.
  EXPECT_FALSE(AddPage(image, stream, rastello::kTiffCompressionCcittG3));
  EXPECT_EQ(image.PagesWritten(), 0);
  // Because the count restarted, this JPEG page is numbered as page 1 again, which dirs[2] checks.
  EXPECT_TRUE(AddPage(image, stream, rastello::kYCbCrJpegCompression));
  // The TIFF handle is closed before the stream it writes to.
  image.CloseTiffHandle();
  std::fclose(stream);

  int status = -1;
  // status gets tiffdump's exit status; 0 means the whole file parsed.
  const auto dirs = tifftest::DumpTiff(path, &status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(dirs.size(), 3u);
  // Tag 297 is PageNumber, shown as "number total". Each directory holds its own number and the
  // pages counted when it was written, so the second page reads "2 2".
  EXPECT_EQ(dirs[0].Value(297), "1 1");
  EXPECT_EQ(dirs[1].Value(297), "2 2");
  EXPECT_EQ(dirs[2].Value(297), "1 1");
  // Tag 259 is Compression; 7 is JPEG.
  EXPECT_EQ(dirs[2].Number(259), 7);
  EXPECT_EQ(tifftest::DecodeTiff(path).size(), 3u);
}

// An image that was never created has no pixels. Encoding it fails both with a real stream and
// with nullptr, and opens no handle.
TEST(TiffImage, NothingToEncode) {
  testsupport::TempDir dir;
  const std::string path = dir / "empty.tif";
  FILE* stream = std::fopen(path.c_str(), "w+b");
  ASSERT_NE(stream, nullptr);
  TiffImage empty;
  EXPECT_FALSE(empty.Encode(stream, true));
  EXPECT_FALSE(empty.Encode(nullptr, true));
  EXPECT_FALSE(empty.HasTiffHandle());
  std::fclose(stream);
}

TEST(TiffImage, SaveWritesOneSinglePageFile) {
  testsupport::TempDir dir;
  TiffImage image;
  ASSERT_TRUE(image.Create(16, 8, 24));
  Paint(image);
  image.SetCodecOption(rastello::kTiffCompressionPackBits, ImageFormat::Tiff);
  ASSERT_TRUE(image.Save(dir / "one.tif"));
  // Saving twice to one path must still give a single directory, because Save starts a new file
  // rather than appending to the old one.
  ASSERT_TRUE(image.Save(dir / "one.tif"));  // created anew, not appended
  const auto dirs = tifftest::DumpTiff(dir / "one.tif");
  ASSERT_EQ(dirs.size(), 1u);
  // Tag 254 is NewSubfileType; a single saved file carries 0 there, not a page marker.
  EXPECT_EQ(dirs[0].Number(254), 0);
  EXPECT_EQ(dirs[0].Number(259), 32773);
  // Save returns false when the target folder does not exist.
  EXPECT_FALSE(image.Save(dir / "no-such-folder/one.tif"));
}

}  // namespace

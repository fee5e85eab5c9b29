/*
 * Exercises RasterImage's encoders and its BMP loader. MakeImage builds a 13x7 image at a chosen
 * depth, with distinct palette entries and unequal DPI. Each test saves or encodes that image,
 * then checks the result by loading it back through LoadBmpFile or by reading the JPEG with the
 * separate readers in image_readers.h. Failure paths are covered too: a device that rejects every
 * write, formats that cannot hold the image, a null stream, and BMP files that are missing,
 * truncated or not bitmaps at all.
 */
#include <gtest/gtest.h>

#include <string>

#include "rastello/image/raster_image.h"
#include "tests/rastello/dib_builder.h"
#include "tests/rastello/image_readers.h"
#include "tests/support/test_files.h"

namespace {

using rastello::ImageFormat;
using rastello::RasterImage;
using rastello::RgbQuad;

// A small image of the given depth with a palette of distinct colours.
void MakeImage(RasterImage* image, uint32_t bpp) {
  // 13 pixels is odd and not a multiple of 8, so rows at 1, 4 and 8 bits end part way through a
  // byte or word and need padding.
  ASSERT_TRUE(image->Create(13, 7, bpp));
  for (uint32_t i = 0; i < image->GetNumColors(); ++i) {
    // Entry i has green 255 - i, so no two entries below 256 share a colour. For example, entry 2
    // is {14, 253, 7, 0}. This lets round trips compare pixels by colour.
    image->GetPalette()[i] = RgbQuad{uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 3 + 1), 0};
  }
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 13; ++x) {
      if (bpp == 24) {
        image->SetPixelColor(x, y, RgbQuad{uint8_t(x * 19), uint8_t(y * 31), uint8_t(x * y), 0});
      } else {
        // The index is (x + 3y) modulo the colour count. At 1 bpp, pixel (1,0) gets 1 and (0,1)
        // gets 3 % 2 = 1, so rows do not simply repeat one another.
        image->SetPixelIndex(x, y, static_cast<uint8_t>((x + 3 * y) % image->GetNumColors()));
      }
    }
  }
  // Unequal X and Y values let the round trip catch the two being swapped.
  image->SetXDPI(200);
  image->SetYDPI(100);
}

TEST(RasterImageEncode, FullDiskFailsWithoutEndingTheProcess) {
  // Opening /dev/full succeeds, but every write to it fails with no space left, so each encoder
  // meets a write error.
  if (!testsupport::FileExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (uint32_t bpp : {1u, 8u, 24u}) {
    RasterImage image;
    MakeImage(&image, bpp);
    // The image is enlarged a hundredfold in each direction, so each encoder has far more than a
    // header to write.
    ASSERT_TRUE(image.Resample(1300, 700));
    for (ImageFormat format : {ImageFormat::Bmp, ImageFormat::Png, ImageFormat::Gif,
                               ImageFormat::Pcx, ImageFormat::Jpeg}) {
      // GIF holds only palette images, so the 24-bit case is skipped here and checked in
      // RefusesWhatAFormatCannotHold.
      if (format == ImageFormat::Gif && bpp == 24) continue;
      EXPECT_FALSE(image.Save("/dev/full", format)) << static_cast<int>(format) << " " << bpp;
    }
  }
}

TEST(RasterImageEncode, RefusesWhatAFormatCannotHold) {
  RasterImage image;
  // stdout is a usable stream, so only the empty image can cause this failure.
  EXPECT_FALSE(image.Encode(stdout, ImageFormat::Png));  // empty image
  MakeImage(&image, 24);
  testsupport::TempDir dir;
  EXPECT_FALSE(image.Save(dir / "x.gif", ImageFormat::Gif));          // GIF needs a palette
  EXPECT_FALSE(image.Save(dir / "x.unknown", ImageFormat::Unknown));  // no encoder
  EXPECT_FALSE(image.Encode(nullptr, ImageFormat::Bmp));
}

TEST(RasterImageEncode, BmpFilesLoadBackUnchanged) {
  testsupport::TempDir dir;
  for (uint32_t bpp : {1u, 4u, 8u, 24u}) {
    RasterImage image;
    MakeImage(&image, bpp);
    const std::string path = dir / "round.bmp";
    ASSERT_TRUE(image.Save(path, ImageFormat::Bmp));
    RasterImage loaded;
    ASSERT_TRUE(loaded.LoadBmpFile(path)) << loaded.GetLastError();
    EXPECT_EQ(loaded.GetBpp(), bpp);
    EXPECT_EQ(loaded.GetXDPI(), 200);
    EXPECT_EQ(loaded.GetYDPI(), 100);
    for (int y = 0; y < 7; ++y) {
      for (int x = 0; x < 13; ++x) {
        ASSERT_TRUE(rastellotest::SameColor(loaded.GetPixelColor(x, y), image.GetPixelColor(x, y)))
            << bpp;
      }
    }
    // The same file with a gap before its pixels, and cut short.
    std::string bytes = testsupport::ReadFile(path);
    // Offset 10 of a BMP file header holds the offset of the pixel data from the start of the
    // file.
    const uint32_t offset = rastellotest::LittleU32(bytes, 10);
    // Six filler bytes go between the palette and the pixels. The stored offset is then raised by
    // six, so a loader that honours it still finds the pixels.
    std::string gapped = bytes.substr(0, offset) + std::string(6, '\x55') + bytes.substr(offset);
    const uint32_t moved = offset + 6;
    std::memcpy(gapped.data() + 10, &moved, 4);
    testsupport::WriteFile(dir / "gap.bmp", gapped);
    RasterImage gap;
    ASSERT_TRUE(gap.LoadBmpFile(dir / "gap.bmp"));
    // (12,6) is the top-right pixel, stored last in the bottom-up file. A loader that ignored the
    // offset would read everything six bytes early.
    EXPECT_TRUE(rastellotest::SameColor(gap.GetPixelColor(12, 6), image.GetPixelColor(12, 6)));
    // Dropping the last three bytes leaves the final row incomplete, and the loader must refuse
    // the file.
    testsupport::WriteFile(dir / "short.bmp", bytes.substr(0, bytes.size() - 3));
    RasterImage cut;
    EXPECT_FALSE(cut.LoadBmpFile(dir / "short.bmp"));
  }
  RasterImage missing;
  EXPECT_FALSE(missing.LoadBmpFile(dir / "none.bmp"));
  // This text is too short for a header and lacks the BM signature.
  testsupport::WriteFile(dir / "text.bmp", "not a bitmap at all, just words");
  EXPECT_FALSE(missing.LoadBmpFile(dir / "text.bmp"));
}

TEST(RasterImageEncode, PaletteImagesInJpeg) {
  testsupport::TempDir dir;
  // A palette of greys gives one component, any other palette three.
  RasterImage grey;
  ASSERT_TRUE(grey.Create(16, 8, 4));
  for (uint32_t i = 0; i < 16; ++i)
    grey.GetPalette()[i] = RgbQuad{uint8_t(i * 17), uint8_t(i * 17), uint8_t(i * 17), 0};
  for (int x = 0; x < 16; ++x) {
    for (int y = 0; y < 8; ++y) grey.SetPixelIndex(x, y, static_cast<uint8_t>(x));
  }
  ASSERT_TRUE(grey.Save(dir / "grey.jpg", ImageFormat::Jpeg));
  EXPECT_EQ(rastellotest::ReadJpegFacts(dir / "grey.jpg").components, 1);
  const rastellotest::Picture picture = rastellotest::ReadWith("jpegtopnm", dir / "grey.jpg");
  ASSERT_TRUE(picture.valid());
  EXPECT_NEAR(picture.At(15, 4)[0], 255, 6);
  EXPECT_NEAR(picture.At(0, 4)[0], 0, 6);

  RasterImage colour;
  MakeImage(&colour, 8);
  ASSERT_TRUE(colour.Save(dir / "colour.jpg", ImageFormat::Jpeg));
  const rastellotest::JpegFacts facts = rastellotest::ReadJpegFacts(dir / "colour.jpg");
  EXPECT_EQ(facts.components, 3);
  EXPECT_FALSE(facts.progressive);  // no options asked for
  EXPECT_EQ(facts.xDensity, 200);
  EXPECT_EQ(facts.yDensity, 100);
}

}  // namespace

// The PNG encoder on pictures of many bands: whatever the number of threads
// the file is the same, and independent readers (libpng through netpbm's
// pngtopnm, Pillow with its own decoder, pngcheck for the stream and the
// checksums) get back every pixel.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "rastello/image/band_deflate.h"
#include "rastello/image/raster_image.h"
#include "rastello/image/raster_image_internal.h"
#include "tests/rastello/image_readers.h"
#include "tests/support/test_files.h"

namespace {

using rastello::RasterImage;
using rastello::RgbQuad;
using rastellotest::Picture;

// Flat areas, gradients and noise, so that every band compresses differently
// and matches reach back across band ends.
void Paint(RasterImage* image) {
  uint32_t seed = 12345;
  const int width = static_cast<int>(image->GetWidth());
  const int height = static_cast<int>(image->GetHeight());
  for (uint32_t i = 0; i < image->GetNumColors(); ++i) {
    // No two entries alike and none grey, so readers keep the colours.
    image->GetPalette()[i] = RgbQuad{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7 + 3), 0};
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      seed = seed * 1103515245u + 12345u;
      const bool noise = (y / 64) % 3 == 1 && x > width / 2;
      const uint32_t value = noise ? (seed >> 16) : static_cast<uint32_t>((x / 16 + y / 8) * 5);
      if (image->GetBpp() == 24) {
        image->SetPixelColor(x, y, RgbQuad{uint8_t(value), uint8_t(value >> 3), uint8_t(x + y), 0});
      } else {
        image->SetPixelIndex(x, y, static_cast<uint8_t>(value % image->GetNumColors()));
      }
    }
  }
  image->SetXDPI(150);
  image->SetYDPI(300);
}

// The image's own pixels, top row first, as red, green, blue.
std::string PixelsOf(const RasterImage& image) {
  std::string pixels;
  for (int y = static_cast<int>(image.GetHeight()) - 1; y >= 0; --y) {
    for (int x = 0; x < static_cast<int>(image.GetWidth()); ++x) {
      const RgbQuad c = image.GetPixelColor(x, y);
      pixels += static_cast<char>(c.rgbRed);
      pixels += static_cast<char>(c.rgbGreen);
      pixels += static_cast<char>(c.rgbBlue);
    }
  }
  return pixels;
}

std::string PixelsRead(const std::vector<std::string>& reader) {
  int status = -1;
  const std::string output = testsupport::RunCommand(reader, &status);
  if (status != 0) return "reader failed";
  const Picture picture = rastellotest::ParsePnm(output);
  return std::string(picture.rgb.begin(), picture.rgb.end());
}

// pngcheck accepts the file, libpng reads its depth and resolution, and
// pngtopnm and Pillow read back exactly the image's pixels.
void ExpectEveryReaderGetsThePixels(const std::string& path, const RasterImage& image,
                                    const std::string& name) {
  const char* kPillowToPpm =
      "import sys\n"
      "from PIL import Image\n"
      "im = Image.open(sys.argv[1]).convert('RGB')\n"
      "sys.stdout.buffer.write(b'P6 %d %d 255\\n' % im.size + im.tobytes())\n";
  int status = -1;
  testsupport::RunCommand({"pngcheck", "-q", path}, &status);
  EXPECT_EQ(status, 0) << name;
  const rastellotest::PngFacts facts = rastellotest::ReadPngFacts(path);
  EXPECT_EQ(facts.bitDepth, image.GetBpp() == 24 ? 8 : static_cast<int>(image.GetBpp())) << name;
  EXPECT_EQ(facts.xPels, 5906u) << name;
  EXPECT_EQ(facts.yPels, 11811u) << name;
  const std::string expected = PixelsOf(image);
  EXPECT_TRUE(PixelsRead({"pngtopnm", path}) == expected) << name << ": pngtopnm";
  EXPECT_TRUE(PixelsRead({"/usr/bin/python3", "-c", kPillowToPpm, path}) == expected)
      << name << ": Pillow";
}

TEST(PngEncoder, ManyBandsGiveOneFileOnAnyNumberOfThreadsAndEveryPixelBack) {
  struct Case {
    uint32_t width, height, bpp;
  };
  // Each is several bands of rows.
  const Case cases[] = {{700, 900, 24}, {1500, 1000, 8}, {2100, 800, 4}, {8200, 1100, 1}};
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.bpp) + " bits";
    RasterImage image;
    ASSERT_TRUE(image.Create(c.width, c.height, c.bpp));
    Paint(&image);
    const size_t pictureBytes = static_cast<size_t>(c.height) * image.GetEffWidth();
    ASSERT_GT(pictureBytes, 3 * rastello::BandInputBytes(pictureBytes)) << name;
    // Both compressors join their bands into one stream, each its own way.
    for (const bool libdeflate : {true, false}) {
      const std::string label = name + (libdeflate ? ", libdeflate" : ", zlib");
      std::string first;
      for (unsigned threads : {1u, 2u, 5u}) {
        const std::string path = dir / ("t" + std::to_string(threads) + ".png");
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        rastello::detail::PngSettings settings = rastello::detail::DefaultPngSettings(c.bpp);
        settings.libdeflate = libdeflate;
        settings.threads = threads;
        std::string error;
        EXPECT_TRUE(rastello::detail::EncodePngWith(image, file, settings, &error))
            << label << error;
        std::fclose(file);
        const std::string bytes = testsupport::ReadFile(path);
        if (first.empty()) first = bytes;
        EXPECT_TRUE(bytes == first) << label << ": " << threads << " threads made another file";
      }
      ExpectEveryReaderGetsThePixels(dir / "t1.png", image, label);
    }
  }
}

TEST(BandDeflate, ASinkThatThrowsFailsTheStreamOnEveryThreadCount) {
  // Enough rows for several bands, so that workers run beside the caller.
  rastello::DeflateRows rows;
  rows.rowBytes = 4096;
  rows.rowCount = 1024;
  rows.fillRow = [](size_t row, uint8_t* out) {
    for (size_t i = 0; i < 4096; ++i) out[i] = static_cast<uint8_t>(row * 7 + i * 13);
  };
  for (const rastello::Deflater deflater :
       {rastello::Deflater::Zlib, rastello::Deflater::Libdeflate}) {
    for (const unsigned threads : {1u, 4u}) {
      int calls = 0;
      std::string error;
      const bool ok = rastello::DeflateRowsInBands(
          rows, {deflater, 6, 0}, threads,
          [&](const uint8_t*, size_t) -> bool {
            if (++calls == 2) throw std::bad_alloc();
            return true;
          },
          &error);
      EXPECT_FALSE(ok) << threads;
      EXPECT_FALSE(error.empty()) << threads;
    }
  }
}

}  // namespace

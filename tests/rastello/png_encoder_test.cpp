// The PNG encoder on pictures of many bands: whatever the number of threads
// the file is the same, and independent readers (libpng through netpbm's
// pngtopnm, Pillow with its own decoder, pngcheck for the stream and the
// checksums) get back every pixel.
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstring>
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
// pngtopnm and Pillow read back exactly the image's pixels, `expected`
// (PixelsOf the image).
void ExpectEveryReaderGetsThePixels(const std::string& path, const RasterImage& image,
                                    const std::string& expected, const std::string& name) {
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
    // Taken pixel by pixel, slow in a sanitizer's build: once a picture.
    const std::string pixels = PixelsOf(image);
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
      ExpectEveryReaderGetsThePixels(dir / "t1.png", image, pixels, label);
    }
  }
}

// A picture of one kind: the pattern of Paint, noise (which deflate can only
// store), or one flat colour (which it compresses to almost nothing).
enum class Fill { Pattern, Noise, Flat };

void PaintWith(Fill fill, RasterImage* image) {
  Paint(image);
  if (fill == Fill::Pattern) return;
  uint32_t seed = 777;
  for (uint32_t y = 0; y < image->GetHeight(); ++y) {
    uint8_t* row = image->GetBits(y);
    for (uint32_t i = 0; i < image->GetEffWidth(); ++i) {
      seed = seed * 1103515245u + 12345u;
      row[i] = fill == Fill::Noise ? static_cast<uint8_t>(seed >> 23) : 0xFF;
    }
  }
}

// The encoder's files for a table of pictures (tiny, one band, many bands,
// noise, a flat page; every depth it writes) and compressor settings are
// byte for byte those it wrote before the bands were joined by walking their
// deflate blocks itself: size and CRC-32 of each file, recorded then. Other
// versions of the compressors may compress differently, so the sums hold
// for the versions they were recorded with only; the pixels are checked on
// any.
TEST(PngEncoder, FilesAreByteForByteTheRecordedOnesAndGiveEveryPixelBack) {
  struct Fixture {
    const char* name;
    uint32_t width, height, bpp;
    Fill fill;
  };
  const Fixture fixtures[] = {
      {"tiny 24", 1, 1, 24, Fill::Pattern},
      {"tiny 1", 3, 2, 1, Fill::Pattern},
      {"one band 24", 120, 80, 24, Fill::Pattern},
      {"many bands 24", 700, 900, 24, Fill::Pattern},
      {"noise 24", 640, 480, 24, Fill::Noise},
      {"flat page 24", 1240, 1754, 24, Fill::Flat},
      {"many bands 8", 1500, 1000, 8, Fill::Pattern},
      {"many bands 4", 2100, 800, 4, Fill::Pattern},
      {"many bands 1", 8200, 1100, 1, Fill::Pattern},
      {"noise 8", 1200, 900, 8, Fill::Noise},
  };
  struct Setting {
    const char* name;
    bool libdeflate;
    int level;
  };
  const Setting settings[] = {
      {"ld4", true, 4}, {"ld7", true, 7}, {"ld12", true, 12}, {"z6", false, 6}};
  struct Recorded {
    const char* name;
    size_t bytes;
    uint32_t crc;
  };
  const Recorded recorded[] = {
      {"tiny 24 ld4", 93, 0x84FC4973},
      {"tiny 24 ld7", 93, 0x8FD54BC1},
      {"tiny 24 ld12", 93, 0x8FD54BC1},
      {"tiny 24 z6", 90, 0x086598BD},
      {"tiny 1 ld4", 111, 0x846B6A31},
      {"tiny 1 ld7", 111, 0x8F426883},
      {"tiny 1 ld12", 111, 0x8F426883},
      {"tiny 1 z6", 108, 0x5AF0EA3E},
      {"one band 24 ld4", 3139, 0xAF506C18},
      {"one band 24 ld7", 3034, 0x8F77DE29},
      {"one band 24 ld12", 3005, 0xFA651010},
      {"one band 24 z6", 3057, 0x9A2CFF88},
      {"many bands 24 ld4", 268822, 0x63C1899C},
      {"many bands 24 ld7", 264902, 0x044E6B10},
      {"many bands 24 ld12", 258764, 0xD83BC998},
      {"many bands 24 z6", 267315, 0xBE15D0D2},
      {"noise 24 ld4", 922278, 0xF5323A96},
      {"noise 24 ld7", 922278, 0x9607C5ED},
      {"noise 24 ld12", 922278, 0x9607C5ED},
      {"noise 24 z6", 922488, 0x645B8E54},
      {"flat page 24 ld4", 10773, 0x39C22C04},
      {"flat page 24 ld7", 10557, 0x3483A360},
      {"flat page 24 ld12", 9757, 0xEB836E80},
      {"flat page 24 z6", 10286, 0xF0A72291},
      {"many bands 8 ld4", 251070, 0x329A4CD3},
      {"many bands 8 ld7", 251123, 0xAE3CEFEA},
      {"many bands 8 ld12", 249844, 0x03031474},
      {"many bands 8 z6", 252396, 0xFFE19773},
      {"many bands 4 ld4", 138345, 0x04947F9A},
      {"many bands 4 ld7", 135926, 0x49AE166D},
      {"many bands 4 ld12", 133752, 0x31BF2508},
      {"many bands 4 z6", 134918, 0x4D909CE8},
      {"many bands 1 ld4", 82220, 0x1E00D7F9},
      {"many bands 1 ld7", 82212, 0xCAABF95C},
      {"many bands 1 ld12", 81308, 0x7A9D9A3A},
      {"many bands 1 z6", 67982, 0x2B18AFC3},
      {"noise 8 ld4", 1081893, 0xFC82B7AE},
      {"noise 8 ld7", 1081893, 0xA03B01EF},
      {"noise 8 ld12", 1081893, 0xA03B01EF},
      {"noise 8 z6", 1082143, 0x12B73852},
  };
  const bool sameCompressors = std::strcmp(LIBDEFLATE_VERSION_STRING, "1.14") == 0 &&
                               std::strcmp(zlibVersion(), "1.2.13") == 0;
  testsupport::TempDir dir;
  for (const Fixture& p : fixtures) {
    RasterImage image;
    ASSERT_TRUE(image.Create(p.width, p.height, p.bpp));
    PaintWith(p.fill, &image);
    // Taken pixel by pixel, slow in a sanitizer's build: once a picture.
    const std::string pixels = PixelsOf(image);
    for (const Setting& s : settings) {
      const std::string name = std::string(p.name) + " " + s.name;
      const std::string path = dir / "file.png";
      FILE* file = std::fopen(path.c_str(), "wb");
      ASSERT_NE(file, nullptr);
      const rastello::detail::PngSettings png{
          s.libdeflate, s.level, rastello::detail::PngRowFilter::Up, Z_DEFAULT_STRATEGY, 3};
      std::string error;
      EXPECT_TRUE(rastello::detail::EncodePngWith(image, file, png, &error)) << name << error;
      std::fclose(file);
      const std::string bytes = testsupport::ReadFile(path);
      const uint32_t crc = static_cast<uint32_t>(
          crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
      if (sameCompressors) {
        const Recorded* entry = nullptr;
        for (const Recorded& r : recorded) {
          if (name == r.name) entry = &r;
        }
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(bytes.size(), entry->bytes) << name;
        EXPECT_EQ(crc, entry->crc) << name;
      }
      EXPECT_TRUE(PixelsRead({"pngtopnm", path}) == pixels) << name << ": pngtopnm";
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

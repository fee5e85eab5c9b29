// TIFF output of the image writer: the depth and compression that reach the
// file for every request, single files, the multi-page file kept open by a
// persistent writer, rotation and resampling. Files are read back with
// tiffdump and tifftopnm.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "rastello/image/image_writer.h"
#include "tests/rastello/dib_builder.h"
#include "tests/rastello/spill_files.h"
#include "tests/rastello/tiff_readers.h"
#include "tests/support/test_files.h"

namespace {

using rastello::ImageWriter;
using tifftest::DumpTiff;

// The file a multi-page TIFF is written to until its writer ends: the one
// hidden entry of the folder; it takes its name only then.
std::string OpenMultiPageFile(const testsupport::TempDir& dir) {
  for (const std::string& name : testsupport::FolderEntries(dir.path())) {
    if (name[0] == '.') return dir / name;
  }
  return std::string();
}

constexpr int kSubfileType = 254, kImageWidth = 256, kImageLength = 257, kBitsPerSample = 258,
              kCompression = 259, kPhotometric = 262, kXResolution = 282, kPageName = 285,
              kPageNumber = 297, kColorMap = 320;

struct Colour {
  uint8_t r, g, b;
};

using rastellotest::MakeBmpImage;

// Blocks of colours, with black and white among them.
std::vector<uint8_t> ColourfulPage(int width = 64, int height = 48) {
  return MakeBmpImage(width, height, [](int x, int y) {
    static const Colour colours[] = {{0, 0, 0},     {255, 255, 255}, {200, 30, 30},   {30, 160, 40},
                                     {20, 40, 210}, {250, 220, 0},   {128, 128, 128}, {90, 0, 120}};
    return colours[((x / 8) + (y / 8) * 3) % 8];
  });
}

struct PageOptions {
  int bits = 24;
  int grey = 0;
  int selector = 0;
  int multiPage = 0;
  int dpi = 150;
  int rotation = 0;
  int targetWidth = 0;
  int targetHeight = 0;
  int quality = 75;
};

rastello::WriteResult WritePage(ImageWriter& writer, std::vector<uint8_t>& bmp, int width,
                                int height, const std::string& path, const PageOptions& o) {
  writer.Configure({width, height, o.bits, o.grey, OutputTiff, path.c_str(),
                    rastello::BmpImage::InOneBlock(bmp.data(), static_cast<int>(bmp.size())),
                    o.multiPage, o.dpi, o.dpi});
  writer.SetCompression(o.selector);
  writer.SetQuality(o.quality);
  writer.SetRotation(o.rotation);
  if (o.targetWidth > 0 && o.targetHeight > 0) writer.SetTargetSize(o.targetWidth, o.targetHeight);
  return writer.Write(path.c_str());
}

struct WriterCase {
  int selector;
  int bits;
  int grey;
  int compression;
  int photometric;
  std::string bitsPerSample;
};

void PrintTo(const WriterCase& c, std::ostream* out) {
  *out << "selector " << c.selector << ", " << c.bits << " bits" << (c.grey ? ", grey" : "");
}

class TiffWriterCases : public ::testing::TestWithParam<WriterCase> {};

TEST_P(TiffWriterCases, CompressionAndPhotometricInTheFile) {
  const WriterCase& c = GetParam();
  testsupport::TempDir dir;
  std::vector<uint8_t> bmp = ColourfulPage();
  const std::string path = dir / "page.tif";
  {
    ImageWriter writer;
    PageOptions options;
    options.bits = c.bits;
    options.grey = c.grey;
    options.selector = c.selector;
    WritePage(writer, bmp, 64, 48, path, options);
  }
  int status = -1;
  const auto dirs = DumpTiff(path, &status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(dirs.size(), 1u);
  EXPECT_EQ(dirs[0].Number(kCompression), c.compression);
  EXPECT_EQ(dirs[0].Number(kPhotometric), c.photometric);
  EXPECT_EQ(dirs[0].Value(kBitsPerSample), c.bitsPerSample);
  EXPECT_EQ(dirs[0].Has(kColorMap), c.photometric == 3);
  // Every page decodes at its full size.
  const auto images = tifftest::DecodeTiff(path);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].width, 64);
  EXPECT_EQ(images[0].height, 48);
}

std::vector<WriterCase> AllRequests() {
  // Photometric by depth for the reduced pages: 1 bit min-is-white, 4 and 8
  // bits a palette from the quantizer, 24 bits RGB.
  const int photometric[] = {0, 3, 3, 2};
  const char* samples[] = {"1", "4", "8", "8 8 8"};
  const int depths[] = {1, 4, 8, 24};
  struct Row {
    int selector;
    int codes[4];
  };
  const Row rows[] = {{0, {1, 1, 1, 1}}, {1, {5, 5, 5, 5}},  {3, {4, 32773, 32773, 32773}},
                      {4, {4, 5, 5, 5}}, {5, {3, 5, 5, 5}},  {6, {2, 5, 5, 5}},
                      {7, {4, 5, 5, 5}}, {-1, {4, 5, 5, 5}}, {-250, {4, 5, 5, 5}}};
  std::vector<WriterCase> cases;
  for (const Row& row : rows) {
    for (int d = 0; d < 4; ++d)
      cases.push_back({row.selector, depths[d], 0, row.codes[d], photometric[d], samples[d]});
  }
  // JPEG requests: never reduced; an 8-bit JPEG page is grey; 4 bits stay
  // as they are and go LZW; 1 bit cannot be JPEG and becomes Group 4.
  cases.push_back({2, 24, 0, 7, 6, "8 8 8"});
  cases.push_back({2, 8, 0, 7, 1, "8"});
  cases.push_back({2, 8, 1, 7, 1, "8"});
  cases.push_back({2, 4, 0, 5, 2, "8 8 8"});
  cases.push_back({2, 4, 1, 5, 1, "8"});
  cases.push_back({2, 1, 0, 4, 0, "1"});
  // Grey outputs are reduced after the grey conversion: a ColorMap of grey levels.
  cases.push_back({1, 8, 1, 5, 3, "8"});
  cases.push_back({0, 4, 1, 1, 3, "4"});
  cases.push_back({4, 1, 1, 4, 0, "1"});
  // Grey without a reduced depth stays colour.
  cases.push_back({1, 24, 1, 5, 2, "8 8 8"});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryRequest, TiffWriterCases, ::testing::ValuesIn(AllRequests()));

TEST(TiffWriter, SingleFileHasNoPageNumber) {
  testsupport::TempDir dir;
  std::vector<uint8_t> bmp = ColourfulPage();
  PageOptions options;
  options.dpi = 300;
  options.selector = 1;
  {
    ImageWriter writer;
    WritePage(writer, bmp, 64, 48, dir / "one.tif", options);
  }
  const auto dirs = DumpTiff(dir / "one.tif");
  ASSERT_EQ(dirs.size(), 1u);
  EXPECT_EQ(dirs[0].Number(kSubfileType), 0);
  EXPECT_FALSE(dirs[0].Has(kPageNumber));
  EXPECT_FALSE(dirs[0].Has(kPageName));
  EXPECT_EQ(dirs[0].Value(kXResolution), "300");
  // Lossless at 24 bits: every pixel as it was.
  const auto images = tifftest::DecodeTiff(dir / "one.tif");
  ASSERT_EQ(images.size(), 1u);
  ASSERT_EQ(images[0].channels, 3);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      const uint8_t* bgr = &bmp[54 + static_cast<size_t>(47 - y) * 192 + 3 * x];
      ASSERT_EQ(images[0].At(x, y, 0), bgr[2]) << x << "," << y;
      ASSERT_EQ(images[0].At(x, y, 1), bgr[1]) << x << "," << y;
      ASSERT_EQ(images[0].At(x, y, 2), bgr[0]) << x << "," << y;
    }
  }
}

TEST(TiffWriter, JpegPagesCarryTheWritersQuality) {
  testsupport::TempDir dir;
  std::vector<uint8_t> bmp = ColourfulPage();
  // Quality 50 gives the base luminance quantiser 16; 0 is raised to 1, whose
  // scale of 5000 % gives 800 (libtiff does not force baseline tables).
  const std::pair<int, int> cases[] = {{50, 16}, {75, 8}, {0, 800}};
  for (const auto& [quality, quantiser] : cases) {
    for (int bits : {24, 8}) {
      PageOptions options;
      options.selector = 2;
      options.bits = bits;
      options.quality = quality;
      {
        ImageWriter writer;
        WritePage(writer, bmp, 64, 48, dir / "q.tif", options);
      }
      EXPECT_EQ(tifftest::FirstLumaQuantiser(dir / "q.tif"), quantiser)
          << quality << " at " << bits << " bits";
    }
  }
}

TEST(TiffWriter, PathLongerThanTheLimitIsNotCutShort) {
  testsupport::TempDir dir;
  std::vector<uint8_t> bmp = ColourfulPage();
  // 259 characters are written; one more, and the file is refused rather
  // than written under the first 259.
  const std::string fits = dir.path() + std::string(259 - dir.path().size() - 4, 'a') + ".tif";
  const std::string tooLong = fits + "f";
  ASSERT_EQ(fits.size(), 259u);
  {
    ImageWriter writer;
    EXPECT_EQ(WritePage(writer, bmp, 64, 48, tooLong, PageOptions()).error, "output path too long");
  }
  EXPECT_FALSE(testsupport::FileExists(fits));
  EXPECT_FALSE(testsupport::FileExists(tooLong));
  {
    ImageWriter writer;
    EXPECT_TRUE(WritePage(writer, bmp, 64, 48, fits, PageOptions()).written);
  }
  EXPECT_EQ(DumpTiff(fits).size(), 1u);
}

TEST(TiffWriter, MultiPageFileIsCompleteAfterEveryPage) {
  testsupport::TempDir dir;
  const std::string path = dir / "doc.tif";
  auto writer = std::make_unique<ImageWriter>();
  PageOptions options;
  options.multiPage = 1;
  options.bits = 1;
  options.selector = 4;
  options.dpi = 300;
  for (int page = 1; page <= 3; ++page) {
    // Each page its own size, so the pages can be told apart.
    std::vector<uint8_t> bmp = ColourfulPage(40 + 8 * page, 24);
    // Later pages carry another path: the document's file is kept.
    const std::string pagePath = page == 1 ? path : dir / ("other" + std::to_string(page) + ".tif");
    WritePage(*writer, bmp, 40 + 8 * page, 24, pagePath, options);

    EXPECT_FALSE(testsupport::FileExists(path));
    const std::string open = OpenMultiPageFile(dir);
    int status = -1;
    const auto dirs = DumpTiff(open, &status);
    ASSERT_EQ(status, 0) << "after page " << page;
    ASSERT_EQ(dirs.size(), static_cast<size_t>(page));
    const auto images = tifftest::DecodeTiff(open);
    ASSERT_EQ(images.size(), static_cast<size_t>(page)) << "after page " << page;
    for (int k = 1; k <= page; ++k) {
      const auto& d = dirs[k - 1];
      EXPECT_EQ(d.Number(kSubfileType), 2);
      EXPECT_EQ(d.Value(kPageNumber), std::to_string(k) + " " + std::to_string(k));
      EXPECT_EQ(d.Value(kPageName), "Page " + std::to_string(k) + "\\0");
      EXPECT_EQ(d.Number(kCompression), 4);
      EXPECT_EQ(d.Number(kImageWidth), 40 + 8 * k);
      EXPECT_EQ(images[k - 1].width, 40 + 8 * k);
    }
    EXPECT_FALSE(testsupport::FileExists(pagePath) && page > 1);
  }
  writer.reset();
  const auto dirs = DumpTiff(path);
  EXPECT_EQ(dirs.size(), 3u);
  EXPECT_EQ(tifftest::DecodeTiff(path).size(), 3u);
  EXPECT_EQ(testsupport::FolderEntries(dir.path()), std::vector<std::string>{"doc.tif"});
}

TEST(TiffWriter, SpilledPageOfAMultiPageFileIsDroppedAndItsSpillFileRemoved) {
  testsupport::TempDir dir;
  rastellotest::TempFolderOverride temp(dir.path());
  const std::string path = dir / "doc.tif";
  auto writer = std::make_unique<ImageWriter>();
  PageOptions options;
  options.multiPage = 1;
  options.selector = 1;

  std::vector<uint8_t> first = ColourfulPage(40, 24);
  WritePage(*writer, first, 40, 24, path, options);

  // A page that claims a size beyond the image object's limit: it is spilled,
  // refused when loaded back, and cannot become a page of the file.
  std::vector<uint8_t> huge = ColourfulPage(8, 8);
  const int32_t hugeWidth = 9460;
  const int32_t hugeHeight = 9459;
  std::memcpy(&huge[18], &hugeWidth, 4);
  std::memcpy(&huge[22], &hugeHeight, 4);
  writer->Configure({hugeWidth, hugeHeight, 24, 0, OutputTiff, path.c_str(),
                     rastello::BmpImage::InOneBlock(huge.data(), static_cast<int>(huge.size())), 1,
                     150, 150});
  writer->SetCompression(1);
  ASSERT_EQ(rastellotest::SpillFilesIn(dir.path()).size(), 1u);
  writer->Write(path.c_str());
  // The writer lives on for the next page; the spill file goes with this one.
  EXPECT_TRUE(rastellotest::SpillFilesIn(dir.path()).empty());
  EXPECT_EQ(DumpTiff(OpenMultiPageFile(dir)).size(), 1u);

  // The next page starts a new numbering on the same file.
  std::vector<uint8_t> third = ColourfulPage(56, 24);
  WritePage(*writer, third, 56, 24, path, options);
  writer.reset();
  int status = -1;
  const auto dirs = DumpTiff(path, &status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(dirs.size(), 2u);
  EXPECT_EQ(dirs[0].Value(kPageNumber), "1 1");
  EXPECT_EQ(dirs[0].Number(kImageWidth), 40);
  EXPECT_EQ(dirs[1].Value(kPageNumber), "1 1");
  EXPECT_EQ(dirs[1].Value(kPageName), "Page 1\\0");
  EXPECT_EQ(dirs[1].Number(kImageWidth), 56);
  EXPECT_EQ(tifftest::DecodeTiff(path).size(), 2u);
}

TEST(TiffWriter, MultiPageFileThatCannotBeOpenedWritesNothing) {
  testsupport::TempDir dir;
  const std::string path = dir / "missing/doc.tif";
  std::vector<uint8_t> bmp = ColourfulPage();
  PageOptions options;
  options.multiPage = 1;
  {
    ImageWriter writer;
    WritePage(writer, bmp, 64, 48, path, options);
    WritePage(writer, bmp, 64, 48, path, options);
  }
  EXPECT_FALSE(testsupport::FileExists(path));
}

TEST(TiffWriter, RotatesThenResamplesToTheTargetSize) {
  testsupport::TempDir dir;
  // Red top half, blue bottom half.
  std::vector<uint8_t> bmp = MakeBmpImage(100, 50, [](int, int y) {
    return y < 25 ? Colour{255, 0, 0} : Colour{0, 0, 255};
  });
  PageOptions options;
  options.rotation = 90;
  options.targetWidth = 30;
  options.targetHeight = 70;
  options.selector = 1;
  options.dpi = 200;
  {
    ImageWriter writer;
    WritePage(writer, bmp, 100, 50, dir / "turned.tif", options);
  }
  const auto dirs = DumpTiff(dir / "turned.tif");
  ASSERT_EQ(dirs.size(), 1u);
  EXPECT_EQ(dirs[0].Number(kImageWidth), 30);
  EXPECT_EQ(dirs[0].Number(kImageLength), 70);
  // Turning and resampling keep the compression and the resolution.
  EXPECT_EQ(dirs[0].Number(kCompression), 5);
  EXPECT_EQ(dirs[0].Value(kXResolution), "200");
  const auto images = tifftest::DecodeTiff(dir / "turned.tif");
  ASSERT_EQ(images.size(), 1u);
  // Turned clockwise, the top half (red) is now on the right.
  for (int y = 0; y < 70; y += 7) {
    EXPECT_EQ(images[0].At(2, y, 2), 255) << "left column, row " << y;
    EXPECT_EQ(images[0].At(2, y, 0), 0) << "left column, row " << y;
    EXPECT_EQ(images[0].At(27, y, 0), 255) << "right column, row " << y;
    EXPECT_EQ(images[0].At(27, y, 2), 0) << "right column, row " << y;
  }
}

}  // namespace

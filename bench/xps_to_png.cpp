// XPS documents to PNG pages end to end, as the engine converts them: our
// front end writes the PDF in this process, then librastello.so, bound at
// run time by its entry table, writes every page. bench/xps_to_png.sh times
// it as a whole process next to a reference tool.
//
//   bench_xps_to_png make <folder>
//       writes the benchmark's documents into the folder (names on stdout)
//   bench_xps_to_png convert <file.xps> <output folder> [dpi] [library]
//       XPS to PDF to one PNG a page (150 dpi unless told)
//   bench_xps_to_png pdf <file.pdf> <output folder> [dpi] [library]
//       the library stage alone
//   bench_xps_to_png frontend <file.xps> <file.pdf>
//       the front-end stage alone, in this process as in the engine's helper
//   bench_xps_to_png pages <library> <file.pdf> <output folder> [--type N]
//                   [--dpi N] [--bits N] [--grey] [--compression N] [--multi-page]
//       the library stage alone with the output options the engine can send
//       (type and TIFF compression as the library numbers them)
//   bench_xps_to_png a4 <folder>
//       writes one A4 page of text and pictures as a4.pdf (for peak memory)
//   bench_xps_to_png space <folder> <peak file> <command> [argument ...]
//       runs the command and writes into the peak file the most kilobytes
//       that files in the folder held at once while it ran (page images
//       aside), counting the files its processes removed but keep open
// `library` is a librastello.so to bind instead of the one beside this tool.

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "bench/support/bench_support.h"
#include "bench/support/temp_space.h"
#include "engine/frontend/front_end.h"
#include "platform/heap_tuning.h"
#include "platform/paths.h"
#include "rastello/image/raster_image.h"
#include "rastello/rastello.h"
#include "tests/support/pdf_maker.h"
#include "tests/support/xps_maker.h"

namespace {

using testsupport::XpsPage;
using testsupport::ZipEntry;

// Fixed pseudo-random numbers: every run makes the same documents.
struct Random {
  uint32_t state = 20261214;
  uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
};

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Hex(uint32_t argb) {
  char text[10];
  std::snprintf(text, sizeof text, "#%08X", argb);
  return text;
}

const char* const kFonts[] = {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                              "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
                              "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"};

std::vector<ZipEntry> FontParts() {
  std::vector<ZipEntry> parts;
  for (int i = 0; i < 3; ++i)
    parts.emplace_back("Resources/font" + std::to_string(i) + ".ttf", ReadBytes(kFonts[i]));
  return parts;
}

std::string Font(int i) { return "/Resources/font" + std::to_string(i) + ".ttf"; }

const char* const kWords[] = {"conversion", "of",     "the",     "page",   "document",   "image",
                              "with",       "every",  "folder",  "output", "resolution", "colour",
                              "quality",    "and",    "for",     "a",      "settings",   "file",
                              "monitor",    "print",  "preview", "table",  "figure",     "report",
                              "annual",     "summary"};

std::string Sentence(Random& random, int words) {
  std::string text;
  for (int i = 0; i < words; ++i) {
    if (i > 0) text += ' ';
    text += kWords[random.Below(static_cast<int>(std::size(kWords)))];
  }
  return text;
}

// One page of curves: filled and stroked shapes, some see-through, and two
// gradient fills.
XpsPage VectorPage(Random& random) {
  XpsPage page;
  for (int i = 0; i < 600; ++i) {
    const int x = random.Below(760);
    const int y = random.Below(1000);
    std::string data = "M " + std::to_string(x) + "," + std::to_string(y);
    for (int c = 0; c < 4; ++c) {
      data += " C " + std::to_string(x + random.Below(160) - 80) + "," +
              std::to_string(y + random.Below(160) - 80) + " " +
              std::to_string(x + random.Below(160) - 80) + "," +
              std::to_string(y + random.Below(160) - 80) + " " +
              std::to_string(x + random.Below(120) - 60) + "," +
              std::to_string(y + random.Below(120) - 60);
    }
    data += " Z";
    const uint32_t alpha = i % 3 == 0 ? 0x80000000u : 0xFF000000u;
    page.body += "<Path Data=\"" + data + "\" Fill=\"" + Hex(alpha | (random.Next() & 0xFFFFFF)) +
                 "\" Stroke=\"" + Hex(0xFF000000u | (random.Next() & 0x7F7F7F)) +
                 "\" StrokeThickness=\"" + std::to_string(1 + random.Below(3)) + "\"/>";
  }
  page.body +=
      "<Path Data=\"M 40,40 L 400,40 400,300 40,300 Z\"><Path.Fill><LinearGradientBrush MappingMode=\"Absolute\" "
      "StartPoint=\"40,40\" EndPoint=\"400,300\"><LinearGradientBrush.GradientStops>"
      "<GradientStop Color=\"#FFFF0000\" Offset=\"0\"/><GradientStop Color=\"#FF0000FF\" Offset=\"1\"/>"
      "</LinearGradientBrush.GradientStops></LinearGradientBrush></Path.Fill></Path>";
  page.body +=
      "<Path Data=\"M 420,700 L 780,700 780,1020 420,1020 Z\"><Path.Fill><RadialGradientBrush MappingMode=\"Absolute\" "
      "Center=\"600,860\" GradientOrigin=\"600,860\" RadiusX=\"180\" RadiusY=\"160\"><RadialGradientBrush.GradientStops>"
      "<GradientStop Color=\"#FFFFFF00\" Offset=\"0\"/><GradientStop Color=\"#FF008000\" Offset=\"1\"/>"
      "</RadialGradientBrush.GradientStops></RadialGradientBrush></Path.Fill></Path>";
  return page;
}

// Lines of text filling the page from `top`, `size` points high.
std::string TextLines(Random& random, double top, double bottom, double size, int font) {
  std::string body;
  for (double y = top; y < bottom; y += size * 1.35) {
    body += testsupport::XpsGlyphs(
        Font(font), Sentence(random, static_cast<int>(600 / (size * 3.2))), 60, y, size);
  }
  return body;
}

// A page as a manual or a report has it: a heading, paragraphs, a rule and
// a small table of shapes.
XpsPage TextPage(Random& random, int number) {
  XpsPage page;
  page.body += testsupport::XpsGlyphs(
      Font(2), "Chapter " + std::to_string(number) + ": " + Sentence(random, 3), 60, 90, 22);
  page.body += testsupport::XpsRectangle(60, 104, 696, 2, "#FF203060");
  page.body += TextLines(random, 140, 620, 12, number % 2);
  for (int i = 0; i < 6; ++i) {
    page.body +=
        testsupport::XpsRectangle(60 + i * 116, 640, 110, 24, i % 2 ? "#FFDDE4F0" : "#FFB0C0E0");
  }
  page.body += TextLines(random, 700, 1000, 12, 0);
  return page;
}

// The image's file in the format, written as `name` in the user's temporary
// folder and removed again.
std::string Encoded(rastello::RasterImage& image, rastello::ImageFormat format,
                    const std::string& name) {
  const std::string path = platform::UserTempFolder() + name;
  image.Save(path, format);
  std::string bytes = ReadBytes(path);
  std::remove(path.c_str());
  return bytes;
}

// A picture of smooth colours and some grain, as a photograph has.
std::string PicturePng(Random& random, int width, int height) {
  rastello::RasterImage image;
  image.Create(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 24);
  const double fx = 0.5 + random.Below(100) / 50.0;
  const double fy = 0.5 + random.Below(100) / 50.0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double u = static_cast<double>(x) / width;
      const double v = static_cast<double>(y) / height;
      const int grain = random.Below(12);
      const auto level = [&](double value) {
        return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 240) + grain);
      };
      image.SetPixelColor(x, y,
                          rastello::RgbQuad{level(0.5 + 0.5 * std::sin(6.0 * u * fx)), level(v),
                                            level(0.5 + 0.5 * std::cos(5.0 * (u + v) * fy)), 0});
    }
  }
  image.SetXDPI(96);
  image.SetYDPI(96);
  return Encoded(image, rastello::ImageFormat::Png,
                 "bench-picture-" + std::to_string(random.Next()) + ".png");
}

// How a scanner's page looks: the grain that it adds to the picture (so
// many levels, the same for the three colours or each its own) and the
// quality of the JPEG that it stores.
struct ScanLook {
  int grain;
  bool grainPerColour;
  int jpegQuality;
};

// The paper of a document scanned in colour, with little grain.
constexpr ScanLook kPaperScan{16, false, 75};
// A photograph scanned at its best quality, with the grain of the film in
// each colour: Flate barely shrinks its pixels.
constexpr ScanLook kPhotoScan{65, true, 92};

// A page scanned at 600 dpi: a US Letter picture of smooth colours with the
// grain of `look`, stored as a JPEG as scanners store it. Its pixels are
// 100 MB once decoded.
std::string ScannedPageJpeg(Random& random, const ScanLook& look = kPaperScan) {
  const int width = 5100;
  const int height = 6600;
  rastello::RasterImage image;
  image.Create(width, height, 24);
  const double fx = 0.5 + random.Below(100) / 50.0;
  const double fy = 0.5 + random.Below(100) / 50.0;
  // The waves along x and along x + y, computed once.
  std::vector<double> across(width), diagonal(width + height);
  for (int x = 0; x < width; ++x) across[x] = 0.5 + 0.5 * std::sin(6.0 * x / width * fx);
  for (int d = 0; d < width + height; ++d) diagonal[d] = 0.5 + 0.5 * std::cos(5.0 * d / width * fy);
  const double range = 246 - look.grain;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = image.GetBits(static_cast<uint32_t>(height - 1 - y));
    const double down = static_cast<double>(y) / height;
    for (int x = 0; x < width; ++x) {
      int grain[3];
      grain[0] = random.Below(look.grain);
      grain[1] = look.grainPerColour ? random.Below(look.grain) : grain[0];
      grain[2] = look.grainPerColour ? random.Below(look.grain) : grain[0];
      const auto level = [&](double value, int c) {
        return static_cast<uint8_t>(value * range + grain[c]);
      };
      row[3 * x] = level(diagonal[x + y], 0);  // blue, green, red
      row[3 * x + 1] = level(down, 1);
      row[3 * x + 2] = level(across[x], 2);
    }
  }
  image.SetXDPI(600);
  image.SetYDPI(600);
  image.SetJpegQuality(static_cast<uint8_t>(look.jpegQuality));
  return Encoded(image, rastello::ImageFormat::Jpeg,
                 "bench-scan-" + std::to_string(random.Next()) + ".jpg");
}

// A page of text scanned at 600 dpi in colour: lines of dark letters on
// grey-white paper with its grain, stored as a JPEG. Mostly paper, so Flate
// shrinks it well, unlike a photograph.
std::string TextScanPageJpeg(Random& random) {
  const int width = 5100;
  const int height = 6600;
  rastello::RasterImage image;
  image.Create(width, height, 24);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = image.GetBits(static_cast<uint32_t>(height - 1 - y));
    for (int x = 0; x < width; ++x) {
      const uint8_t paper = static_cast<uint8_t>(240 + random.Below(4));
      row[3 * x] = paper;
      row[3 * x + 1] = paper;
      row[3 * x + 2] = static_cast<uint8_t>(paper + 4);
    }
  }
  // Dark strokes where letters are: 11-point lines, 45 pixels of x-height,
  // some letters with an ascender, words of 2 to 10 letters.
  const auto ink = [&](int left, int top, int w, int h) {
    for (int y = top; y < top + h; ++y) {
      uint8_t* row = image.GetBits(static_cast<uint32_t>(height - 1 - y));
      for (int x = left; x < left + w; ++x) {
        const uint8_t dark = static_cast<uint8_t>(30 + random.Below(24));
        row[3 * x] = dark;
        row[3 * x + 1] = dark;
        row[3 * x + 2] = dark;
      }
    }
  };
  for (int baseline = 700; baseline < height - 600; baseline += 110) {
    int x = 500;
    while (x < width - 900) {
      const int letters = 2 + random.Below(9);
      for (int i = 0; i < letters; ++i, x += 42) {
        const int top = baseline - (random.Below(4) == 0 ? 70 : 45);
        ink(x, top, 7, baseline - top);
        if (random.Below(2) == 0) ink(x + 24, baseline - 45, 7, 45);
        ink(x, baseline - 45, 31, 6);
      }
      x += 40;
    }
  }
  image.SetXDPI(600);
  image.SetYDPI(600);
  image.SetJpegQuality(75);
  return Encoded(image, rastello::ImageFormat::Jpeg,
                 "bench-text-scan-" + std::to_string(random.Next()) + ".jpg");
}

// A PNG chunk: length, type, data and the CRC of type and data.
void AppendPngChunk(std::string& png, const char* type, const std::string& data) {
  const auto appendBigEndian = [&](uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>(value >> shift & 0xFF);
  };
  appendBigEndian(static_cast<uint32_t>(data.size()));
  const std::string typed = type + data;
  png += typed;
  appendBigEndian(static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

// A 16000 x 16000 picture running from black at the top left to red along x
// and to green along y: 768 MB once decoded, yet Flate shrinks it to little.
// Too large for a RasterImage, it is written row by row here (each row
// filtered by its left neighbour, as a PNG encoder would choose).
std::string LargeGradientPng() {
  const uint32_t side = 16000;
  std::string header;
  for (uint32_t value : {side, side})
    for (int shift = 24; shift >= 0; shift -= 8) header += static_cast<char>(value >> shift & 0xFF);
  header += std::string{8, 2, 0, 0, 0};  // 8 bits, RGB, deflate, adaptive filters, no interlace
  z_stream zlib{};
  deflateInit(&zlib, 1);
  std::string compressed, row(1 + 3 * side, '\0');
  char buffer[1 << 16];
  for (uint32_t y = 0; y < side; ++y) {
    row[0] = 1;  // Sub
    for (uint32_t x = 0; x < side; ++x) {
      const auto red = [&](uint32_t at) { return static_cast<int>(at * 255 / (side - 1)); };
      row[1 + 3 * x] = static_cast<char>(x == 0 ? 0 : red(x) - red(x - 1));
      row[2 + 3 * x] = static_cast<char>(x == 0 ? y * 255 / (side - 1) : 0);
      row[3 + 3 * x] = static_cast<char>(x == 0 ? 64 : 0);
    }
    zlib.next_in = reinterpret_cast<Bytef*>(row.data());
    zlib.avail_in = static_cast<uInt>(row.size());
    const int flush = y + 1 == side ? Z_FINISH : Z_NO_FLUSH;
    do {
      zlib.next_out = reinterpret_cast<Bytef*>(buffer);
      zlib.avail_out = sizeof buffer;
      deflate(&zlib, flush);
      compressed.append(buffer, sizeof buffer - zlib.avail_out);
    } while (zlib.avail_out == 0);
  }
  deflateEnd(&zlib);
  std::string png = "\x89PNG\r\n\x1a\n";
  AppendPngChunk(png, "IHDR", header);
  AppendPngChunk(png, "IDAT", compressed);
  AppendPngChunk(png, "IEND", "");
  return png;
}

// A path filled with the image `part`, its `width` x `height` viewbox in the
// image's own 1/96 inch (its pixels at 96 dpi; fewer at a higher resolution)
// stretched over the box at (x, y).
std::string ImageBrushPath(const std::string& part, int width, int height, double x, double y,
                           double w, double h) {
  auto n = [](double value) { return std::to_string(static_cast<int>(value)); };
  return "<Path Data=\"M " + n(x) + "," + n(y) + " L " + n(x + w) + "," + n(y) + " " + n(x + w) +
         "," + n(y + h) + " " + n(x) + "," + n(y + h) +
         " Z\"><Path.Fill><ImageBrush ImageSource=\"" + part + "\" Viewbox=\"0,0," +
         std::to_string(width) + "," + std::to_string(height) +
         "\" ViewboxUnits=\"Absolute\" Viewport=\"" + n(x) + "," + n(y) + "," + n(w) + "," + n(h) +
         "\" ViewportUnits=\"Absolute\" TileMode=\"None\"/></Path.Fill></Path>";
}

struct Document {
  std::string name;
  std::vector<XpsPage> pages;
  std::vector<ZipEntry> parts;
};

std::vector<Document> Documents() {
  Random random;
  std::vector<Document> documents;
  documents.push_back({"vector-1", {VectorPage(random)}, {}});

  XpsPage glyphs;
  glyphs.body = TextLines(random, 40, 1040, 7, 0);
  glyphs.body += TextLines(random, 45, 1040, 7, 1);
  documents.push_back({"glyphs-1", {glyphs}, FontParts()});

  Document images{"images-4", {}, FontParts()};
  for (int p = 0; p < 4; ++p) {
    XpsPage page;
    for (int i = 0; i < 2; ++i) {
      const std::string part = "Resources/picture" + std::to_string(p * 2 + i) + ".png";
      const int width = 700 + random.Below(300);
      const int height = 500 + random.Below(200);
      images.parts.emplace_back(part, PicturePng(random, width, height));
      page.body += ImageBrushPath("/" + part, width, height, 60, 60 + i * 480, 696, 440);
    }
    page.body += testsupport::XpsGlyphs(
        Font(0), "Figure " + std::to_string(p + 1) + ": " + Sentence(random, 8), 60, 1030, 11);
    images.pages.push_back(page);
  }
  documents.push_back(images);

  Document manual{"text-36", {}, FontParts()};
  for (int p = 0; p < 36; ++p) manual.pages.push_back(TextPage(random, p + 1));
  documents.push_back(manual);

  Document long_{"text-150", {}, FontParts()};
  for (int p = 0; p < 150; ++p) {
    XpsPage page;
    page.body = TextLines(random, 80, 1000, 11, p % 2);
    long_.pages.push_back(page);
  }
  documents.push_back(long_);

  // Numbers of their own, so that the documents above stay as they were.
  Random scan;
  // A scan of 5100 x 6600 pixels at 600 dpi, in 1/96 inch.
  const int scanWidth = 816, scanHeight = 1056;
  Document scanned{"scanned-3", {}, {}};
  for (int p = 0; p < 3; ++p) {
    const std::string part = "Resources/scan" + std::to_string(p) + ".jpg";
    scanned.parts.emplace_back(part, ScannedPageJpeg(scan));
    scanned.pages.push_back(
        {816, 1056, ImageBrushPath("/" + part, scanWidth, scanHeight, 0, 0, 816, 1056)});
  }
  documents.push_back(scanned);

  // Three A4 pages, each a photograph scanned at 600 dpi (US Letter) as wide
  // as the page and in its middle.
  Document photos{"photos-3", {}, {}};
  for (int p = 0; p < 3; ++p) {
    const std::string part = "Resources/photo" + std::to_string(p) + ".jpg";
    photos.parts.emplace_back(part, ScannedPageJpeg(scan, kPhotoScan));
    photos.pages.push_back(
        {794, 1123, ImageBrushPath("/" + part, scanWidth, scanHeight, 0, 48, 794, 1027)});
  }
  documents.push_back(photos);

  Document textScan{"text-scan-5", {}, {}};
  for (int p = 0; p < 5; ++p) {
    const std::string part = "Resources/text" + std::to_string(p) + ".jpg";
    textScan.parts.emplace_back(part, TextScanPageJpeg(scan));
    textScan.pages.push_back(
        {816, 1056, ImageBrushPath("/" + part, scanWidth, scanHeight, 0, 0, 816, 1056)});
  }
  documents.push_back(textScan);

  Document picture{"picture-16000", {}, {}};
  picture.parts.emplace_back("Resources/gradient.png", LargeGradientPng());
  picture.pages.push_back(
      {816, 1056, ImageBrushPath("/Resources/gradient.png", 16000, 16000, 48, 48, 720, 720)});
  documents.push_back(picture);
  return documents;
}

// The output options of a run of the library, as the engine sends them.
struct Output {
  int type = OutputPng;
  int dpi = 150;
  int bits = 24;
  int grey = 0;
  int compression = -1;  // the library's TIFF compression selector; -1 leaves it unset
  bool multiPage = false;
};

// Every page of the PDF as "<folder>page0001.<ext>" and on (a multi-page
// TIFF as "<folder>pages.tif"); false on a failure.
bool ConvertPdf(const std::string& library, const std::string& pdf, const std::string& folder,
                const Output& output) {
  bench::LibraryEntries lib;
  if (!bench::BindLibrary(library, lib)) return false;
  const DocumentHandle handle = lib.open(pdf.c_str(), nullptr, nullptr);
  if (handle <= 0) {
    std::fprintf(stderr, "open failed: %d\n", handle);
    return false;
  }
  lib.set(handle, OptionOutputFolder, folder.c_str(), 0, 0);
  lib.set(handle, OptionOutputType, nullptr, output.type, 0);
  lib.set(handle, OptionBitDepth, nullptr, output.bits, 0);
  lib.set(handle, OptionGrey, nullptr, output.grey, 0);
  lib.set(handle, OptionDpiX, nullptr, output.dpi, 0);
  lib.set(handle, OptionDpiY, nullptr, output.dpi, 0);
  if (output.compression >= 0) lib.set(handle, OptionCompression, nullptr, output.compression, 0);
  if (output.multiPage) {
    lib.set(handle, OptionMultiPage, nullptr, 1, 0);
    lib.set(handle, OptionBaseName, "pages", 0, 0);
  }
  const int pages = lib.count(handle);
  bool ok = pages > 0;
  for (int page = 1; page <= pages && ok; ++page) {
    char name[32];
    std::snprintf(name, sizeof name, "page%04d", page);
    ok = lib.convert(handle, page, output.multiPage ? nullptr : name) == ResultOk;
  }
  lib.close(handle);
  return ok;
}

// The options of the "pages" command: --type N --dpi N --bits N --grey
// --compression N --multi-page, each optional.
bool ReadOutput(int argc, char** argv, int first, Output& output) {
  for (int i = first; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--grey") {
      output.grey = 1;
    } else if (option == "--multi-page") {
      output.multiPage = true;
    } else if (i + 1 < argc && (option == "--type" || option == "--dpi" || option == "--bits" ||
                                option == "--compression")) {
      const int value = std::atoi(argv[++i]);
      (option == "--type"   ? output.type
       : option == "--dpi"  ? output.dpi
       : option == "--bits" ? output.bits
                            : output.compression) = value;
    } else {
      return false;
    }
  }
  return true;
}

// The front end's fixed argument vector, as the engine passes it.
bool XpsToPdf(const std::string& xps, const std::string& pdf) {
  std::vector<std::string> args = {
      "xps", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-sOutputFile=" + pdf, xps};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return RunFrontEnd(static_cast<int>(args.size()), argv.data(), nullptr, nullptr) == 0;
}

int Usage(const char* program) {
  std::fprintf(
      stderr,
      "usage: %s make <folder> | a4 <folder> | space <folder> <peak file> <command...> | convert <file.xps> <folder> [dpi] [library] | "
      "frontend <file.xps> <file.pdf> | "
      "pdf <file.pdf> <folder> [dpi] [library] | pages <library> <file.pdf> <folder> [options]\n",
      program);
  return 2;
}

std::string Folder(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

int main(int argc, char** argv) {
  // As the program sets it up.
  platform::KeepLargeBlocksOnTheHeap();
  if (argc < 3) return Usage(argv[0]);
  const std::string command = argv[1];
  if (command == "make") {
    const std::string folder = Folder(argv[2]);
    for (const Document& document : Documents()) {
      const std::string path = folder + document.name + ".xps";
      std::ofstream(path, std::ios::binary) << testsupport::MakeXps(document.pages, document.parts);
      std::printf("%s\n", path.c_str());
    }
    return 0;
  }
  if (command == "a4") {
    // US Letter content on an A4 page: text, shapes and a large picture.
    std::vector<testsupport::PdfPage> pages = {testsupport::ImagePage(900, 700)};
    pages[0].width = 595;
    pages[0].height = 842;
    pages[0].content = "q 500 0 0 380 48 420 cm /Im1 Do Q 0 g BT /F1 10 Tf 12 TL 48 400 Td\n";
    for (int i = 0; i < 30; ++i)
      pages[0].content += "(The quick brown fox jumps over the lazy dog, page of A4 size.) '\n";
    pages[0].content += "ET 0.2 0.4 0.8 rg 48 30 500 20 re f\n";
    const std::string path = Folder(argv[2]) + "a4.pdf";
    std::ofstream(path, std::ios::binary) << testsupport::MakePdf(pages);
    std::printf("%s\n", path.c_str());
    return 0;
  }
  if (command == "space" && argc >= 5) {
    const bench::WatchedRun run =
        bench::RunWatchingFolder(argv[2], ".png", std::vector<std::string>(argv + 4, argv + argc));
    std::ofstream(argv[3]) << (run.peakBytes + 1023) / 1024 << "\n";
    return run.ran ? run.status : 127;
  }
  if (command == "pages" && argc >= 5) {
    Output output;
    if (!ReadOutput(argc, argv, 5, output)) return Usage(argv[0]);
    const std::string folder = Folder(platform::FullPath(argv[4]));
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return ConvertPdf(platform::FullPath(argv[2]), platform::FullPath(argv[3]), folder, output) ? 0
                                                                                                : 1;
  }
  if (command == "frontend" && argc == 4) {
    return XpsToPdf(platform::FullPath(argv[2]), platform::FullPath(argv[3])) ? 0 : 1;
  }
  if ((command != "convert" && command != "pdf") || argc < 4) return Usage(argv[0]);
  const std::string input = platform::FullPath(argv[2]);
  const std::string folder = Folder(platform::FullPath(argv[3]));
  const int dpi = argc > 4 ? std::atoi(argv[4]) : 150;
  const std::string library =
      argc > 5 ? std::string(argv[5]) : platform::ExecutableFolder() + "librastello.so";
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  Output output;
  output.dpi = dpi;
  if (command == "pdf") return ConvertPdf(library, input, folder, output) ? 0 : 1;
  const std::string pdf = folder + "twk_temp.pdf";
  if (!XpsToPdf(input, pdf)) {
    std::fprintf(stderr, "the front end failed on %s\n", input.c_str());
    return 1;
  }
  const bool ok = ConvertPdf(library, pdf, folder, output);
  std::remove(pdf.c_str());
  return ok ? 0 : 1;
}

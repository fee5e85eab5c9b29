// Milliseconds per page to draw a page and write it as PNG, JPEG, 8-bit GIF
// and 1-bit BMP through the image writer, next to pdftoppm -png and -jpeg on
// the same pages in the same run, with the files' sizes. A second table
// times the PNG encoder alone on the same pages for several zlib levels and
// filter sets, the measure behind the encoder's choice.
//
//   bench_export [pages per document] [repetitions] [png-settings]
// With "png-settings" only the second table is made.
#include <libdeflate.h>
#include <zlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "rastello/image/image_writer.h"
#include "rastello/image/raster_image.h"
#include "rastello/image/raster_image_internal.h"
#include "rastello/render/page_renderer.h"
#include "bench/support/bench_support.h"

namespace {

using bench::MillisecondsOf;

// A file's size from stat, or 0 when stat fails, so a missing file adds nothing to a total.
uint64_t FileBytes(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

// A report page: a heading, lines of text in a column, a coloured chart
// of bars and a small picture.
testsupport::PdfPage ReportPage() {
  // Keeps the image page's resources but replaces its content; the last line of the content draws
  // /Im1 at 160 by 120 units at 400,130.
  testsupport::PdfPage page = testsupport::ImagePage(160, 120);
  std::string content = "0 g BT /F1 18 Tf 54 740 Td (Quarterly figures) Tj ET\n";
  // Body text is set at 10 points with 12 of leading; each ' operator moves to the next line
  // before showing its string, thirty lines in all.
  content += "0 g BT /F1 10 Tf 12 TL 54 710 Td\n";
  const char* line =
      "The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor jugs.";
  for (int i = 0; i < 30; ++i) content += std::string("(") + line + ") '\n";
  content += "ET\n";
  const char* colors[] = {"0.8 0.2 0.2", "0.2 0.6 0.2", "0.2 0.3 0.8", "0.9 0.7 0.1"};
  // Bar i stands at x 60 + 40i on y 120 and is 30 wide and 40 + 25i high, with the four colours
  // taking turns: bar 7 is at x 340 and is 215 high.
  for (int i = 0; i < 8; ++i) {
    content += std::string(colors[i % 4]) + " rg " + std::to_string(60 + 40 * i) + " 120 30 " +
               std::to_string(40 + 25 * i) + " re f\n";
  }
  content += "q 160 0 0 120 400 130 cm /Im1 Do Q\n";
  page.content = content;
  return page;
}

// One written format: the writer's output type, bits per pixel, the file extension and pdftoppm's
// option, which is null where pdftoppm is not compared.
struct Output {
  const char* name;
  int type;
  int bits;
  const char* extension;
  const char* reference;  // pdftoppm's option, or null
};

// Every page drawn by our renderer and written by an ImageWriter.
double OurRun(const std::string& pdf, int pages, int dpi, const Output& output,
              const std::string& dir, uint64_t* bytes) {
  *bytes = 0;
  // The timed span covers opening, rendering and writing every page; the sizes are read after it.
  const double ms = MillisecondsOf([&] {
    rastello::PageRenderer renderer;
    if (renderer.Open(pdf.c_str(), nullptr, nullptr) != rastello::OpenResult::Opened) std::abort();
    renderer.SetParam({100, dpi, dpi});
    for (int page = 1; page <= pages; ++page) {
      if (!renderer.RenderPage(page)) std::abort();
      const rastello::BmpImage bmp = renderer.GetBmpImage();
      int32_t width = 0;
      int32_t height = 0;
      // Width and height come from the BMP header at bytes 18 and 22, the info header's fields
      // after the 14-byte file header.
      std::memcpy(&width, bmp.header + 18, 4);
      std::memcpy(&height, bmp.header + 22, 4);
      // Each run writes ours-<page><extension> again, so the sizes summed below are those of the
      // last run.
      const std::string path = dir + "ours-" + std::to_string(page) + output.extension;
      rastello::ImageWriter writer;
      writer.Configure(
          {width, height, output.bits, 0, output.type, path.c_str(), bmp, 0, dpi, dpi});
      writer.SetQuality(75);
      writer.Write(path.c_str());
    }
  });
  for (int page = 1; page <= pages; ++page) {
    *bytes += FileBytes(dir + "ours-" + std::to_string(page) + output.extension);
  }
  return ms;
}

double ReferenceRun(const std::string& pdf, int pages, int dpi, const Output& output,
                    const std::string& dir, uint64_t* bytes) {
  // One pdftoppm process for the whole document, writing files whose names begin with reference.
  const std::vector<std::string> args = {"pdftoppm", output.reference, "-r", std::to_string(dpi),
                                         pdf,        dir + "reference"};
  const double ms = MillisecondsOf([&] {
    if (!bench::RunTool(args)) std::abort();
  });
  *bytes = 0;
  // Every file whose name begins with reference is counted and deleted, so the next run's count
  // starts from none.
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("reference", 0) == 0) {
      *bytes += entry.file_size();
      std::filesystem::remove(entry.path());
    }
  }
  (void)pages;
  return ms;
}

// The zlib stream of a 24-bit image's up-filtered rows, made by libdeflate
// in one call; its size in bytes.
size_t LibdeflateBytes(const rastello::RasterImage& image, int level) {
  const size_t width = image.GetWidth();
  const size_t height = image.GetHeight();
  // Each row is one filter-type byte followed by three bytes per pixel: 1000 pixels make 3001
  // bytes.
  const size_t rowBytes = width * 3 + 1;
  std::vector<uint8_t> rows(rowBytes * height);
  for (size_t r = 0; r < height; ++r) {
    // Output row r reads image row height - 1 - r, with row height - r above it. For a height of
    // 100, row 0 reads 99 with nothing above, and row 1 reads 98 with 99 above.
    const uint8_t* pixels = image.GetBits(static_cast<uint32_t>(height - 1 - r));
    const uint8_t* above = r > 0 ? image.GetBits(static_cast<uint32_t>(height - r)) : nullptr;
    uint8_t* out = rows.data() + r * rowBytes;
    // Filter type 2 is PNG's Up filter: each byte minus the byte above it, wrapped to eight bits,
    // and minus zero on the first row. The three bytes of each pixel are written in reverse order.
    out[0] = 2;
    for (size_t i = 0; i < width * 3; i += 3) {
      out[1 + i] = static_cast<uint8_t>(pixels[i + 2] - (above ? above[i + 2] : 0));
      out[2 + i] = static_cast<uint8_t>(pixels[i + 1] - (above ? above[i + 1] : 0));
      out[3 + i] = static_cast<uint8_t>(pixels[i] - (above ? above[i] : 0));
    }
  }
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
  // The buffer is sized by libdeflate's bound for this input, so the single compress call has
  // room; the returned count is the stream's size.
  std::vector<uint8_t> out(libdeflate_zlib_compress_bound(compressor, rows.size()));
  const size_t bytes =
      libdeflate_zlib_compress(compressor, rows.data(), rows.size(), out.data(), out.size());
  libdeflate_free_compressor(compressor);
  return bytes;
}

// The PNG encoder alone on one page held in memory.
void PngSettingsTable(const std::string& pdf, int dpi, const char* pageName, const std::string& dir,
                      int repetitions) {
  rastello::PageRenderer renderer;
  // Renders page 1 only and builds the image from the DIB, skipping its 14-byte file header.
  if (renderer.Open(pdf.c_str(), nullptr, nullptr) != rastello::OpenResult::Opened) std::abort();
  renderer.SetParam({100, dpi, dpi});
  if (!renderer.RenderPage(1)) std::abort();
  const rastello::BmpImage bmp = renderer.GetBmpImage();
  rastello::RasterImage image;
  image.CreateFromDib(bmp.header + 14, static_cast<uint32_t>(bmp.size - 14), bmp.rows);
  image.SetXDPI(dpi);
  image.SetYDPI(dpi);
  struct Choice {
    std::string name;
    rastello::detail::PngSettings settings;
  };
  std::vector<Choice> choices;
  using rastello::detail::PngRowFilter;
  // Two libraries, six levels and three thread counts, all with the Up filter, make 36 choices,
  // named like ld5 up t2 or z9 up tall; a thread count of 0 shows as all. Two single-threaded zlib
  // level 6 variants, one without a filter and one with Z_FILTERED, bring the total to 38.
  for (const bool libdeflate : {false, true}) {
    for (int level : {1, 4, 5, 6, 7, 9}) {
      for (unsigned threads : {1u, 2u, 0u}) {
        const std::string cores = threads == 0 ? std::string("all") : std::to_string(threads);
        choices.push_back(
            {std::string(libdeflate ? "ld" : "z") + std::to_string(level) + " up t" + cores,
             {libdeflate, level, PngRowFilter::Up, Z_DEFAULT_STRATEGY, threads}});
      }
    }
  }
  choices.push_back({"z6 none t1", {false, 6, PngRowFilter::None, Z_DEFAULT_STRATEGY, 1}});
  choices.push_back({"z6 up filtered t1", {false, 6, PngRowFilter::Up, Z_FILTERED, 1}});
  const std::string path = dir + "settings.png";
  for (const Choice& choice : choices) {
    // Each choice keeps its fastest time over the repetitions; the file is opened afresh each
    // time, and its size is read after the last repetition.
    double best = 1e300;
    for (int i = 0; i < repetitions; ++i) {
      best = std::min(best, MillisecondsOf([&] {
                        FILE* file = std::fopen(path.c_str(), "wb");
                        std::string error;
                        rastello::detail::EncodePngWith(image, file, choice.settings, &error);
                        std::fclose(file);
                      }));
    }
    // A choice is marked as used when all five of its settings equal DefaultPngSettings(24).
    std::printf(
        "%-6s %4d  %-22s %9.2f ms  %9.1f KB%s\n", pageName, dpi, choice.name.c_str(), best,
        static_cast<double>(FileBytes(path)) / 1024.0,
        choice.settings.libdeflate == rastello::detail::DefaultPngSettings(24).libdeflate &&
                choice.settings.level == rastello::detail::DefaultPngSettings(24).level &&
                choice.settings.filter == rastello::detail::DefaultPngSettings(24).filter &&
                choice.settings.threads == rastello::detail::DefaultPngSettings(24).threads &&
                choice.settings.strategy == rastello::detail::DefaultPngSettings(24).strategy
            ? "   <- used"
            : "");
  }
  // libdeflate compresses one whole buffer on one thread: the up-filtered
  // rows of the page are made first (timed with it).
  for (int level : {1, 4, 6, 9}) {
    // The time includes building the filtered rows, which LibdeflateBytes does before compressing.
    double best = 1e300;
    size_t bytes = 0;
    for (int i = 0; i < repetitions; ++i) {
      best = std::min(best, MillisecondsOf([&] { bytes = LibdeflateBytes(image, level); }));
    }
    std::printf("%-6s %4d  %-22s %9.2f ms  %9.1f KB\n", pageName, dpi,
                ("libdeflate " + std::to_string(level) + " up t1").c_str(), best,
                static_cast<double>(bytes + 100) / 1024.0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Pages per document default to 10 and repetitions to 3; each is at least 1, so a non-number
  // also gives 1.
  const int pages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

  const std::string dir = bench::MakeWorkFolder("bench-export");
  if (dir.empty()) return 1;

  struct Document {
    const char* name;
    std::string path;
  };
  // Three documents, each made of `pages` copies of one page: dense text, the report page and a
  // large image.
  std::vector<Document> documents = {
      {"text", dir + "text.pdf"}, {"report", dir + "report.pdf"}, {"image", dir + "image.pdf"}};
  std::ofstream(documents[0].path, std::ios::binary)
      << testsupport::MakePdf(std::vector<testsupport::PdfPage>(pages, bench::DenseTextPage()));
  std::ofstream(documents[1].path, std::ios::binary)
      << testsupport::MakePdf(std::vector<testsupport::PdfPage>(pages, ReportPage()));
  std::ofstream(documents[2].path, std::ios::binary)
      << testsupport::MakePdf(std::vector<testsupport::PdfPage>(pages, bench::LargeImagePage()));

  // Only PNG and JPEG have a pdftoppm option, so only they get the comparison and size columns.
  const Output outputs[] = {
      {"PNG", OutputPng, 24, ".png", "-png"},
      {"JPEG", OutputJpeg, 24, ".jpg", "-jpeg"},
      {"GIF 8", OutputGif, 8, ".gif", nullptr},
      {"BMP 1", OutputBmp, 1, ".bmp", nullptr},
  };

  // png-settings as the third argument skips the first table; the second table is always made.
  const bool settingsOnly = argc > 3 && std::strcmp(argv[3], "png-settings") == 0;
  if (!settingsOnly) {
    std::printf(
        "%d pages a document (US Letter), best of %d runs; draw + write, milliseconds per page\n\n",
        pages, repetitions);
    std::printf("%-6s %4s %-6s  %9s  %9s  %6s  %10s  %10s  %6s\n", "page", "dpi", "format", "ours",
                "pdftoppm", "time", "ours KB", "ref KB", "size");
    for (const Document& document : documents) {
      for (int dpi : {150, 300}) {
        for (const Output& output : outputs) {
          uint64_t ourBytes = 0;
          uint64_t referenceBytes = 0;
          // The warm-up draws page 1 alone and is not counted in the table.
          OurRun(document.path, 1, dpi, output, dir, &ourBytes);  // warm the caches
          // Starting from 1e300 lets the first repetition's time win; ours and pdftoppm alternate
          // within each repetition.
          double ours = 1e300;
          double reference = 1e300;
          for (int i = 0; i < repetitions; ++i) {
            ours = std::min(ours, OurRun(document.path, pages, dpi, output, dir, &ourBytes));
            if (output.reference != nullptr) {
              reference = std::min(
                  reference, ReferenceRun(document.path, pages, dpi, output, dir, &referenceBytes));
            }
          }
          if (output.reference != nullptr) {
            // Prints milliseconds per page for each side, the time ratio of ours over pdftoppm, KB
            // per page for each side and the size ratio: 500 and 1000 ms over 10 pages print 50.0,
            // 100.0 and 0.50x.
            std::printf("%-6s %4d %-6s  %9.1f  %9.1f  %5.2fx  %10.1f  %10.1f  %5.2fx\n",
                        document.name, dpi, output.name, ours / pages, reference / pages,
                        ours / reference, static_cast<double>(ourBytes) / 1024.0 / pages,
                        static_cast<double>(referenceBytes) / 1024.0 / pages,
                        static_cast<double>(ourBytes) / static_cast<double>(referenceBytes));
          } else {
            std::printf("%-6s %4d %-6s  %9.1f  %9s  %6s  %10.1f\n", document.name, dpi, output.name,
                        ours / pages, "-", "-", static_cast<double>(ourBytes) / 1024.0 / pages);
          }
          // Flushes so that each row shows as soon as it is measured.
          std::fflush(stdout);
        }
      }
    }
  }
  std::printf("\nPNG encoder alone, one page, best of %d\n", repetitions);
  // The encoder table covers each of the three documents at 150 and 300 dpi.
  for (const Document& document : documents) {
    for (int dpi : {150, 300})
      PngSettingsTable(document.path, dpi, document.name, dir, repetitions);
  }
  // The error_code form keeps a failed removal from throwing at the end.
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return 0;
}

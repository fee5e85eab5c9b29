// Milliseconds per page of rastello's page renderer next to pdftoppm on the
// same pages in the same run, for a text page and an image page at 150 and
// 300 dpi. Both sides do the same work per page: draw it and write it to a
// file (a BMP for us, a PPM for pdftoppm). The right-hand columns set our
// renderer, drawing only, beside the bare engine (a plain Splash device
// drawing top-down RGB, as pdftoppm draws) inside this process: their ratio
// is what the copy into the page bitmap costs.
//
//   bench_render [pages per document] [repetitions]
#include <SplashOutputDev.h>
#include <GlobalParams.h>
#include <PDFDoc.h>
#include <goo/GooString.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "rastello/render/page_renderer.h"
#include "bench/support/bench_support.h"

namespace {

using bench::MillisecondsOf;

// The BmpImage's header and then its rows: the BMP file.
bool WriteBmp(const std::string& path, const rastello::BmpImage& bmp) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const size_t rows = static_cast<size_t>(bmp.size - rastello::BmpImage::kHeaderSize);
  const bool written = std::fwrite(bmp.header, 1, rastello::BmpImage::kHeaderSize, file) ==
                           static_cast<size_t>(rastello::BmpImage::kHeaderSize) &&
                       std::fwrite(bmp.rows, 1, rows, file) == rows;
  return std::fclose(file) == 0 && written;
}

// Our renderer, opened, every page drawn and written as a BMP file.
double OurRun(const std::string& pdf, int pages, int dpi, const std::string& outDir, bool write) {
  return MillisecondsOf([&] {
    rastello::PageRenderer renderer;
    if (renderer.Open(pdf.c_str(), nullptr, nullptr) != rastello::OpenResult::Opened) std::abort();
    renderer.SetParam({100, dpi, dpi});
    for (int page = 1; page <= pages; ++page) {
      if (!renderer.RenderPage(page)) std::abort();
      const rastello::BmpImage bmp = renderer.GetBmpImage();
      if (write && !WriteBmp(outDir + "ours-" + std::to_string(page) + ".bmp", bmp)) std::abort();
    }
  });
}

// The engine alone, set up as pdftoppm sets it up, drawing and not writing.
double EngineRun(const std::string& pdf, int pages, int dpi) {
  return MillisecondsOf([&] {
    globalParams = std::make_unique<GlobalParams>();
    globalParams->setErrQuiet(true);
    {
      PDFDoc doc(std::make_unique<GooString>(pdf));
      SplashColor white = {255, 255, 255, 0};
      SplashOutputDev device(splashModeRGB8, 4, false, white, true);
      device.setFontAntialias(true);
      device.setVectorAntialias(true);
      device.startDoc(&doc);
      for (int page = 1; page <= pages; ++page) {
        doc.displayPage(&device, page, dpi, dpi, 0, false, true, true);
      }
    }
    globalParams.reset();
  });
}

double ReferenceRun(const std::string& pdf, int dpi, const std::string& outDir) {
  const std::vector<std::string> args = {"pdftoppm", "-r", std::to_string(dpi),
                                         "-cropbox", pdf,  outDir + "reference"};
  return MillisecondsOf([&] {
    if (!bench::RunTool(args)) std::abort();
  });
}

}  // namespace

int main(int argc, char** argv) {
  const int pages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

  const std::string dir = bench::MakeWorkFolder("bench-render");
  if (dir.empty()) return 1;

  struct Document {
    const char* name;
    std::string path;
  };
  std::vector<Document> documents = {{"text", dir + "text.pdf"}, {"image", dir + "image.pdf"}};
  {
    std::ofstream(documents[0].path, std::ios::binary)
        << testsupport::MakePdf(std::vector<testsupport::PdfPage>(pages, bench::DenseTextPage()));
    std::ofstream(documents[1].path, std::ios::binary)
        << testsupport::MakePdf(std::vector<testsupport::PdfPage>(pages, bench::LargeImagePage()));
  }

  std::printf("%d pages a document, best of %d runs; milliseconds per page\n\n", pages,
              repetitions);
  std::printf("%-6s %4s  %10s  %10s  %6s    %12s  %12s  %6s\n", "page", "dpi", "rastello",
              "pdftoppm", "ratio", "draw only", "engine only", "ratio");
  for (const Document& document : documents) {
    for (int dpi : {150, 300}) {
      // Warm the file cache and the font cache once before measuring.
      OurRun(document.path, 1, dpi, dir, true);
      ReferenceRun(document.path, dpi, dir);
      // The four runs take turns, so that a change in the machine's load
      // falls on all of them alike; the best of each is kept.
      double ours = 1e300, reference = 1e300, drawOnly = 1e300, engine = 1e300;
      for (int i = 0; i < repetitions; ++i) {
        ours = std::min(ours, OurRun(document.path, pages, dpi, dir, true));
        reference = std::min(reference, ReferenceRun(document.path, dpi, dir));
        drawOnly = std::min(drawOnly, OurRun(document.path, pages, dpi, dir, false));
        engine = std::min(engine, EngineRun(document.path, pages, dpi));
      }
      std::printf("%-6s %4d  %10.2f  %10.2f  %5.3fx    %12.2f  %12.2f  %5.3fx\n", document.name,
                  dpi, ours / pages, reference / pages, ours / reference, drawOnly / pages,
                  engine / pages, drawOnly / engine);
      std::fflush(stdout);
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return 0;
}

// Writes every page of a PDF into one multi-page TIFF and prints what that
// cost per page: first through librastello.so's entry table, bound at run
// time as the program binds it, then through the renderer and a persistent
// image writer directly, to tell rendering from TIFF output.
//   bench_tiff_pages <input.pdf> <output.tif> g4|jpeg [dpi]
// g4: 1-bit CCITT Group 4 (300 dpi by default); jpeg: 24-bit JPEG (150 dpi).
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/support/bench_support.h"
#include "platform/heap_tuning.h"
#include "platform/paths.h"
#include "rastello/image/image_writer.h"
#include "rastello/rastello.h"
#include "rastello/render/page_renderer.h"

namespace {

double NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

// One document through the entry table; returns the pages written, or -1.
int ThroughEntryTable(const char* pdf, const char* output, int bits, int selector, int dpi) {
  bench::LibraryEntries lib;
  if (!bench::BindLibrary(platform::ExecutableFolder() + "librastello.so", lib)) return -1;
  auto open = lib.open;
  auto pages = lib.count;
  auto set = lib.set;
  auto convert = lib.convert;
  auto close = lib.close;

  const std::filesystem::path target = std::filesystem::absolute(output);
  const std::string folder = target.parent_path().string() + "/";
  const std::string base = target.stem().string();
  const DocumentHandle document = open(pdf, nullptr, nullptr);
  if (document <= 0) return -1;
  set(document, OptionOutputFolder, folder.c_str(), 0, 0);
  set(document, OptionBaseName, base.c_str(), 0, 0);
  set(document, OptionOutputType, nullptr, OutputTiff, 0);
  set(document, OptionMultiPage, nullptr, 1, 0);
  set(document, OptionBitDepth, nullptr, bits, 0);
  set(document, OptionCompression, nullptr, selector, 0);
  set(document, OptionDpiX, nullptr, dpi, 0);
  set(document, OptionDpiY, nullptr, dpi, 0);
  set(document, OptionQuality, nullptr, 75, 0);
  const int total = pages(document);
  for (int page = 1; page <= total; ++page) convert(document, page, base.c_str());
  close(document);
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  // As the program sets it up.
  platform::KeepLargeBlocksOnTheHeap();
  if (argc < 4 || (std::strcmp(argv[3], "g4") != 0 && std::strcmp(argv[3], "jpeg") != 0)) {
    std::fprintf(stderr, "usage: %s input.pdf output.tif g4|jpeg [dpi]\n", argv[0]);
    return 2;
  }
  const bool g4 = std::strcmp(argv[3], "g4") == 0;
  const int dpi = argc > 4 ? std::atoi(argv[4]) : (g4 ? 300 : 150);
  const int bits = g4 ? 1 : 24;
  const int selector = g4 ? 4 : 2;

  const double tableStart = NowMs();
  const int tablePages = ThroughEntryTable(argv[1], argv[2], bits, selector, dpi);
  const double tableMs = NowMs() - tableStart;
  if (tablePages > 0) {
    std::printf("%s %d dpi through the entry table: %d pages, %.1f ms in all, %.1f ms per page\n",
                argv[3], dpi, tablePages, tableMs, tableMs / tablePages);
  } else {
    std::fprintf(stderr, "the entry table run failed\n");
  }

  const double start = NowMs();
  rastello::PageRenderer renderer;
  if (renderer.Open(argv[1], nullptr, nullptr) != rastello::OpenResult::Opened) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  renderer.SetParam({100, dpi, dpi});
  auto writer = std::make_unique<rastello::ImageWriter>();
  double renderMs = 0;
  double writeMs = 0;
  const int pages = renderer.GetPageCount();
  for (int page = 1; page <= pages; ++page) {
    const double before = NowMs();
    if (!renderer.RenderPage(page)) continue;
    const rastello::BmpImage bmp = renderer.GetBmpImage();
    const double rendered = NowMs();
    writer->Configure({renderer.GetLastWidth(), renderer.GetLastHeight(), bits, 0, OutputTiff,
                       argv[2], bmp, 1, dpi, dpi});
    writer->SetCompression(selector);
    writer->SetQuality(75);
    writer->SetRotation(0);
    writer->Write(argv[2]);
    renderMs += rendered - before;
    writeMs += NowMs() - rendered;
  }
  writer.reset();
  renderer.Close();
  const double total = NowMs() - start;
  std::printf(
      "%s %d dpi directly: %d pages, %.1f ms in all, %.1f ms per page (render %.1f, TIFF %.1f)\n",
      argv[3], dpi, pages, total, pages > 0 ? total / pages : 0.0,
      pages > 0 ? renderMs / pages : 0.0, pages > 0 ? writeMs / pages : 0.0);
  return 0;
}

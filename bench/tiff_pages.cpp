// Renders every page of a PDF and writes it into one multi-page TIFF through
// the document's persistent image writer, and prints what that cost.
//   bench_tiff_pages <input.pdf> <output.tif> g4|jpeg [dpi]
// g4: 1-bit CCITT Group 4 (300 dpi by default); jpeg: 24-bit JPEG (150 dpi).
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "rastello/image_writer.h"
#include "rastello/page_renderer.h"

namespace {

double NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || (std::strcmp(argv[3], "g4") != 0 && std::strcmp(argv[3], "jpeg") != 0)) {
    std::fprintf(stderr, "usage: %s input.pdf output.tif g4|jpeg [dpi]\n", argv[0]);
    return 2;
  }
  const bool g4 = std::strcmp(argv[3], "g4") == 0;
  const int dpi = argc > 4 ? std::atoi(argv[4]) : (g4 ? 300 : 150);
  const int bits = g4 ? 1 : 24;
  const int selector = g4 ? 4 : 2;

  const double start = NowMs();
  rastello::PageRenderer renderer;
  if (renderer.Open(argv[1], nullptr, nullptr) != 1) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  renderer.SetParam(2, dpi, dpi);
  auto writer = std::make_unique<rastello::ImageWriter>();
  double renderMs = 0;
  double writeMs = 0;
  const int pages = renderer.GetPageCount();
  for (int page = 1; page <= pages; ++page) {
    const double before = NowMs();
    if (renderer.RenderPage(page) != 1) continue;
    int size = 0;
    uint8_t* bmp = renderer.GetBmpImage(&size);
    const double rendered = NowMs();
    writer->Configure(renderer.lastWidth, renderer.lastHeight, bits, 0, rastello::kOutputTiff, argv[2], bmp, size, 1,
                      dpi, dpi);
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
  std::printf("%s %d dpi: %d pages, %.1f ms in all, %.1f ms per page (render %.1f, TIFF %.1f)\n", argv[3], dpi,
              pages, total, pages > 0 ? total / pages : 0.0, pages > 0 ? renderMs / pages : 0.0,
              pages > 0 ? writeMs / pages : 0.0);
  return 0;
}

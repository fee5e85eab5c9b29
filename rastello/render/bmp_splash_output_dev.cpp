#include "rastello/render/bmp_splash_output_dev.h"

#include <GfxState.h>
#include <Page.h>
#include <splash/Splash.h>
#include <splash/SplashBitmap.h>

#include <sys/mman.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace rastello {

namespace {

// Pixels of one side as the engine rounds them; false beyond an int.
bool RoundSide(double extent, int* pixels) {
  if (!(extent < static_cast<double>(INT_MAX) - 1.0)) return false;
  if (extent <= 0.0) {
    *pixels = 1;
    return true;
  }
  const int rounded = static_cast<int>(extent + 0.5);
  *pixels = rounded <= 0 ? 1 : rounded;
  return true;
}

// Every page bitmap of the device is of this kind. It has no alpha plane: the
// engine draws and composites in its own bitmap, and the page bitmap only
// ever receives the finished pixels.
std::unique_ptr<PageBitmap> MakePageBitmap(int width, int height) {
  return std::make_unique<PageBitmap>(width, height, 1, kPageBgr8, false, false);
}

bool PageBitmapFits(int width, int height) {
  const int rowSize = PageBitmap::RowSizeFor(width, kPageBgr8);
  if (rowSize <= 0) return false;
  const int64_t total = static_cast<int64_t>(rowSize) * height + kBmpHeaderSize + kBmpSpareSize;
  return total <= INT_MAX;
}

SplashColor kWhitePaper = {255, 255, 255, 0};

// The engine allocates a page's colour rows and its alpha plane together
// and then clears them, touching every 4 KiB page of fresh memory once.
// Where the allocator serves them from the top of its heap, the same memory
// is asked for here first and marked for transparent huge pages before it
// is given back, so that the clear faults it in 2 MiB at a time. Only the
// speed depends on it: memory that comes from elsewhere is drawn the same.
void OfferHugePagesFor(int width, int height) {
  constexpr uintptr_t kHugePage = 2u << 20;
  const int64_t memory = PageRenderMemory(width, height);
  if (memory < static_cast<int64_t>(kHugePage)) return;
  const auto bytes = static_cast<size_t>(memory);
  void* block = std::malloc(bytes);
  if (block == nullptr) return;
  const auto first = reinterpret_cast<uintptr_t>(block);
  const uintptr_t start = (first + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (first + bytes) & ~(kHugePage - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  std::free(block);
}

}  // namespace

bool DevicePageSize(const PDFRectangle& box, int rotate, double hDpi, double vDpi, int* width,
                    int* height) {
  // The engine's own page state gives the size exactly as it will draw it.
  GfxState state(hDpi, vDpi, &box, rotate, true);
  return RoundSide(state.getPageWidth(), width) && RoundSide(state.getPageHeight(), height) &&
         PageBitmapFits(*width, *height);
}

void FillSharedPageState() {
  const PDFRectangle box(0, 0, 1, 1);
  const GfxState state(72.0, 72.0, &box, 0, true);
}

// Row padding 4 makes the engine's 24-bit rows the length of a BMP's.
BmpSplashOutputDev::BmpSplashOutputDev()
    : SplashOutputDev(splashModeBGR8, 4, false, kWhitePaper, false) {
  setFontAntialias(true);
  setVectorAntialias(true);
  page_ = MakePageBitmap(1, 1);
  // The engine has cleared its 1 x 1 bitmap to the paper colour.
  pageTaken_ = TakeEnginePage();
}

BmpSplashOutputDev::~BmpSplashOutputDev() = default;

void BmpSplashOutputDev::startPage(int pageNum, GfxState* state, XRef* xrefA) {
  pageTaken_ = false;
  // The last page's pixels go before the engine allocates the next page's,
  // so a document never holds two pages at once.
  page_ = MakePageBitmap(1, 1);
  if (state == nullptr || !RoundSide(state->getPageWidth(), &wantedWidth_) ||
      !RoundSide(state->getPageHeight(), &wantedHeight_)) {
    wantedWidth_ = wantedHeight_ = 1;
  }
  OfferHugePagesFor(wantedWidth_, wantedHeight_);
  SplashOutputDev::startPage(pageNum, state, xrefA);
  Splash* drawing = getSplash();
  if (endRow_ > firstRow_ && drawing != nullptr) {
    // Whole rows at whole-pixel edges. The engine draws the first and last
    // row of a fill's clipped range apart from the rows between (a shading
    // fill leaves its edge correction out there), so the band reaches one
    // row further on each side than the rows it must get right.
    drawing->clipToRect(0, std::max(0, firstRow_ - 1), wantedWidth_,
                        std::min(wantedHeight_, endRow_ + 1));
  }
}

void BmpSplashOutputDev::fill(GfxState* state) {
  if (!Stopped()) SplashOutputDev::fill(state);
}

void BmpSplashOutputDev::eoFill(GfxState* state) {
  if (!Stopped()) SplashOutputDev::eoFill(state);
}

void BmpSplashOutputDev::stroke(GfxState* state) {
  if (!Stopped()) SplashOutputDev::stroke(state);
}

void BmpSplashOutputDev::DropPage() {
  page_ = MakePageBitmap(1, 1);
  pageTaken_ = false;
}

void BmpSplashOutputDev::endPage() {
  SplashOutputDev::endPage();
  pageTaken_ = TakeEnginePage();
}

bool BmpSplashOutputDev::TakeEnginePage() {
  SplashBitmap* drawn = getBitmap();
  if (drawn == nullptr || drawn->getDataPtr() == nullptr) return false;
  const int width = drawn->getWidth();
  const int height = drawn->getHeight();
  // The engine falls back to a 1 x 1 bitmap when it cannot allocate a page.
  if (width != wantedWidth_ || height != wantedHeight_) return false;
  // Bottom-up with the row length of a BMP: the engine's block, from its
  // last row in memory on, is the BMP's pixel block as it stands.
  const int rowBytes = -drawn->getRowSize();
  if (rowBytes != PageBitmap::RowSizeFor(width, kPageBgr8)) return false;
  uint8_t* block = drawn->getDataPtr() + static_cast<ptrdiff_t>(height - 1) * drawn->getRowSize();
  // The page bitmap takes the engine's block itself, not a copy of it: the
  // engine gives up its bitmap (and frees its alpha plane) and draws the
  // next page into a new one.
  // The engine's drawing object still points at the bitmap it gave up; it is
  // not used again before startPage gives the engine a new one, so nothing
  // here may call into it (getSplash()) between pages.
  std::unique_ptr<SplashBitmap> taken(takeBitmap());
  taken->takeData();
  taken.reset();
  std::unique_ptr<PageBitmap> next = PageBitmap::AdoptBottomUpRows(block, width, height);
  if (!next->IsOk()) return false;
  page_ = std::move(next);
  return true;
}

}  // namespace rastello

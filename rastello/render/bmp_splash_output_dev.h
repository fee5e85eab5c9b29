// BmpSplashOutputDev: the raster device of the page renderer. The engine
// draws each page into its own bitmap; at the end of the page the device's
// PageBitmap takes over the engine's pixel block itself, which becomes the
// page's in-memory BMP file.
#pragma once

#include <SplashOutputDev.h>

#include <atomic>
#include <memory>

#include "rastello/render/page_bitmap.h"

class GfxState;
struct PDFRectangle;

namespace rastello {

// The pixel size the engine gives a page drawn at hDpi x vDpi with its box
// and rotation (both rounded to the nearest pixel, at least 1). False when
// that page could not be held in a PageBitmap of the device's kind.
bool DevicePageSize(const PDFRectangle& box, int rotate, double hDpi, double vDpi, int* width,
                    int* height);

// The engine's page state keeps colour profiles for the whole process,
// made by the first page state built and without a lock: two threads that
// build their first page states at once race on them. Building one here,
// before any renderer can draw, leaves nothing to make later; the callers
// only read them then.
void FillSharedPageState();

class BmpSplashOutputDev : public SplashOutputDev {
 public:
  // Blue-green-red pixels on white paper, no reverse video, rows stored
  // bottom-up, antialiasing allowed; the page bitmap starts as 1 x 1.
  BmpSplashOutputDev();
  ~BmpSplashOutputDev() override;

  // The engine's y axis then points down the page while its own bitmap keeps
  // rows bottom-up, so its memory is laid out exactly as a BMP's pixel block.
  bool upsideDown() override { return true; }
  void startPage(int pageNum, GfxState* state, XRef* xrefA) override;
  void endPage() override;

  // Limits the drawing of the next pages to the rows [first, end) of the
  // page (top row 0), and the row next to each end; rows further out keep
  // the paper colour. The engine draws every pixel of those rows as it
  // draws it on the whole page: the band is a clip of the engine's drawing
  // object alone, while the page state the content is interpreted against
  // (its clip box, which sizes shadings, patterns and groups) stays the
  // whole page's. end <= first draws the whole page.
  void SetDrawnRows(int first, int end) {
    firstRow_ = first;
    endRow_ = end;
  }

  // Once `*stop` turns true while a page is drawn (nobody wants the page
  // any more), the device draws nothing more of it: no fill, stroke, image,
  // pattern, shading or form. The engine asks its own stop question only
  // between the operators of one content stream, and in a form's content
  // it loses count, so a page of forms, or of fills after a form, would
  // otherwise be drawn to its end. A fill, stroke or image already begun
  // is drawn to its end. Null, or false throughout, changes nothing. The
  // flag must outlive the drawing.
  void SetStop(const std::atomic<bool>* stop) { stop_ = stop; }

  bool needNonText() override { return !Stopped(); }
  bool useDrawForm() override { return Stopped(); }
  void drawForm(Ref /*id*/) override {}
  void fill(GfxState* state) override;
  void eoFill(GfxState* state) override;
  void stroke(GfxState* state) override;

  const PageBitmap& GetPageBitmap() const { return *page_; }
  // Lets the page bitmap's memory go: it becomes an empty 1 x 1 page, and
  // IsPageTaken() false.
  void DropPage();
  // Whether the page drawn last reached the page bitmap. When it did not
  // (the engine could not draw it at its full size, or the bitmap could not
  // be made) the page bitmap is an empty 1 x 1 page: the one before was
  // let go when the engine started this page.
  bool IsPageTaken() const { return pageTaken_; }

 private:
  // Makes the engine's pixel block the page bitmap.
  bool TakeEnginePage();
  bool Stopped() const { return stop_ != nullptr && stop_->load(std::memory_order_relaxed); }

  std::unique_ptr<PageBitmap> page_;
  int wantedWidth_ = 1;
  int wantedHeight_ = 1;
  bool pageTaken_ = false;
  int firstRow_ = 0;
  int endRow_ = 0;
  const std::atomic<bool>* stop_ = nullptr;
};

}  // namespace rastello

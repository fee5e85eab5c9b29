// SliceRenderer: one more copy of an open document, with a raster device of
// its own, that draws horizontal slices of its pages. The engine's document
// and device may be used by one thread at a time only, so each thread that
// draws part of a page has its own SliceRenderer.
#pragma once

#include <memory>
#include <optional>
#include <string>

class PDFDoc;

namespace rastello {

class PageBitmap;
class BottomUpSplashOutputDev;

class SliceRenderer {
 public:
  ~SliceRenderer();
  SliceRenderer(const SliceRenderer&) = delete;
  SliceRenderer& operator=(const SliceRenderer&) = delete;

  // Opens the document again; null when it does not open.
  static std::unique_ptr<SliceRenderer> Open(const std::string& path, const std::optional<std::string>& ownerPassword,
                                             const std::optional<std::string>& userPassword);

  // Draws rows top .. top + rows - 1 (0 is the top row) of the page at the
  // resolutions into the same rows of `target`, a bottom-up 24-bit page
  // bitmap of the page's full size. False when the engine did not draw the
  // slice at exactly that size; the target's rows are then undefined.
  bool DrawSlice(int page, double hDpi, double vDpi, int top, int rows, PageBitmap& target);

 private:
  SliceRenderer() = default;

  std::unique_ptr<PDFDoc> document_;
  std::unique_ptr<BottomUpSplashOutputDev> device_;
};

}  // namespace rastello

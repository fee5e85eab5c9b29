// PageRenderer: one PDF document behind a small interface: open with
// passwords, page count, rasterise one page into a BmpImage.
#pragma once

#include <cstdint>
#include <memory>

class PDFDoc;

namespace rastello {

class BmpSplashOutputDev;  // the raster device whose page bitmap is a BmpImage

class PageRenderer {
 public:
  PageRenderer();
  ~PageRenderer();
  PageRenderer(const PageRenderer&) = delete;
  PageRenderer& operator=(const PageRenderer&) = delete;

  // 1 opened; -2 encrypted and not opened by the passwords; -1 any other failure.
  int Open(const char* path, const char* ownerPassword, const char* userPassword);
  int Close();
  // Kind 1: zoom = a. Kind 2: resolution x = a, resolution y = b.
  // 1 when accepted, 0 when refused.
  int SetParam(int kind, int a, int b);
  // 1 when the page was drawn, 0 when not.
  int RenderPage(int page);
  // The size in pixels RenderPage would draw the page at with the current
  // parameters; false when it would not draw it (no such page, an empty
  // crop box, a page too large for a BmpImage).
  bool PagePixelSize(int page, int* width, int* height) const;
  // The start of the current page's BmpImage and its byte size; null (and
  // size untouched) when no document is open.
  uint8_t* GetBmpImage(int* size);
  int GetPageCount() const;

  // The resolutions RenderPage last asked the engine for (for tests).
  double lastHorizontalDpi() const { return lastHDpi_; }
  double lastVerticalDpi() const { return lastVDpi_; }

  int lastWidth = 0;
  int lastHeight = 0;

 private:
  // The resolutions of the current parameters.
  double HorizontalDpi() const;
  double VerticalDpi() const;

  std::unique_ptr<PDFDoc> document_;
  std::unique_ptr<BmpSplashOutputDev> device_;
  int zoom_ = 100;
  int resolutionX_ = 72;
  int resolutionY_ = 72;
  double scaleX_ = 1.0;
  double scaleY_ = 1.0;
  double lastHDpi_ = 0.0;
  double lastVDpi_ = 0.0;
};

// Whether the process-wide engine settings object exists (for tests).
bool RendererSettingsAlive();

}  // namespace rastello

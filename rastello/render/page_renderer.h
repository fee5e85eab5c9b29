// PageRenderer: one PDF document behind a small interface: open with
// passwords, page count, rasterise one page into a BmpImage.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "rastello/bmp_image.h"

class GooFile;
class PDFDoc;

namespace rastello {

class BmpSplashOutputDev;  // the raster device whose page bitmap is a BmpImage

// How large the pages are drawn: the zoom in percent and the resolutions in
// dots per inch.
struct RenderParams {
  int zoom = 100;
  int resolutionX = 72;
  int resolutionY = 72;
};

// How Open went.
enum class OpenResult { Opened, Encrypted, Failed };

class PageRenderer {
 public:
  PageRenderer();
  ~PageRenderer();
  PageRenderer(const PageRenderer&) = delete;
  PageRenderer& operator=(const PageRenderer&) = delete;

  // Encrypted: not opened by the passwords; Failed: any other failure.
  OpenResult Open(const char* path, const char* ownerPassword, const char* userPassword);
  // The same from an open descriptor, which the renderer then owns (and
  // closes, also when the open fails): a second renderer of a document reads
  // the very file the first one opened, even when its name has been given
  // to another file since.
  OpenResult OpenDescriptor(int descriptor, const char* ownerPassword, const char* userPassword);
  void Close();
  // Takes the parameters of the next pages. False, and nothing changes,
  // without an open document or when a value is not above 0.
  bool SetParam(const RenderParams& params);
  // True when the page was drawn.
  bool RenderPage(int page);
  // The same, drawing only the rows [first, end) of the page (top row 0)
  // and the row next to each end: the rows [first, end) come out exactly as
  // RenderPage draws them, the rows further out are paper. Two renderers of
  // one document draw a page in two bands at once.
  // With `stop`, drawing ends early once `*stop` turns true (another thread
  // sets it when the page is no longer wanted): at the next drawing
  // operator, or before the next fill, stroke, image or form; an operator
  // begun runs to its end. The page then counts as not drawn and its memory
  // goes.
  bool RenderPageRows(int page, int first, int end, const std::atomic<bool>* stop = nullptr);
  // Copies the rows [first, end) (top row 0) of the page `other` drew last
  // into this one's; false, and nothing is copied, unless both drew pages
  // of one size and the rows lie within them.
  bool CopyRowsFrom(const PageRenderer& other, int first, int end);
  // Lets the memory of the page drawn last go; the bitmap is then an empty
  // 1 x 1 page.
  void DropPage();
  // The size in pixels RenderPage would draw the page at with the current
  // parameters; false when it would not draw it (no such page, an empty
  // crop box, a page too large for a BmpImage).
  bool PagePixelSize(int page, int* width, int* height) const;
  // The current page's BmpImage (its rows where the engine drew them);
  // empty when no document is open.
  BmpImage GetBmpImage() const;
  int GetPageCount() const;

  // The size of the page RenderPage last drew (0 before the first).
  int GetLastWidth() const { return lastWidth_; }
  int GetLastHeight() const { return lastHeight_; }

 private:
  // Keeps a document that opened, with a device started on it.
  OpenResult Adopt(std::unique_ptr<PDFDoc> document);
  // The resolutions of the current parameters.
  double HorizontalDpi() const;
  double VerticalDpi() const;

  // The file of a document opened from a descriptor; it outlives the
  // document, which reads it without owning it.
  std::unique_ptr<GooFile> file_;
  std::unique_ptr<PDFDoc> document_;
  std::unique_ptr<BmpSplashOutputDev> device_;
  RenderParams params_;
  double scaleX_ = 1.0;
  double scaleY_ = 1.0;
  int lastWidth_ = 0;
  int lastHeight_ = 0;
};

}  // namespace rastello

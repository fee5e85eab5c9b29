// RenderDocument: one open PDF with its output options, its renderer and the
// persistent writer that receives every page of a multi-page TIFF.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "rastello/rastello.h"

namespace rastello {

class PageRenderer;
class ImageWriter;
class RenderAhead;

class RenderDocument {
 public:
  RenderDocument();
  ~RenderDocument();
  RenderDocument(const RenderDocument&) = delete;
  RenderDocument& operator=(const RenderDocument&) = delete;

  // ResultOk, ErrorFileNotFound, ErrorEncrypted, ErrorOpenFailed or
  // ErrorUnknown. Fills the output folder and base name from the PDF's path
  // when they are still empty.
  int Open(const char* pdfPath, const char* ownerPassword, const char* userPassword);
  int GetPageCount() const;
  // Closes the renderer's PDF; the destructor deletes the renderer, then the
  // persistent writer (which ends an open multi-page TIFF).
  void CloseRenderer();
  // Ends an open multi-page TIFF and puts it under its name; false, with
  // errno set as after a page that was not written, when pages were written
  // but the file could not take its name.
  bool EndMultiPageTiff();

  // Setters of the option table; each stores, clamps or ignores as its
  // option says.
  void SetOutputFolder(const char* folder);
  void SetBaseName(const char* name);
  void SetZoom(int zoom);
  void SetOutputType(int type);
  void SetBitDepth(int bits);
  void SetDpiX(int dpi);
  void SetDpiY(int dpi);
  void SetQuality(int quality);
  void SetCompression(int selector);
  void SetMultiPage(int on);
  void SetGrey(int on);
  void SetTargetWidth(int width);
  void SetTargetHeight(int height);
  void SetRotation(int degrees);
  void SetProgressCallback(ProgressCallback callback, intptr_t userData);
  void SetCancelNotify(CancelNotify notify);
  void SetCancelQuery(CancelQuery query);

  // One page into "<folder><name>.<ext>" (the base name for a multi-page TIFF).
  int ConvertPageToName(int page, const char* name);
  // One page into "<folder><base name><page as %05d>.<ext>".
  int ConvertPageNumbered(int page);
  // Every page under its numbered name, with progress reports.
  int ConvertPageSet();

  // The memory two pages rendered side by side may take (0: every page is
  // rendered when it is asked for). For tests.
  void SetRenderAheadBudget(int64_t bytes);
  // The caller renders the next page while it waits for the worker even
  // when the worker is done. For tests.
  void SetCallerAlwaysRendersAhead(bool always);
  // Pages handed over rendered ahead, those of them the caller rendered
  // while it waited, and the times the second renderer opened the file.
  int pagesRenderedAhead() const;
  int pagesRenderedByCaller() const;
  // Pages the caller rendered in two bands at once.
  int pagesDrawnInBands() const;
  int secondRendererOpens() const;
  // Pages and bands the worker left undrawn because nobody wanted them any
  // more; any thread may ask.
  int pagesAbandoned() const;

  // Read access for tests.
  const std::string& outputFolder() const { return outputFolder_; }
  const std::string& baseName() const { return baseName_; }
  int zoom() const { return zoom_; }
  int outputType() const { return outputType_; }
  int rotation() const { return rotation_; }
  int quality() const { return quality_; }
  int resolutionX() const { return resolutionX_; }
  int resolutionY() const { return resolutionY_; }
  int requestedBits() const { return requestedBits_; }
  int grey() const { return grey_; }
  int compression() const { return compression_; }
  int multiPage() const { return multiPage_; }
  intptr_t progressUserData() const { return progressUserData_; }
  int targetWidth() const { return targetWidth_; }
  int targetHeight() const { return targetHeight_; }
  ProgressCallback progressCallback() const { return progressCallback_; }
  CancelQuery cancelQuery() const { return cancelQuery_; }
  CancelNotify cancelNotify() const { return cancelNotify_; }

 private:
  // The work of both one-page conversions; `path` is the output path, or
  // empty when it did not fit its buffer (the page then gets no file and
  // fails).
  int ConvertOnePage(int page, const std::string& path);
  // Renders the page and hands it to its writer, which writes `path`. False
  // when the page's image was not written, with the errno value of the step
  // of the system's that failed (its folder or file refused, a full disk)
  // in *systemError, or 0. After an exception the renderers are opened
  // afresh before it goes on.
  bool RenderAndWrite(int page, const std::string& path, int* systemError);
  bool RenderAndWriteOnce(int page, const std::string& path, int* systemError);
  bool WritesMultiPageTiff() const;
  // The output path of a page, built by formatted printing into a path
  // buffer; empty when it would not fit.
  std::string MultiPageTiffPath() const;
  std::string NamedPath(const char* name) const;
  std::string NumberedPath(int page) const;
  // Asked after each page; true when the caller cancelled (notify called).
  bool CancelledByCaller();

  std::string baseName_;
  std::string outputFolder_;
  int zoom_ = 100;
  int outputType_ = OutputJpeg;
  int rotation_ = 0;
  int quality_ = 75;
  int resolutionX_ = 120;
  int resolutionY_ = 120;
  int requestedBits_ = 24;
  int grey_ = 0;
  int compression_ = 0;
  int multiPage_ = 0;
  intptr_t progressUserData_ = -1;
  int targetWidth_ = 0;
  int targetHeight_ = 0;
  PageRenderer* renderer_ = nullptr;
  // Renders the next page while the caller's page is written; it hands out
  // the renderer the document's calls may use.
  std::unique_ptr<RenderAhead> ahead_;
  ImageWriter* persistentWriter_ = nullptr;
  ProgressCallback progressCallback_ = nullptr;
  CancelQuery cancelQuery_ = nullptr;
  CancelNotify cancelNotify_ = nullptr;
};

}  // namespace rastello

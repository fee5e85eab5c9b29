#include "rastello/render/page_renderer.h"

#include <GlobalParams.h>
#include <PDFDoc.h>
#include <Page.h>
#include <goo/GooString.h>

#include <mutex>
#include <optional>

#include "rastello/render/bmp_splash_output_dev.h"

namespace rastello {

namespace {

// The engine keeps one settings object for the whole process; it lives from
// the first renderer's creation to the last one's destruction. Renderers of
// different documents are made and destroyed on different threads, so the
// count and the object are changed under one lock.
int gRendererCount = 0;
std::mutex gSettingsLock;

// The engine's error code for a document that the passwords do not open.
constexpr int kEngineErrEncrypted = 4;

// 0.013888888888888888 is the double nearest to 1/72.
constexpr double kPerPoint = 0.013888888888888888;

void JoinSettings() {
  std::lock_guard<std::mutex> hold(gSettingsLock);
  if (gRendererCount == 0) {
    globalParams = std::make_unique<GlobalParams>();
    // With fontconfig the standard fonts are found on demand; this is a
    // no-op kept for engines that read a fonts folder.
    globalParams->setupBaseFonts(nullptr);
    globalParams->setErrQuiet(true);
  }
  ++gRendererCount;
}

void LeaveSettings() {
  std::lock_guard<std::mutex> hold(gSettingsLock);
  const bool wasInUse = gRendererCount > 0;
  if (wasInUse) --gRendererCount;
  if (!wasInUse || gRendererCount == 0) globalParams.reset();
}

std::optional<GooString> EngineString(const char* text) {
  if (text == nullptr) return std::nullopt;
  return GooString(text);
}

}  // namespace

bool RendererSettingsAlive() {
  std::lock_guard<std::mutex> hold(gSettingsLock);
  return globalParams != nullptr;
}

PageRenderer::PageRenderer() { JoinSettings(); }

PageRenderer::~PageRenderer() {
  Close();
  LeaveSettings();
}

int PageRenderer::Open(const char* path, const char* ownerPassword, const char* userPassword) {
  if (path == nullptr) return -1;
  auto document = std::make_unique<PDFDoc>(std::make_unique<GooString>(path),
                                           EngineString(ownerPassword), EngineString(userPassword));
  if (!document->isOk()) {
    return document->getErrorCode() == kEngineErrEncrypted ? -2 : -1;
  }
  auto device = std::make_unique<BmpSplashOutputDev>();
  device->startDoc(document.get());
  // A device always goes before the document it was started on.
  device_ = std::move(device);
  document_ = std::move(document);
  return 1;
}

int PageRenderer::Close() {
  // The device refers to the document: it goes first.
  device_.reset();
  document_.reset();
  return 1;
}

int PageRenderer::SetParam(int kind, int a, int b) {
  if (!document_ || !device_) return 0;
  switch (kind) {
    case 1:
      if (a <= 0) return 0;
      zoom_ = a;
      break;
    case 2:
      if (a <= 0 || b <= 0) return 0;
      resolutionX_ = a;
      resolutionY_ = b;
      break;
    default:
      return 0;
  }
  scaleX_ = (zoom_ * 0.01) * (resolutionX_ * kPerPoint);
  scaleY_ = (zoom_ * 0.01) * (resolutionY_ * kPerPoint);
  return 1;
}

double PageRenderer::HorizontalDpi() const { return zoom_ == 100 ? resolutionX_ : scaleX_ * 72.0; }
double PageRenderer::VerticalDpi() const { return zoom_ == 100 ? resolutionY_ : scaleY_ * 72.0; }

bool PageRenderer::PagePixelSize(int page, int* width, int* height) const {
  if (!document_ || page < 1 || page > document_->getNumPages()) return false;
  Page* pdfPage = document_->getPage(page);
  if (pdfPage == nullptr) return false;
  const PDFRectangle* box = pdfPage->getCropBox();
  if (box->x2 - box->x1 == 0 || box->y2 - box->y1 == 0) return false;
  return DevicePageSize(*box, pdfPage->getRotate(), HorizontalDpi(), VerticalDpi(), width, height);
}

int PageRenderer::RenderPage(int page) {
  if (!document_ || !device_) return 0;
  // A page too large for a BmpImage is refused before the engine tries it.
  int width = 0;
  int height = 0;
  if (!PagePixelSize(page, &width, &height)) return 0;
  const double hDpi = HorizontalDpi();
  const double vDpi = VerticalDpi();

  lastHDpi_ = hDpi;
  lastVDpi_ = vDpi;
  document_->displayPage(device_.get(), page, hDpi, vDpi, 0, /*useMediaBox=*/false,
                         /*crop=*/true, /*printing=*/true);
  if (!device_->pageTaken()) return 0;
  lastWidth = device_->pageBitmap().getWidth();
  lastHeight = device_->pageBitmap().getHeight();
  return 1;
}

uint8_t* PageRenderer::GetBmpImage(int* size) {
  if (!document_ || !device_) return nullptr;
  const PageBitmap& bitmap = device_->pageBitmap();
  if (size != nullptr) *size = bitmap.getBmpImageSize();
  return bitmap.getBmpImage();
}

int PageRenderer::GetPageCount() const { return document_ ? document_->getNumPages() : 0; }

}  // namespace rastello

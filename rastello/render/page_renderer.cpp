#include "rastello/render/page_renderer.h"

#include <GlobalParams.h>
#include <PDFDoc.h>
#include <Page.h>
#include <Stream.h>
#include <goo/GooString.h>
#include <goo/gfile.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <optional>

#include "rastello/render/bmp_splash_output_dev.h"

namespace rastello {

namespace {

// The engine keeps one settings object for the whole process; it lives from
// the first renderer's creation to the last one's destruction. Renderers of
// different documents are made and destroyed on different threads, so the
// count and the object are changed under one lock, and the engine's other
// state shared by every document is made there too, before any renderer
// draws.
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
    // No renderer exists yet, so none draws while the engine's shared page
    // state is made; every renderer made later joins under this lock.
    FillSharedPageState();
  }
  ++gRendererCount;
}

void LeaveSettings() {
  std::lock_guard<std::mutex> hold(gSettingsLock);
  const bool wasInUse = gRendererCount > 0;
  if (wasInUse) --gRendererCount;
  if (!wasInUse || gRendererCount == 0) globalParams.reset();
}

// The engine's questions while it draws a page that may be abandoned: stop
// now, and draw this annotation.
bool StopAsked(void* stop) { return static_cast<std::atomic<bool>*>(stop)->load(); }
bool DrawsAnnotation(Annot* /*annotation*/, void* stop) { return !StopAsked(stop); }

// The device watches `stop` for as long as the object lives, also when the
// engine throws.
class WatchedStop {
 public:
  WatchedStop(BmpSplashOutputDev& device, const std::atomic<bool>* stop) : device_(device) {
    device_.SetStop(stop);
  }
  ~WatchedStop() { device_.SetStop(nullptr); }
  WatchedStop(const WatchedStop&) = delete;
  WatchedStop& operator=(const WatchedStop&) = delete;

 private:
  BmpSplashOutputDev& device_;
};

std::optional<GooString> EngineString(const char* text) {
  if (text == nullptr) return std::nullopt;
  return GooString(text);
}

}  // namespace

PageRenderer::PageRenderer() { JoinSettings(); }

PageRenderer::~PageRenderer() {
  Close();
  LeaveSettings();
}

OpenResult PageRenderer::Open(const char* path, const char* ownerPassword,
                              const char* userPassword) {
  if (path == nullptr) return OpenResult::Failed;
  return Adopt(std::make_unique<PDFDoc>(std::make_unique<GooString>(path),
                                        EngineString(ownerPassword), EngineString(userPassword)));
}

OpenResult PageRenderer::OpenDescriptor(int descriptor, const char* ownerPassword,
                                        const char* userPassword) {
  Close();
  std::unique_ptr<GooFile> file;
  try {
    file = GooFile::open(descriptor);
  } catch (...) {
    ::close(descriptor);
    throw;
  }
  if (!file) {
    ::close(descriptor);
    return OpenResult::Failed;
  }
  // The stream reads the file as the engine reads one it opened by name;
  // the document deletes the stream, never the file. The document is
  // allocated before it takes the stream, which is not lost when that fails.
  auto stream = std::make_unique<FileStream>(file.get(), 0, false, file->size(), Object(objNull));
  std::optional<GooString> owner = EngineString(ownerPassword);
  std::optional<GooString> user = EngineString(userPassword);
  file_ = std::move(file);
  const OpenResult result =
      Adopt(std::unique_ptr<PDFDoc>(new PDFDoc(stream.release(), owner, user)));
  if (result != OpenResult::Opened) file_.reset();
  return result;
}

OpenResult PageRenderer::Adopt(std::unique_ptr<PDFDoc> document) {
  if (!document->isOk()) {
    return document->getErrorCode() == kEngineErrEncrypted ? OpenResult::Encrypted
                                                           : OpenResult::Failed;
  }
  auto device = std::make_unique<BmpSplashOutputDev>();
  device->startDoc(document.get());
  // A device always goes before the document it was started on.
  device_ = std::move(device);
  document_ = std::move(document);
  return OpenResult::Opened;
}

void PageRenderer::Close() {
  // The device refers to the document, the document to its file.
  device_.reset();
  document_.reset();
  file_.reset();
}

bool PageRenderer::SetParam(const RenderParams& params) {
  if (!document_ || !device_) return false;
  if (params.zoom <= 0 || params.resolutionX <= 0 || params.resolutionY <= 0) return false;
  params_ = params;
  scaleX_ = (params_.zoom * 0.01) * (params_.resolutionX * kPerPoint);
  scaleY_ = (params_.zoom * 0.01) * (params_.resolutionY * kPerPoint);
  return true;
}

double PageRenderer::HorizontalDpi() const {
  return params_.zoom == 100 ? params_.resolutionX : scaleX_ * 72.0;
}
double PageRenderer::VerticalDpi() const {
  return params_.zoom == 100 ? params_.resolutionY : scaleY_ * 72.0;
}

bool PageRenderer::PagePixelSize(int page, int* width, int* height) const {
  if (!document_ || page < 1 || page > document_->getNumPages()) return false;
  Page* pdfPage = document_->getPage(page);
  if (pdfPage == nullptr) return false;
  const PDFRectangle* box = pdfPage->getCropBox();
  if (box->x2 - box->x1 == 0 || box->y2 - box->y1 == 0) return false;
  return DevicePageSize(*box, pdfPage->getRotate(), HorizontalDpi(), VerticalDpi(), width, height);
}

bool PageRenderer::RenderPage(int page) { return RenderPageRows(page, 0, 0); }

bool PageRenderer::RenderPageRows(int page, int first, int end, const std::atomic<bool>* stop) {
  if (!document_ || !device_) return false;
  // A page too large for a BmpImage is refused before the engine tries it.
  int width = 0;
  int height = 0;
  if (!PagePixelSize(page, &width, &height)) return false;
  const double hDpi = HorizontalDpi();
  const double vDpi = VerticalDpi();
  device_->SetDrawnRows(first, end);
  {
    const WatchedStop watched(*device_, stop);
    // The engine's callbacks take a pointer to non-const data; they only read.
    void* stopData = const_cast<std::atomic<bool>*>(stop);
    document_->displayPage(device_.get(), page, hDpi, vDpi, 0, /*useMediaBox=*/false,
                           /*crop=*/true, /*printing=*/true, stop ? StopAsked : nullptr, stopData,
                           stop ? DrawsAnnotation : nullptr, stopData);
  }
  if (stop != nullptr && stop->load()) {
    // Whatever was drawn of it is not the page.
    device_->DropPage();
    return false;
  }
  if (!device_->IsPageTaken()) return false;
  lastWidth_ = device_->GetPageBitmap().GetWidth();
  lastHeight_ = device_->GetPageBitmap().GetHeight();
  return true;
}

bool PageRenderer::CopyRowsFrom(const PageRenderer& other, int first, int end) {
  if (!device_ || !other.device_ || !device_->IsPageTaken() || !other.device_->IsPageTaken()) {
    return false;
  }
  const PageBitmap& to = device_->GetPageBitmap();
  const PageBitmap& from = other.device_->GetPageBitmap();
  const int height = to.GetHeight();
  if (from.GetWidth() != to.GetWidth() || from.GetHeight() != height ||
      from.GetRowSize() != to.GetRowSize() || to.GetRowSize() >= 0 || first < 0 || end > height ||
      first >= end) {
    return false;
  }
  // Rows are stored bottom-up: the page's rows [first, end) are the
  // memory rows [height - end, height - first), one run of bytes.
  const BmpImage into = to.GetBmpImage();
  const BmpImage source = from.GetBmpImage();
  const auto rowBytes = static_cast<size_t>(-to.GetRowSize());
  std::memcpy(into.rows + rowBytes * static_cast<size_t>(height - end),
              source.rows + rowBytes * static_cast<size_t>(height - end),
              rowBytes * static_cast<size_t>(end - first));
  return true;
}

void PageRenderer::DropPage() {
  if (device_) device_->DropPage();
}

BmpImage PageRenderer::GetBmpImage() const {
  if (!document_ || !device_) return {};
  return device_->GetPageBitmap().GetBmpImage();
}

int PageRenderer::GetPageCount() const { return document_ ? document_->getNumPages() : 0; }

}  // namespace rastello

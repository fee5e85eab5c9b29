#include "rastello/slice_renderer.h"

#include <PDFDoc.h>
#include <goo/GooString.h>
#include <splash/SplashBitmap.h>

#include <cstddef>
#include <cstring>

#include "rastello/bmp_splash_output_dev.h"
#include "rastello/page_bitmap.h"

namespace rastello {

namespace {

std::optional<GooString> EngineString(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return GooString(text->c_str());
}

}  // namespace

SliceRenderer::~SliceRenderer() {
  // The device refers to the document: it goes first.
  device_.reset();
  document_.reset();
}

std::unique_ptr<SliceRenderer> SliceRenderer::Open(const std::string& path,
                                                   const std::optional<std::string>& ownerPassword,
                                                   const std::optional<std::string>& userPassword) {
  auto document = std::make_unique<PDFDoc>(std::make_unique<GooString>(path), EngineString(ownerPassword),
                                           EngineString(userPassword));
  if (!document->isOk()) return nullptr;
  std::unique_ptr<SliceRenderer> renderer(new SliceRenderer());
  renderer->device_ = std::make_unique<BottomUpSplashOutputDev>();
  renderer->device_->startDoc(document.get());
  renderer->document_ = std::move(document);
  return renderer;
}

bool SliceRenderer::DrawSlice(int page, double hDpi, double vDpi, int top, int rows, PageBitmap& target) {
  const int width = target.getWidth();
  document_->displayPageSlice(device_.get(), page, hDpi, vDpi, 0, /*useMediaBox=*/false, /*crop=*/true,
                              /*printing=*/true, 0, top, width, rows);
  SplashBitmap* drawn = device_->getBitmap();
  if (drawn == nullptr || drawn->getDataPtr() == nullptr || drawn->getWidth() != width ||
      drawn->getHeight() != rows || drawn->getRowSize() != target.getRowSize()) {
    return false;
  }
  // Both are bottom-up with rows of the same length: the slice's block, from
  // its last row in memory on, is the block of the same rows in the page.
  const ptrdiff_t rowBytes = -static_cast<ptrdiff_t>(target.getRowSize());
  const uint8_t* block = drawn->getDataPtr() + static_cast<ptrdiff_t>(rows - 1) * drawn->getRowSize();
  uint8_t* destination = target.getBmpImage() + kBmpHeaderSize +
                         static_cast<ptrdiff_t>(target.getHeight() - top - rows) * rowBytes;
  std::memcpy(destination, block, static_cast<size_t>(rowBytes) * static_cast<size_t>(rows));
  return true;
}

}  // namespace rastello

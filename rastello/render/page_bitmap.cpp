#include "rastello/render/page_bitmap.h"

#include <climits>
#include <cstddef>
#include <cstdlib>

namespace rastello {

namespace {

void Put16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* at, uint32_t value) {
  Put16(at, value);
  Put16(at + 2, value >> 16);
}

}  // namespace

int PageBitmap::RowSizeFor(int width, int mode) {
  if (width <= 0) return -1;
  switch (mode) {
    case kPageMono1:
      return width / 8 + (width % 8 != 0 ? 1 : 0);
    case kPageMono8:
      return width;
    case kPageRgb8:
    case kPageBgr8: {
      if (width > INT_MAX / 3) return -1;
      // 3 x width rounded up to whole 4-byte words, in 64 bits: the widest
      // widths would pass INT_MAX on the way.
      const int64_t rowSize = (static_cast<int64_t>(width) * 3 + 3) / 4 * 4;
      return rowSize > INT_MAX ? -1 : static_cast<int>(rowSize);
    }
    default:
      return -1;
  }
}

int PageBitmap::BitCountFor(int mode) {
  switch (mode) {
    case kPageMono1:
      return 1;
    case kPageMono8:
      return 8;
    case kPageRgb8:
    case kPageBgr8:
      return 24;
    default:
      return 0;
  }
}

PageBitmap::PageBitmap(int width, int height, int rowPad, int mode, bool alpha, bool topDown)
    : width_(width), height_(height), rowSize_(RowSizeFor(width, mode)), mode_(mode) {
  if (rowSize_ <= 0 || height <= 0 || rowPad <= 0) return;
  // Everything is sized in 64 bits first: a bitmap whose BmpImage (or alpha
  // plane) would not fit in an int is refused instead of wrapping around.
  int64_t rowSize = rowSize_;
  rowSize = (rowSize + rowPad - 1) / rowPad * rowPad;
  const int64_t total = rowSize * height + kBmpHeaderSize + kBmpSpareSize;
  const int64_t alphaSize = static_cast<int64_t>(width) * height;
  if (total > INT_MAX || (alpha && alphaSize > INT_MAX)) return;
  rowSize_ = static_cast<int>(rowSize);

  auto* start = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(total)));
  uint8_t* alphaPlane = nullptr;
  if (start != nullptr && alpha) {
    alphaPlane = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(alphaSize)));
    if (alphaPlane == nullptr) {
      std::free(start);
      start = nullptr;
    }
  }
  if (start == nullptr) return;

  block_ = start;
  header_ = start;
  rows_ = start + kBmpHeaderSize;
  alpha_ = alphaPlane;
  data_ = rows_;
  WriteBmpHeader(start, BitCountFor(mode), width, height, rowSize_);
  if (!topDown) {
    // The top row is the last one in memory, as a BMP stores it.
    data_ += static_cast<ptrdiff_t>(rowSize_) * (height - 1);
    rowSize_ = -rowSize_;
  }
}

std::unique_ptr<PageBitmap> PageBitmap::AdoptBottomUpRows(uint8_t* rows, int width, int height) {
  // An empty bitmap of the page's kind, which then receives the block.
  std::unique_ptr<PageBitmap> bitmap(new PageBitmap(0, 0, 1, kPageBgr8, false, false));
  bitmap->width_ = width;
  bitmap->height_ = height;
  const int rowSize = RowSizeFor(width, kPageBgr8);
  const int64_t total = static_cast<int64_t>(rowSize) * height + kBmpHeaderSize + kBmpSpareSize;
  // Only sizes a BmpImage made by the constructor could hold are taken.
  if (rows == nullptr || rowSize <= 0 || height <= 0 || total > INT_MAX) {
    std::free(rows);
    return bitmap;
  }
  WriteBmpHeader(bitmap->adoptedHeader_, BitCountFor(kPageBgr8), width, height, rowSize);
  bitmap->block_ = rows;
  bitmap->header_ = bitmap->adoptedHeader_;
  bitmap->rows_ = rows;
  bitmap->rowSize_ = -rowSize;
  bitmap->data_ = rows + static_cast<ptrdiff_t>(rowSize) * (height - 1);
  return bitmap;
}

PageBitmap::~PageBitmap() {
  std::free(block_);
  std::free(alpha_);
}

BmpImage PageBitmap::GetBmpImage() const {
  if (!IsOk()) return {};
  const int rowBytes = rowSize_ < 0 ? -rowSize_ : rowSize_;
  return {header_, rows_, rowBytes * height_ + kBmpHeaderSize};
}

void PageBitmap::GetPixel(int x, int y, uint8_t* pixel) const {
  if (!IsOk() || x < 0 || x >= width_ || y < 0 || y >= height_) return;
  const uint8_t* row = data_ + static_cast<ptrdiff_t>(y) * rowSize_;
  switch (mode_) {
    case kPageMono1:
      pixel[0] = (row[x / 8] & (0x80 >> (x % 8))) != 0 ? 0xFF : 0x00;
      break;
    case kPageMono8:
      pixel[0] = row[x];
      break;
    case kPageRgb8:
      pixel[0] = row[3 * x];
      pixel[1] = row[3 * x + 1];
      pixel[2] = row[3 * x + 2];
      break;
    case kPageBgr8:
      pixel[0] = row[3 * x + 2];
      pixel[1] = row[3 * x + 1];
      pixel[2] = row[3 * x];
      break;
    default:
      break;
  }
}

void PageBitmap::WriteBmpHeader(uint8_t* start, int bitCount, int width, int height, int rowSize) {
  // Sizes wrap as 32-bit ints do; unsigned arithmetic keeps that defined.
  const uint32_t imageSize = static_cast<uint32_t>(rowSize) * static_cast<uint32_t>(height);
  // File header.
  start[0] = 'B';
  start[1] = 'M';
  Put32(start + 2, imageSize + kBmpHeaderSize);
  Put16(start + 6, 0);
  Put16(start + 8, 0);
  Put32(start + 10, kBmpHeaderSize);
  // Info header: a positive height, no compression, no palette.
  Put32(start + 14, 40);
  Put32(start + 18, static_cast<uint32_t>(width));
  Put32(start + 22, static_cast<uint32_t>(height));
  Put16(start + 26, 1);
  Put16(start + 28, static_cast<uint32_t>(bitCount));
  Put32(start + 30, 0);
  Put32(start + 34, imageSize);
  Put32(start + 38, 0);
  Put32(start + 42, 0);
  Put32(start + 46, 0);
  Put32(start + 50, 0);
}

int64_t PageRenderMemory(int width, int height) {
  const int rowSize = PageBitmap::RowSizeFor(width, kPageBgr8);
  if (rowSize <= 0 || height <= 0) return 0;
  return (static_cast<int64_t>(rowSize) + width) * height;
}

}  // namespace rastello

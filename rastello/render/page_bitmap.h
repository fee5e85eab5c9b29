// PageBitmap: a raster page held as an in-memory BMP file, the BmpImage: a
// 54-byte header and the pixel rows in the order and alignment of a BMP, so
// that a rendered page can be handed to the writers (or written to disk) as
// it stands. A bitmap it allocates itself holds both in one block; a page
// taken over from the raster engine keeps its rows where the engine drew
// them and its header beside them.
#pragma once

#include <cstdint>
#include <memory>

#include "rastello/bmp_image.h"

namespace rastello {

// Colour modes, numbered as the raster engine numbers them.
enum PageBitmapMode : int {
  kPageMono1 = 0,  // one bit a pixel, most significant bit first
  kPageMono8 = 1,  // eight-bit grey
  kPageRgb8 = 2,   // red, green, blue
  kPageBgr8 = 3,   // blue, green, red (the mode of every exported page)
};

// The header in front of the pixel rows.
constexpr int kBmpHeaderSize = BmpImage::kHeaderSize;
// Bytes allocated after the pixel rows and never written by the bitmap.
constexpr int kBmpSpareSize = 102400;

class PageBitmap {
 public:
  // rowPad: rows are rounded up to a multiple of it. topDown false stores the
  // bottom row first (a BMP's own order) and makes the row size negative.
  // A bitmap whose width, height or row padding is not valid, or whose
  // allocation would not fit in an int, is refused: IsOk() is false and it
  // holds no memory.
  PageBitmap(int width, int height, int rowPad, int mode, bool alpha, bool topDown);
  // Takes over the engine's pixel block of a bottom-up 24-bit page (the
  // rows of `width` pixels padded to 4 bytes, bottom row first, from
  // malloc) as it stands: the block becomes the BmpImage's rows, untouched
  // and unmoved, and the header is written beside it. The block belongs to
  // the bitmap from then on; for a size no BmpImage can hold it is freed
  // and IsOk() is false.
  static std::unique_ptr<PageBitmap> AdoptBottomUpRows(uint8_t* rows, int width, int height);
  ~PageBitmap();
  PageBitmap(const PageBitmap&) = delete;
  PageBitmap& operator=(const PageBitmap&) = delete;

  bool IsOk() const { return rows_ != nullptr; }

  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  // From one image row to the next below it; negative when bottom-up, -1
  // when the width is not valid for the mode.
  int GetRowSize() const { return rowSize_; }
  // The first byte of the top image row.
  uint8_t* GetDataPtr() const { return data_; }
  // width x height bytes, one a pixel, or null.
  uint8_t* GetAlphaPtr() const { return alpha_; }
  // The BmpImage: its header, its rows (the first row in memory) and its
  // file size, |row size| x height + 54 (spare bytes excluded); empty when
  // the bitmap is not ok. A bitmap made by the constructor holds its rows
  // right behind the header, followed by the spare bytes.
  BmpImage GetBmpImage() const;

  // The colour of pixel (x, y), y = 0 at the top: one byte in modes 0 and 1,
  // red, green, blue in modes 2 and 3. Outside the bitmap nothing is written.
  void GetPixel(int x, int y, uint8_t* pixel) const;

  // Writes the 14-byte file header and the 40-byte info header at start for
  // bitCount, width, height and the (positive) row size.
  static void WriteBmpHeader(uint8_t* start, int bitCount, int width, int height, int rowSize);

  // The row size of a mode before any padding, -1 when the width is not
  // valid for it; and the header's bits per pixel of the mode (0 when unknown).
  static int RowSizeFor(int width, int mode);
  static int BitCountFor(int mode);

 private:
  int width_;
  int height_;
  int rowSize_;
  int mode_;
  uint8_t* data_ = nullptr;
  uint8_t* alpha_ = nullptr;
  uint8_t* header_ = nullptr;  // the BmpImage's header
  uint8_t* rows_ = nullptr;    // its pixel rows, first row in memory
  uint8_t* block_ = nullptr;   // the pixel allocation, freed with the bitmap
  // The header of an adopted page, whose block holds the rows alone.
  uint8_t adoptedHeader_[kBmpHeaderSize] = {};
};

// The memory the raster engine takes to draw a page of `width` x `height`:
// its 24-bit rows and, while drawing, an alpha plane; 0 for no page.
int64_t PageRenderMemory(int width, int height);

}  // namespace rastello

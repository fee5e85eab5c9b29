// EncodeTiffImage: writes one picture as one TIFF page (tags and pixel data)
// into an open libtiff handle. Writing the directory is the caller's.
#pragma once

#include <tiffio.h>

#include <cstddef>
#include <cstdint>

#include "rastello/image/raster_image.h"

namespace rastello {

// What the encoder needs of a picture. For a 1-bit picture the encoder may
// swap the two palette entries and invert the pixel bytes in place, so that
// bit value 0 is the lighter colour.
struct TiffPage {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bitsPerPixel = 0;   // 1, 4, 8 or 24
  uint32_t rowBytes = 0;       // padded row length
  uint8_t* bits = nullptr;     // pixel rows, bottom row first
  size_t bitsSize = 0;         // bytes of pixel data
  RgbQuad* palette = nullptr;  // null for 24 bits
  uint32_t colors = 0;         // palette entries
  int xdpi = 96;
  int ydpi = 96;
  uint32_t compression = 1;  // a TIFF code or kYCbCrJpegCompression
  int quality = 75;          // JPEG quality, 1..100
};

// Sets the page's tags and writes its pixel rows. True when libtiff took
// everything; false when a buffer could not be allocated or libtiff refused
// a row or strip (for example a compression it cannot apply to the page).
bool EncodeTiffImage(TIFF* tiff, TiffPage& page, bool multiPage, int pageNumber, int pageCount);

}  // namespace rastello

// The library's own numbering of TIFF compression requests and the rule that
// turns a request and the depth of the file into a TIFF compression code.
#pragma once

#include <cstdint>

namespace rastello {

// Values of the compression option (TiffCompressionSelector).
enum TiffCompressionSelector {
  kTiffSelectNone = 0,
  kTiffSelectLzw = 1,
  kTiffSelectJpeg = 2,
  kTiffSelectPackBits = 3,
  kTiffSelectCcittG4 = 4,
  kTiffSelectCcittG3 = 5,
  kTiffSelectCcittRle = 6,
};

// TIFF Compression values the encoder is given.
constexpr uint32_t kTiffCompressionNone = 1;
constexpr uint32_t kTiffCompressionCcittRle = 2;
constexpr uint32_t kTiffCompressionCcittG3 = 3;
constexpr uint32_t kTiffCompressionCcittG4 = 4;
constexpr uint32_t kTiffCompressionLzw = 5;
constexpr uint32_t kTiffCompressionJpeg = 7;
constexpr uint32_t kTiffCompressionPackBits = 32773;
// Written as JPEG; a 24-bit page is filled from our own YCbCr conversion.
constexpr uint32_t kYCbCrJpegCompression = 19999;

// The compression code for a selector at the depth that goes into the file
// (1, 4, 8 or 24). Unknown selectors fall back to the depth's default.
uint32_t ResolveTiffCompression(int selector, int bits);

}  // namespace rastello

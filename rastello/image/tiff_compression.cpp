#include "rastello/image/tiff_compression.h"

namespace rastello {

namespace {

// One-bit pages: CCITT is the norm; whatever 1 bit cannot carry (PackBits,
// JPEG, unknown requests) becomes Group 4.
uint32_t ResolveBilevel(int selector) {
  switch (selector) {
    case kTiffSelectNone:
      return kTiffCompressionNone;
    case kTiffSelectLzw:
      return kTiffCompressionLzw;
    case kTiffSelectCcittG3:
      return kTiffCompressionCcittG3;
    case kTiffSelectCcittRle:
      return kTiffCompressionCcittRle;
    default:
      return kTiffCompressionCcittG4;
  }
}

}  // namespace

uint32_t ResolveTiffCompression(int selector, int bits) {
  if (bits == 1) return ResolveBilevel(selector);
  switch (selector) {
    case kTiffSelectNone:
      return kTiffCompressionNone;
    case kTiffSelectPackBits:
      return kTiffCompressionPackBits;
    case kTiffSelectJpeg:
      // JPEG needs 8-bit samples: a 4-bit request keeps LZW.
      return bits == 4 ? kTiffCompressionLzw : kYCbCrJpegCompression;
    default:
      return kTiffCompressionLzw;
  }
}

}  // namespace rastello

/*
 * Converts 24-bit blue-green-red rows into YCbCr bytes for libtiff. InitLumaTables must run first:
 * it sets 1 x 1 subsampling and fills the luma tables and chroma factors that every conversion
 * reads. WriteYCbCrStrips walks the picture from its top row and copies each strip's rows into a
 * red-green-blue buffer. It converts that buffer through ConvertStripToYCbCr, which uses the
 * per-pixel path for 1 x 1 blocks and the block path otherwise. It then passes the bytes to
 * TIFFWriteEncodedStrip, numbering the strips from 0.
 */
#include "rastello/image/ycbcr_strip_writer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace rastello {

namespace {

// Buffers come from malloc, so they are released with free.
struct FreeDeleter {
  void operator()(uint8_t* block) const { std::free(block); }
};
using Buffer = std::unique_ptr<uint8_t, FreeDeleter>;

// An empty Buffer means the allocation failed; callers test for it.
Buffer Allocate(size_t bytes) { return Buffer(static_cast<uint8_t*>(std::malloc(bytes))); }

}  // namespace

void YCbCrStripWriter::InitLumaTables() {
  // Each call sets subsampling back to 1 x 1, which selects the per-pixel path in
  // ConvertStripToYCbCr.
  horizontal_ = 1;
  vertical_ = 1;
  for (int i = 0; i < 256; ++i) {
    const float level = static_cast<float>(i);
    // Products per 8-bit level, so a pixel's luma costs three lookups and two additions.
    lumaRed_[i] = level * kCoefficients[0];
    lumaGreen_[i] = level * kCoefficients[1];
    lumaBlue_[i] = level * kCoefficients[2];
  }
  // Scales blue minus luma into Cb. For pure blue, luma is 255 * 0.114 = 29.07 and the factor is 1
  // / 1.772, so Cb is about 127.5. ToCodeClamped then gives 127.5 + 128 + 0.5, which is cut to
  // 255.
  cbFactor_ = 1.0f / (2.0f - 2.0f * kCoefficients[2]);
  crFactor_ = 1.0f / (2.0f - 2.0f * kCoefficients[0]);
  lumaZero_ = ToCodeClamped(0.0f, kReferenceBlackWhite[0], kReferenceBlackWhite[1], 255);
}

uint32_t YCbCrStripWriter::RoundUpMultiple(uint32_t count, uint32_t multiple) {
  // For count 5 and multiple 2: (5 + 1) / 2 * 2 = 6. A count that is already a multiple stays as
  // it is.
  return (count + multiple - 1) / multiple * multiple;
}

uint8_t* YCbCrStripWriter::ConvertBlockToYCbCr(uint8_t* output, const uint8_t* firstPixel,
                                               uint32_t blockRows, uint32_t blockColumns,
                                               uint32_t width) const {
  float cbSum = 0.0f;
  float crSum = 0.0f;
  for (int32_t row = 0; row < vertical_; ++row) {
    for (int32_t column = 0; column < horizontal_; ++column) {
      // Positions past the picture's right or bottom edge get black's luma and add nothing to the
      // chroma sums.
      if (static_cast<uint32_t>(row) >= blockRows ||
          static_cast<uint32_t>(column) >= blockColumns) {
        *output++ = static_cast<uint8_t>(lumaZero_);
        continue;
      }
      // Source rows lie width pixels of 3 bytes apart.
      const uint8_t* pixel = firstPixel + (static_cast<size_t>(row) * width + column) * 3;
      const uint8_t red = pixel[0];
      const uint8_t green = pixel[1];
      const uint8_t blue = pixel[2];
      const float luma = lumaRed_[red] + lumaGreen_[green] + lumaBlue_[blue];
      cbSum += (static_cast<float>(blue) - luma) * cbFactor_;
      crSum += (static_cast<float>(red) - luma) * crFactor_;
      *output++ = static_cast<uint8_t>(
          ToCodeClamped(luma, kReferenceBlackWhite[0], kReferenceBlackWhite[1], 255));
    }
  }
  // Chroma is averaged over the whole block, so positions outside the picture count as zero. The
  // block's bytes are its h * v luma codes, then one Cb byte and one Cr byte.
  const float pixels = static_cast<float>(horizontal_ * vertical_);
  *output++ = static_cast<uint8_t>(
      ToCodeClamped(cbSum / pixels, kReferenceBlackWhite[2], kReferenceBlackWhite[3], 127));
  *output++ = static_cast<uint8_t>(
      ToCodeClamped(crSum / pixels, kReferenceBlackWhite[4], kReferenceBlackWhite[5], 127));
  return output;
}

void YCbCrStripWriter::ConvertPixelsToYCbCr(uint8_t* output, const uint8_t* rgb,
                                            size_t pixels) const {
  // Pages are mostly runs of one colour (paper): a pixel like the one before
  // it takes that pixel's codes.
  int lastRed = -1;
  int lastGreen = -1;
  int lastBlue = -1;
  uint8_t codes[3] = {0, 0, 0};
  for (size_t i = 0; i < pixels; ++i, rgb += 3, output += 3) {
    // Only a change of colour is converted; the -1 start values make the first pixel always
    // convert.
    if (rgb[0] != lastRed || rgb[1] != lastGreen || rgb[2] != lastBlue) {
      lastRed = rgb[0];
      lastGreen = rgb[1];
      lastBlue = rgb[2];
      const float luma = lumaRed_[lastRed] + lumaGreen_[lastGreen] + lumaBlue_[lastBlue];
      const float cb = (static_cast<float>(lastBlue) - luma) * cbFactor_;
      const float cr = (static_cast<float>(lastRed) - luma) * crFactor_;
      // Luma's references (0, 255, range 255) leave the value as it is: the
      // code is the rounded value (checked for every colour by the tests).
      const int lumaCode = static_cast<int>(luma + 0.5);
      codes[0] = static_cast<uint8_t>(lumaCode > 255 ? 255 : lumaCode);
      // Chroma references 128 and 255 over range 127 make the code value + 128, so a chroma of 0
      // is stored as 128.
      codes[1] = static_cast<uint8_t>(
          ToCodeClamped(cb, kReferenceBlackWhite[2], kReferenceBlackWhite[3], 127));
      codes[2] = static_cast<uint8_t>(
          ToCodeClamped(cr, kReferenceBlackWhite[4], kReferenceBlackWhite[5], 127));
    }
    output[0] = codes[0];
    output[1] = codes[1];
    output[2] = codes[2];
  }
}

void YCbCrStripWriter::ConvertStripToYCbCr(uint8_t* output, const uint8_t* rgbRows, uint32_t rows,
                                           uint32_t width) const {
  if (horizontal_ == 1 && vertical_ == 1) {
    // Every block is one pixel: Y, Cb, Cr per pixel, in pixel order.
    ConvertPixelsToYCbCr(output, rgbRows, static_cast<size_t>(rows) * width);
    return;
  }
  const uint32_t h = static_cast<uint32_t>(horizontal_);
  const uint32_t v = static_cast<uint32_t>(vertical_);
  // Blocks go left to right within each band of v rows, bands from top to bottom.
  for (uint32_t top = 0; top < rows; top += v) {
    // Blocks on the last band or column may be cut by the picture's edge; ConvertBlockToYCbCr pads
    // them.
    const uint32_t blockRows = std::min(v, rows - top);
    for (uint32_t left = 0; left < width; left += h) {
      const uint32_t blockColumns = std::min(h, width - left);
      const uint8_t* first = rgbRows + (static_cast<size_t>(top) * width + left) * 3;
      output = ConvertBlockToYCbCr(output, first, blockRows, blockColumns, width);
    }
  }
}

bool YCbCrStripWriter::WriteYCbCrStrips(TIFF* tiff, const uint8_t* bottomUpRows, uint32_t rowBytes,
                                        uint32_t width, uint32_t height, uint32_t rowsPerStrip) {
  const uint32_t h = static_cast<uint32_t>(horizontal_);
  const uint32_t v = static_cast<uint32_t>(vertical_);
  // A strip never holds more rows than the picture rounded up to whole blocks. For example, height
  // 10 with rowsPerStrip 16 gives strips of 10 rows.
  const uint32_t stripRows = std::min(rowsPerStrip, RoundUpMultiple(height, v));
  const size_t paddedWidth = RoundUpMultiple(width, h);
  const size_t paddedRows = RoundUpMultiple(stripRows, v);
  // One luma byte for every padded position plus two chroma bytes per block. At 1 x 1, width 100
  // and 10 rows give 1000 + 2000 = 3000 bytes.
  const size_t stripBytes = paddedWidth * paddedRows + (paddedWidth * paddedRows / (h * v)) * 2;
  const size_t rgbRowBytes = static_cast<size_t>(width) * 3;
  Buffer strip = Allocate(stripBytes);
  Buffer rows = Allocate(rgbRowBytes * stripRows);
  // Either allocation failing returns false before any strip is written.
  if (!strip || !rows) return false;

  // Signed, so subtracting a full stripRows after a short last strip goes below zero and ends the
  // loop.
  int64_t remaining = height;
  tstrip_t stripNumber = 0;
  while (remaining > 0) {
    const uint32_t count = static_cast<uint32_t>(std::min<int64_t>(stripRows, remaining));
    // Row k of the buffer is the k-th of the top rows still to be written,
    // turned from blue-green-red into red-green-blue.
    for (uint32_t k = 0; k < count; ++k) {
      // For height 10, the first strip's k = 0 reads stored row 9, which is the top of the
      // picture.
      const uint8_t* source = bottomUpRows + static_cast<size_t>(remaining - 1 - k) * rowBytes;
      uint8_t* target = rows.get() + k * rgbRowBytes;
      for (uint32_t x = 0; x < width; ++x) {
        target[3 * x] = source[3 * x + 2];
        target[3 * x + 1] = source[3 * x + 1];
        target[3 * x + 2] = source[3 * x];
      }
    }
    ConvertStripToYCbCr(strip.get(), rows.get(), count, width);
    const size_t countRows = RoundUpMultiple(count, v);
    // A short last strip's byte count comes from its own rows, not from stripBytes.
    const size_t bytes = paddedWidth * countRows + (paddedWidth * countRows / (h * v)) * 2;
    // A negative result means libtiff refused the strip; both buffers are freed on return.
    if (TIFFWriteEncodedStrip(tiff, stripNumber, strip.get(), static_cast<tmsize_t>(bytes)) < 0)
      return false;
    remaining -= stripRows;
    ++stripNumber;
  }
  return true;
}

}  // namespace rastello

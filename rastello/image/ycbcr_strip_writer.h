// YCbCrStripWriter: turns the rows of a 24-bit blue-green-red picture into
// YCbCr strips (1 x 1 subsampling) and hands them to libtiff's JPEG codec in
// raw mode, so the colour conversion is ours rather than the codec's.
#pragma once

#include <tiffio.h>

#include <cstdint>

namespace rastello {

class YCbCrStripWriter {
 public:
  // Conversion constants, also written into the file's tags.
  static constexpr float kCoefficients[3] = {0.299f, 0.587f, 0.114f};
  static constexpr float kReferenceBlackWhite[6] = {0.0f, 255.0f, 128.0f, 255.0f, 128.0f, 255.0f};

  // Sets up the product tables and factors; called for every page.
  void InitLumaTables();

  // Writes the picture (rows bottom-up, `rowBytes` apart, blue-green-red) as
  // strips of `rowsPerStrip` rows. False after a failed allocation or a strip
  // that libtiff refused.
  bool WriteYCbCrStrips(TIFF* tiff, const uint8_t* bottomUpRows, uint32_t rowBytes, uint32_t width,
                        uint32_t height, uint32_t rowsPerStrip);

  // Converts `rows` rows of red-green-blue pixels (`rgbRows`, top row first,
  // width * 3 bytes each) into blocks of luma, Cb and Cr bytes.
  void ConvertStripToYCbCr(uint8_t* output, const uint8_t* rgbRows, uint32_t rows,
                           uint32_t width) const;
  // Converts the block whose top-left pixel is `firstPixel`; `blockRows` and
  // `blockColumns` are the parts of the block inside the picture. Returns the
  // end of what was written.
  uint8_t* ConvertBlockToYCbCr(uint8_t* output, const uint8_t* firstPixel, uint32_t blockRows,
                               uint32_t blockColumns, uint32_t width) const;

  // The stored byte for `value` between the given references, range `range`.
  static int ToCodeClamped(float value, float referenceBlack, float referenceWhite, int range) {
    const float scaled =
        (referenceWhite - referenceBlack) * value / static_cast<float>(range) + referenceBlack;
    const int code = static_cast<int>(scaled + 0.5);
    return code > 255 ? 255 : code;
  }
  static uint32_t RoundUpMultiple(uint32_t count, uint32_t multiple);

  uint16_t GetHorizontalSubsampling() const { return static_cast<uint16_t>(horizontal_); }
  uint16_t GetVerticalSubsampling() const { return static_cast<uint16_t>(vertical_); }

 private:
  // The same conversion for 1 x 1 blocks, row by row.
  void ConvertPixelsToYCbCr(uint8_t* output, const uint8_t* rgb, size_t pixels) const;

  int32_t horizontal_ = 1;
  int32_t vertical_ = 1;
  float lumaRed_[256] = {};
  float lumaGreen_[256] = {};
  float lumaBlue_[256] = {};
  float cbFactor_ = 0.0f;
  float crFactor_ = 0.0f;
  int32_t lumaZero_ = 0;  // luma code of black, for block positions outside the picture
};

}  // namespace rastello

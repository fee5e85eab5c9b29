// Helpers shared by the files that implement RasterImage; not part of the
// library's interface.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "rastello/image/raster_image.h"

namespace rastello::detail {

constexpr const char* kErrorZeroSize =
    "CxImage::Create : width and height must be greater than zero";
constexpr const char* kErrorTooLarge = "CXIMAGE_MAX_MEMORY exceeded";
constexpr const char* kErrorNoMemory = "CxImage::Create can't allocate memory";

// 1, 4, 8 or 24: the depth an image of `bpp` bits is created with.
uint32_t RoundedBpp(uint32_t bpp);
// Palette entries of a depth: 2, 16, 256, or 0 above 8 bits.
uint32_t PaletteEntries(uint32_t bpp);
// Bytes of one pixel row padded to 4 bytes, in 64 bits so that it cannot wrap.
uint64_t RowBytes(uint64_t width, uint32_t bpp);
// Whether Create would accept the size; on refusal *error gets its text.
bool CreationAllowed(uint32_t width, uint32_t height, uint32_t bpp, std::string* error);

// Index of pixel x in a 1-, 4- or 8-bit row (most significant bits leftmost).
inline uint8_t IndexInRow(const uint8_t* row, uint32_t x, uint32_t bpp) {
  switch (bpp) {
    case 8:
      return row[x];
    case 4:
      return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    default:
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
  }
}

inline void SetIndexInRow(uint8_t* row, uint32_t x, uint32_t bpp, uint8_t index) {
  switch (bpp) {
    case 8:
      row[x] = index;
      break;
    case 4: {
      uint8_t& byte = row[x >> 1];
      byte = (x & 1) ? static_cast<uint8_t>((byte & 0xF0) | (index & 0x0F))
                     : static_cast<uint8_t>((byte & 0x0F) | (index << 4));
      break;
    }
    default: {
      const uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
      uint8_t& byte = row[x >> 3];
      byte = (index & 1) ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
      break;
    }
  }
}

// Weighted luminance of a colour (weights sum to 1024, so a grey stays itself).
inline uint8_t Luminance(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<uint8_t>((red * 306u + green * 601u + blue * 117u) >> 10);
}

// What an encoder takes besides the picture; each format reads the fields
// it has (TIFF's JPEG compression reads the JPEG quality).
struct EncodeOptions {
  uint8_t jpegQuality = 90;
  uint32_t jpegOptions = 0;      // RasterImage::kJpegOption* flags
  uint32_t tiffCompression = 0;  // a TIFF code or kYCbCrJpegCompression
};

// Every single-file encoder has this shape: it writes the whole file to
// `stream`; on failure *error says why.
using EncodeFunction = bool (*)(const RasterImage& image, FILE* stream,
                                const EncodeOptions& options, std::string* error);

bool EncodeBmp(const RasterImage& image, FILE* stream, const EncodeOptions& options,
               std::string* error);
bool EncodePcx(const RasterImage& image, FILE* stream, const EncodeOptions& options,
               std::string* error);
bool EncodePng(const RasterImage& image, FILE* stream, const EncodeOptions& options,
               std::string* error);
bool EncodeGif(const RasterImage& image, FILE* stream, const EncodeOptions& options,
               std::string* error);
bool EncodeJpeg(const RasterImage& image, FILE* stream, const EncodeOptions& options,
                std::string* error);

// The encoder of `format` (TIFF's is in tiff_pages.h); null for Unknown.
EncodeFunction EncoderFor(ImageFormat format);

// PNG with a chosen compressor and level, row filter and number of threads
// (for the benchmarks that measure the choice EncodePng makes).
enum class PngRowFilter : uint8_t { None = 0, Up = 2 };
struct PngSettings {
  bool libdeflate;  // libdeflate, or else zlib
  int level;        // the compressor's level
  PngRowFilter filter;
  int strategy;      // zlib's: Z_DEFAULT_STRATEGY, Z_FILTERED, Z_RLE, ...
  unsigned threads;  // 0: every core the process may use
};
// The settings EncodePng uses for images of `bpp` bits.
PngSettings DefaultPngSettings(uint32_t bpp);
bool EncodePngWith(const RasterImage& image, FILE* stream, const PngSettings& settings,
                   std::string* error);

}  // namespace rastello::detail

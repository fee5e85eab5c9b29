// Readers for the files the writers make, independent of the encoders under
// test: netpbm's converters give the pixels, and libpng, giflib and libjpeg
// are called directly for what a converter does not report.
#pragma once

#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE first.
#include <jpeglib.h>

#include "tests/support/test_files.h"

namespace rastellotest {

// A decoded picture, top row first, three samples (red, green, blue) a pixel.
struct Picture {
  int width = 0;
  int height = 0;
  // Holds width * height * 3 bytes once valid. ParsePnm fills it from the top row down.
  std::vector<uint8_t> rgb;
  bool valid() const { return width > 0 && height > 0; }
  // Returns the pixel at byte 3 * (y * width + x), with no bounds check. In a 100-wide picture,
  // pixel (5, 2) starts at byte 615.
  const uint8_t* At(int x, int yFromTop) const {
    return rgb.data() + 3 * (static_cast<size_t>(yFromTop) * width + x);
  }
};

// Parses binary PBM, PGM or PPM (maxval 255 or less) into RGB.
inline Picture ParsePnm(const std::string& data) {
  Picture picture;
  size_t pos = 0;
  // Skips whitespace and '#' comments up to the end of their line, which the PNM header allows
  // between fields.
  auto skipSpace = [&]() {
    while (pos < data.size()) {
      if (data[pos] == '#') {
        while (pos < data.size() && data[pos] != '\n') ++pos;
      } else if (isspace(static_cast<unsigned char>(data[pos]))) {
        ++pos;
      } else {
        break;
      }
    }
  };
  // Reads a decimal field after skipping space. A missing field yields 0, which the size check
  // below rejects.
  auto number = [&]() {
    skipSpace();
    int value = 0;
    while (pos < data.size() && isdigit(static_cast<unsigned char>(data[pos])))
      value = value * 10 + (data[pos++] - '0');
    return value;
  };
  if (data.size() < 2 || data[0] != 'P') return picture;
  const char kind = data[1];
  pos = 2;
  const int width = number();
  const int height = number();
  // PBM (P4) has no maxval field. Setting 1 only gets it past the range check, because the P4
  // branch sets 0 or 255 itself.
  const int maxval = kind == '4' ? 1 : number();
  // Exactly one whitespace byte ends the header. skipSpace is not used here because the first
  // sample byte may look like whitespace or '#'.
  ++pos;  // the single whitespace before the samples
  if (width <= 0 || height <= 0 || maxval <= 0 || maxval > 255) return picture;
  picture.rgb.resize(static_cast<size_t>(width) * height * 3);
  const uint8_t* in = reinterpret_cast<const uint8_t*>(data.data()) + pos;
  const size_t available = data.size() - pos;
  // Stretches samples to 0..255. With maxval 15, sample 15 gives 255 and sample 7 gives 7 * 255 /
  // 15 = 119.
  auto scale = [&](int v) { return static_cast<uint8_t>(v * 255 / maxval); };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* out = picture.rgb.data() + 3 * (static_cast<size_t>(y) * width + x);
      if (kind == '6') {
        const size_t at = 3 * (static_cast<size_t>(y) * width + x);
        // A truncated sample block returns an empty, invalid Picture rather than partial data.
        if (at + 2 >= available) return Picture{};
        out[0] = scale(in[at]);
        out[1] = scale(in[at + 1]);
        out[2] = scale(in[at + 2]);
      } else if (kind == '5') {
        const size_t at = static_cast<size_t>(y) * width + x;
        if (at >= available) return Picture{};
        out[0] = out[1] = out[2] = scale(in[at]);
      } else if (kind == '4') {
        // PBM packs 8 pixels to a byte, most significant bit first, and starts each row on a new
        // byte. A width of 13 takes 2 bytes per row.
        const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
        const size_t at = y * rowBytes + x / 8;
        if (at >= available) return Picture{};
        const bool black = (in[at] >> (7 - x % 8)) & 1;
        // In PBM a set bit means black.
        out[0] = out[1] = out[2] = black ? 0 : 255;
      } else {
        // Plain-text variants (P1 to P3) and any other kind give an invalid Picture.
        return Picture{};
      }
    }
  }
  picture.width = width;
  picture.height = height;
  return picture;
}

// The same picture with its samples as one string, for tests that compare
// whole pictures or slices of them.
struct PixelText {
  int width = 0;
  int height = 0;
  std::string pixels;  // red, green, blue, top row first
};

inline bool ParsePixelText(const std::string& bytes, PixelText* picture) {
  const Picture decoded = ParsePnm(bytes);
  if (!decoded.valid()) return false;
  picture->width = decoded.width;
  picture->height = decoded.height;
  // Copies the samples into a string so tests can compare whole pictures with ==.
  picture->pixels.assign(decoded.rgb.begin(), decoded.rgb.end());
  return true;
}

// Decodes a file with one of netpbm's converters (bmptoppm, pngtopnm, ...).
inline Picture ReadWith(const std::string& converter, const std::string& path) {
  int status = -1;
  // The converter writes PNM to standard output. A nonzero exit status yields an invalid Picture.
  const std::string output = testsupport::RunCommand({converter, path}, &status);
  if (status != 0) return Picture{};
  return ParsePnm(output);
}

struct PngFacts {
  bool read = false;
  int width = 0, height = 0, bitDepth = 0, colorType = -1;
  std::vector<png_color> palette;
  png_uint_32 xPels = 0, yPels = 0;
  int unit = -1;
};

inline PngFacts ReadPngFactsFrom(FILE* file) {
  PngFacts facts;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping here. Whatever was gathered is dropped, and an empty PngFacts
  // with read false is returned.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return PngFacts{};
  }
  png_init_io(png, file);
  // Reads only the chunks before the image data, so no pixels are decoded.
  png_read_info(png, info);
  facts.width = static_cast<int>(png_get_image_width(png, info));
  facts.height = static_cast<int>(png_get_image_height(png, info));
  facts.bitDepth = png_get_bit_depth(png, info);
  facts.colorType = png_get_color_type(png, info);
  png_colorp colors = nullptr;
  int count = 0;
  // The palette is copied only when a PLTE chunk exists, so true-colour files leave it empty.
  if (png_get_PLTE(png, info, &colors, &count)) facts.palette.assign(colors, colors + count);
  png_get_pHYs(png, info, &facts.xPels, &facts.yPels, &facts.unit);
  facts.read = true;
  png_destroy_read_struct(&png, &info, nullptr);
  return facts;
}

inline PngFacts ReadPngFacts(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  // A file that cannot be opened gives read false.
  if (file == nullptr) return PngFacts{};
  const PngFacts facts = ReadPngFactsFrom(file);
  std::fclose(file);
  return facts;
}

struct GifFacts {
  bool read = false;
  int width = 0, height = 0, colorCount = 0, images = 0;
  std::vector<GifColorType> palette;
  std::vector<uint8_t> indexes;  // top row first
};

inline GifFacts ReadGifFacts(const std::string& path) {
  GifFacts facts;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return facts;
  // DGifSlurp decodes every frame. A file with no frame leaves the facts unread.
  if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0) {
    facts.read = true;
    facts.width = gif->SWidth;
    facts.height = gif->SHeight;
    facts.images = gif->ImageCount;
    // Prefers the global colour map and falls back to the first frame's local map.
    const ColorMapObject* map =
        gif->SColorMap != nullptr ? gif->SColorMap : gif->SavedImages[0].ImageDesc.ColorMap;
    if (map != nullptr) {
      facts.colorCount = map->ColorCount;
      facts.palette.assign(map->Colors, map->Colors + map->ColorCount);
    }
    const SavedImage& image = gif->SavedImages[0];
    // Copies the first frame's indexes, sized by that frame's own width and height rather than the
    // screen size.
    facts.indexes.assign(
        image.RasterBits,
        image.RasterBits + static_cast<size_t>(image.ImageDesc.Width) * image.ImageDesc.Height);
  }
  DGifCloseFile(gif, &error);
  return facts;
}

struct JpegFacts {
  bool read = false;
  int width = 0, height = 0, components = 0;
  bool progressive = false;
  int densityUnit = -1, xDensity = 0, yDensity = 0;
  int largestQuantValue = 0;  // over every quantization table in the file
};

// Holds libjpeg's error manager followed by a jump target. JpegReadFailed casts the manager
// pointer back to this struct, which works because base is the first member.
struct JpegReadError {
  jpeg_error_mgr base;
  jmp_buf jump;
};

inline void JpegReadFailed(j_common_ptr info) {
  longjmp(reinterpret_cast<JpegReadError*>(info->err)->jump, 1);
}

inline JpegFacts ReadJpegFactsFrom(FILE* file) {
  JpegFacts facts;
  jpeg_decompress_struct cinfo;
  JpegReadError error;
  cinfo.err = jpeg_std_error(&error.base);
  // libjpeg's default error_exit ends the process. This replacement jumps back instead, so a bad
  // file only fails the read.
  error.base.error_exit = JpegReadFailed;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return JpegFacts{};
  }
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, file);
  // TRUE makes a file without an image an error, which lands on the jump above.
  jpeg_read_header(&cinfo, TRUE);
  facts.width = static_cast<int>(cinfo.image_width);
  facts.height = static_cast<int>(cinfo.image_height);
  facts.components = cinfo.num_components;
  facts.progressive = jpeg_has_multiple_scans(&cinfo);
  // Density is taken only from a JFIF header; otherwise the -1 and 0 defaults remain.
  if (cinfo.saw_JFIF_marker) {
    facts.densityUnit = cinfo.density_unit;
    facts.xDensity = cinfo.X_density;
    facts.yDensity = cinfo.Y_density;
  }
  // Every table slot is scanned. A value above 255 can only come from a 16-bit table.
  for (const JQUANT_TBL* table : cinfo.quant_tbl_ptrs) {
    if (table == nullptr) continue;
    for (const UINT16 value : table->quantval)
      facts.largestQuantValue = std::max<int>(facts.largestQuantValue, value);
  }
  facts.read = true;
  jpeg_destroy_decompress(&cinfo);
  return facts;
}

inline JpegFacts ReadJpegFacts(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return JpegFacts{};
  const JpegFacts facts = ReadJpegFactsFrom(file);
  std::fclose(file);
  return facts;
}

inline uint32_t LittleU32(const std::string& bytes, size_t at) {
  // Reading past the end gives 0 rather than touching memory outside the string.
  if (at + 4 > bytes.size()) return 0;
  return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
         (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8) |
         (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24);
}
inline uint16_t LittleU16(const std::string& bytes, size_t at) {
  if (at + 2 > bytes.size()) return 0;
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                               (static_cast<uint8_t>(bytes[at + 1]) << 8));
}

}  // namespace rastellotest

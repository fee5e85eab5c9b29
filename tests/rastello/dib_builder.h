// Builds small packed bitmaps (info header, palette, masks, data) for tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "rastello/image/raster_image.h"

namespace rastellotest {

struct DibLayout {
  int32_t width = 1;
  int32_t height = 1;
  uint16_t bitCount = 24;
  uint32_t compression = 0;
  int32_t xPels = 0;
  int32_t yPels = 0;
  uint32_t clrUsed = 0;
  uint32_t headerSize = 40;
};

inline void AppendU32(std::vector<uint8_t>* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Header, then `palette` entries (blue, green, red, reserved), then `tail`
// (masks and pixel or run-length data).
inline std::vector<uint8_t> MakeDib(const DibLayout& layout,
                                    const std::vector<rastello::RgbQuad>& palette,
                                    const std::vector<uint8_t>& tail) {
  rastello::BitmapInfoHeader header{};
  header.biSize = layout.headerSize;
  header.biWidth = layout.width;
  header.biHeight = layout.height;
  header.biPlanes = 1;
  header.biBitCount = layout.bitCount;
  header.biCompression = layout.compression;
  header.biXPelsPerMeter = layout.xPels;
  header.biYPelsPerMeter = layout.yPels;
  header.biClrUsed = layout.clrUsed;
  std::vector<uint8_t> dib(sizeof(header));
  std::memcpy(dib.data(), &header, sizeof(header));
  for (const rastello::RgbQuad& entry : palette) {
    dib.push_back(entry.rgbBlue);
    dib.push_back(entry.rgbGreen);
    dib.push_back(entry.rgbRed);
    dib.push_back(entry.rgbReserved);
  }
  dib.insert(dib.end(), tail.begin(), tail.end());
  return dib;
}

// A grey ramp of `count` entries: entry i has level i * 255 / (count - 1),
// or level i when `identity` is set.
inline std::vector<rastello::RgbQuad> GreyPalette(int count, bool identity = false) {
  std::vector<rastello::RgbQuad> palette;
  for (int i = 0; i < count; ++i) {
    const uint8_t level = static_cast<uint8_t>(identity ? i : i * 255 / (count - 1));
    palette.push_back({level, level, level, 0});
  }
  return palette;
}

// A 24-bit image of width x height filled by `color(x, y)` (y = 0 bottom).
template <typename ColorOf>
void Fill24(rastello::RasterImage* image, uint32_t width, uint32_t height, ColorOf color) {
  image->Create(width, height, 24);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x)
      image->SetPixelColor(static_cast<int>(x), static_cast<int>(y), color(x, y));
  }
}

inline bool SameColor(const rastello::RgbQuad& a, const rastello::RgbQuad& b) {
  return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
}

// A 24-bit BmpImage as the renderer hands pages over: the 14-byte file
// header, the 40-byte info header and the bottom-up rows padded to 4 bytes.
// `paint(x, yTop)` gives the colour of each pixel (anything with r, g and b),
// counted from the top row.
template <typename Paint>
std::vector<uint8_t> MakeBmpImage(int width, int height, Paint paint, int32_t pelsPerMeter = 0) {
  const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
  const size_t imageBytes = rowBytes * static_cast<size_t>(height);
  std::vector<uint8_t> bmp(54 + imageBytes, 0);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&bmp[at], &v, 4); };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, static_cast<uint32_t>(bmp.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));
  bmp[26] = 1;
  bmp[28] = 24;
  put32(34, static_cast<uint32_t>(imageBytes));
  put32(38, static_cast<uint32_t>(pelsPerMeter));
  put32(42, static_cast<uint32_t>(pelsPerMeter));
  for (int yTop = 0; yTop < height; ++yTop) {
    uint8_t* row = &bmp[54 + static_cast<size_t>(height - 1 - yTop) * rowBytes];
    for (int x = 0; x < width; ++x) {
      const auto c = paint(x, yTop);
      row[3 * x] = static_cast<uint8_t>(c.b);
      row[3 * x + 1] = static_cast<uint8_t>(c.g);
      row[3 * x + 2] = static_cast<uint8_t>(c.r);
    }
  }
  return bmp;
}

// The same picture as a packed bitmap: the BmpImage without its file header.
template <typename Paint>
std::vector<uint8_t> MakeDib24(int width, int height, Paint paint, int32_t pelsPerMeter = 0) {
  std::vector<uint8_t> dib = MakeBmpImage(width, height, paint, pelsPerMeter);
  dib.erase(dib.begin(), dib.begin() + 14);
  return dib;
}

}  // namespace rastellotest

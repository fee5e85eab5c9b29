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
inline std::vector<uint8_t> MakeDib(const DibLayout& layout, const std::vector<rastello::RgbQuad>& palette,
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
    for (uint32_t x = 0; x < width; ++x) image->SetPixelColor(static_cast<int>(x), static_cast<int>(y), color(x, y));
  }
}

inline bool SameColor(const rastello::RgbQuad& a, const rastello::RgbQuad& b) {
  return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
}

}  // namespace rastellotest

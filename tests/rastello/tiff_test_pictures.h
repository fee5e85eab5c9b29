// Small pictures in the image object's layout (rows bottom-up, padded to 4
// bytes, blue-green-red), made by the tests that use them.
#pragma once

#include <cstdint>
#include <vector>

#include "rastello/image/raster_image.h"
#include "rastello/image/tiff_encoder.h"

namespace tifftest {

// Defaulted equality lets tests compare colours read back with the ones painted.
struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

// Rows are stored bottom-up with a stride of rowBytes; the palette is held as RgbQuad in blue,
// green, red order.
struct Picture {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bits = 24;
  uint32_t rowBytes = 0;
  std::vector<uint8_t> pixels;
  std::vector<rastello::RgbQuad> palette;

  // Each row is its bit count rounded up to a multiple of 32 bits. For example, width 10 at 4 bits
  // is 40 bits, giving 8 bytes, and at 24 bits it is 240 bits, giving 32 bytes. All pixels start
  // at 0.
  Picture(uint32_t w, uint32_t h, uint32_t depth, const std::vector<Rgb>& colours = {})
      : width(w),
        height(h),
        bits(depth),
        rowBytes((depth * w + 31) / 32 * 4),
        pixels(rowBytes * h, 0) {
    for (const Rgb& c : colours) palette.push_back({c.b, c.g, c.r, 0});
    // Palette depths get exactly 2^depth entries, so extra colours are cut off and missing ones
    // are black. A 24-bit picture keeps whatever list it was given, possibly empty.
    if (depth != 24) palette.resize(1u << depth, rastello::RgbQuad{0, 0, 0, 0});
  }

  // Maps a row counted from the top onto bottom-up storage, so y 0 is at offset (height - 1) *
  // rowBytes. There is no bounds check, so y must be below height.
  uint8_t* Row(uint32_t yFromTop) {
    return pixels.data() + static_cast<size_t>(height - 1 - yFromTop) * rowBytes;
  }
  const uint8_t* Row(uint32_t yFromTop) const {
    return pixels.data() + static_cast<size_t>(height - 1 - yFromTop) * rowBytes;
  }

  // At 8 bits one byte is one pixel, and at 4 bits an even x takes the high nibble. Any other
  // depth is packed one bit per pixel, most significant bit first, keeping only the index's low
  // bit; for example, x 3 is bit 4 of byte 0.
  void SetIndex(uint32_t x, uint32_t y, uint8_t index) {
    uint8_t* row = Row(y);
    if (bits == 8) {
      row[x] = index;
    } else if (bits == 4) {
      const int shift = x % 2 == 0 ? 4 : 0;
      row[x / 2] = static_cast<uint8_t>((row[x / 2] & ~(0x0F << shift)) | (index << shift));
    } else {
      const int shift = 7 - static_cast<int>(x % 8);
      row[x / 8] = static_cast<uint8_t>((row[x / 8] & ~(1 << shift)) | ((index & 1) << shift));
    }
  }
  // Reads back exactly the layout SetIndex writes.
  uint8_t Index(uint32_t x, uint32_t y) const {
    const uint8_t* row = Row(y);
    if (bits == 8) return row[x];
    if (bits == 4) return x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
    return (row[x / 8] >> (7 - x % 8)) & 1;
  }
  // Stores the colour as blue, green, red at byte 3 * x of the row.
  void SetColour(uint32_t x, uint32_t y, Rgb c) {
    uint8_t* p = Row(y) + 3 * x;
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
  }
  // Palette pictures look the index up in the palette; 24-bit pictures reverse the stored byte
  // order.
  Rgb Colour(uint32_t x, uint32_t y) const {
    if (bits != 24) {
      const rastello::RgbQuad& q = palette[Index(x, y)];
      return {q.rgbRed, q.rgbGreen, q.rgbBlue};
    }
    const uint8_t* p = Row(y) + 3 * x;
    return {p[2], p[1], p[0]};
  }

  // The page points into this picture's pixel and palette buffers rather than copying them, so it
  // is usable only while the picture lives and those vectors are not resized. An empty palette
  // becomes nullptr, and the same dpi is used for both axes.
  rastello::TiffPage Page(uint32_t compression, int quality = 75, int dpi = 150) {
    rastello::TiffPage page;
    page.width = width;
    page.height = height;
    page.bitsPerPixel = bits;
    page.rowBytes = rowBytes;
    page.bits = pixels.data();
    page.bitsSize = pixels.size();
    page.palette = palette.empty() ? nullptr : palette.data();
    page.colors = static_cast<uint32_t>(palette.size());
    page.xdpi = dpi;
    page.ydpi = dpi;
    page.compression = compression;
    page.quality = quality;
    return page;
  }
};

// A palette of `count` distinct colours.
inline std::vector<Rgb> ColourfulPalette(int count) {
  // Red steps by 37, which is odd, so red alone differs for up to 256 colours. For example, i 1
  // gives (48, 232, 91), and larger values wrap in uint8_t.
  std::vector<Rgb> colours;
  for (int i = 0; i < count; ++i) {
    colours.push_back({static_cast<uint8_t>(37 * i + 11), static_cast<uint8_t>(255 - 23 * i),
                       static_cast<uint8_t>((91 * i) % 256)});
  }
  return colours;
}

// Entry i is grey level i on all three channels.
inline std::vector<Rgb> GreyRamp() {
  std::vector<Rgb> colours;
  for (int i = 0; i < 256; ++i)
    colours.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i)});
  return colours;
}

// Fills the picture with flat 8 x 8 blocks, each of its own index or colour.
inline void FillBlocks(Picture& picture) {
  // A count of 0 marks a 24-bit picture and selects the colour branch.
  const int colours = picture.bits == 24 ? 0 : 1 << picture.bits;
  for (uint32_t y = 0; y < picture.height; ++y) {
    for (uint32_t x = 0; x < picture.width; ++x) {
      // Neighbouring blocks differ by 7 across and 61 down, so their indices differ at 1 bit (both
      // odd), at 4 bits and at 8 bits. For example, pixel (17, 9) is block 75, which is index 11
      // at 4 bits.
      const uint32_t block = (y / 8) * 61 + (x / 8) * 7;
      if (colours != 0) {
        picture.SetIndex(x, y, static_cast<uint8_t>(block % colours));
      } else {
        // Each channel is a different multiple of the block number, wrapping in uint8_t.
        picture.SetColour(x, y,
                          {static_cast<uint8_t>(block * 53), static_cast<uint8_t>(block * 29 + 80),
                           static_cast<uint8_t>(255 - block * 17)});
      }
    }
  }
}

}  // namespace tifftest

// RasterImage: greyscale conversion, palette reduction and resampling.
#include <cstring>
#include <limits>
#include <vector>

#include "rastello/raster_image.h"
#include "rastello/raster_image_internal.h"

namespace rastello {

namespace {

// Nearest palette entry by the squared distance of red, green and blue; the
// first of equally near entries wins.
class NearestEntry {
 public:
  // The palette is only pointed to and must outlive the object; the cache starts all zero.
  NearestEntry(const RgbQuad* palette, uint32_t count) : palette_(palette), count_(count) {
    cache_.assign(kCacheSize, 0);
  }

  uint8_t Find(uint8_t red, uint8_t green, uint8_t blue) {
    // Pages hold few distinct colours: remember recent answers.
    const uint32_t key = 0x1000000u | (static_cast<uint32_t>(red) << 16) |
                         (static_cast<uint32_t>(green) << 8) | blue;
    // The top 14 bits of the product pick one of 16384 slots. A colour that hashes to a taken slot
    // replaces its entry.
    const uint32_t slot = (key * 2654435761u) >> (32 - kCacheBits);
    uint64_t& entry = cache_[slot];
    // A slot holds the key above bit 8 and the palette index in the low 8 bits. The key's bit 24
    // is always set, so a zeroed slot never matches.
    if (static_cast<uint32_t>(entry >> 8) == key) return static_cast<uint8_t>(entry);
    const uint8_t index = Search(red, green, blue);
    entry = (static_cast<uint64_t>(key) << 8) | index;
    return index;
  }

 private:
  static constexpr uint32_t kCacheBits = 14;
  static constexpr uint32_t kCacheSize = 1u << kCacheBits;

  // A linear scan that stops at an exact match; DecreaseBpp never passes an empty palette.
  uint8_t Search(int red, int green, int blue) const {
    uint32_t best = 0;
    uint32_t bestDistance = std::numeric_limits<uint32_t>::max();
    for (uint32_t i = 0; i < count_; ++i) {
      const int dr = palette_[i].rgbRed - red;
      const int dg = palette_[i].rgbGreen - green;
      const int db = palette_[i].rgbBlue - blue;
      // The largest distance, 3 * 255 * 255 = 195075, fits in 32 bits.
      const uint32_t distance = static_cast<uint32_t>(dr * dr + dg * dg + db * db);
      if (distance < bestDistance) {
        bestDistance = distance;
        best = i;
        if (distance == 0) break;
      }
    }
    return static_cast<uint8_t>(best);
  }

  const RgbQuad* palette_;
  uint32_t count_;
  std::vector<uint64_t> cache_;
};

}  // namespace

// Fills a separate 8-bit image with a linear grey ramp palette and swaps its storage in, so a
// failed Create leaves this image unchanged.
bool RasterImage::GrayScale() {
  if (!IsValid()) return false;
  const uint32_t bpp = GetBpp();
  // An 8-bit image that IsGrayScale accepts is kept as it is.
  if (bpp == 8 && IsGrayScale()) return true;
  RasterImage grey;
  if (!grey.Create(GetWidth(), GetHeight(), 8, type_)) {
    lastError_ = grey.GetLastError();
    return false;
  }
  RgbQuad* ramp = grey.GetPalette();
  for (uint32_t i = 0; i < 256; ++i) {
    ramp[i] = RgbQuad{static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
  }
  const uint32_t width = GetWidth();
  if (bpp == 24) {
    for (uint32_t y = 0; y < GetHeight(); ++y) {
      const uint8_t* in = GetBits(y);
      uint8_t* out = grey.GetBits(y);
      // Pixels are stored blue, green, red, so the bytes are passed to Luminance in reverse.
      for (uint32_t x = 0; x < width; ++x, in += 3) out[x] = detail::Luminance(in[2], in[1], in[0]);
    }
  } else {
    // Indexed depths go through the palette: each entry's grey level is worked out once and then
    // looked up per pixel.
    uint8_t levels[256];
    const RgbQuad* palette = GetPalette();
    for (uint32_t i = 0; i < GetNumColors(); ++i) {
      levels[i] = detail::Luminance(palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue);
    }
    for (uint32_t y = 0; y < GetHeight(); ++y) {
      const uint8_t* in = GetBits(y);
      uint8_t* out = grey.GetBits(y);
      for (uint32_t x = 0; x < width; ++x) out[x] = levels[detail::IndexInRow(in, x, bpp)];
    }
  }
  // After the swap, SetXDPI and SetYDPI put the stored resolution back onto the new storage.
  dib_.swap(grey.dib_);
  SetXDPI(xdpi_);
  SetYDPI(ydpi_);
  return true;
}

// Maps every pixel to its nearest entry of the given palette at 1, 4 or 8 bits. Error diffusion is
// refused. A null palette means black and white, and is allowed only for 1 bit.
bool RasterImage::DecreaseBpp(uint32_t bits, bool errorDiffusion, const RgbQuad* palette,
                              uint32_t colors) {
  if (!IsValid()) return false;
  if (bits != 1 && bits != 4 && bits != 8) {
    lastError_ = "DecreaseBpp: target depth must be 1, 4 or 8 bits";
    return false;
  }
  if (errorDiffusion) {
    lastError_ = "DecreaseBpp: error diffusion is not supported";
    return false;
  }
  static const RgbQuad kBlackWhite[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  if (palette == nullptr) {
    if (bits != 1) {
      lastError_ = "DecreaseBpp: a palette is needed";
      return false;
    }
    palette = kBlackWhite;
    colors = 2;
  }
  const uint32_t entries = detail::PaletteEntries(bits);
  // colors is capped at the entry count PaletteEntries gives for the depth; a count of zero fails.
  const uint32_t used = colors < entries ? colors : entries;
  if (used == 0) {
    lastError_ = "DecreaseBpp: empty palette";
    return false;
  }

  RasterImage reduced;
  if (!reduced.Create(GetWidth(), GetHeight(), bits, type_)) {
    lastError_ = reduced.GetLastError();
    return false;
  }
  std::memcpy(reduced.GetPalette(), palette, used * sizeof(RgbQuad));
  // The search reads the copy held by reduced, which outlives nearest.
  NearestEntry nearest(reduced.GetPalette(), used);

  const uint32_t width = GetWidth();
  const uint32_t sourceBpp = GetBpp();
  if (sourceBpp == 24) {
    for (uint32_t y = 0; y < GetHeight(); ++y) {
      const uint8_t* in = GetBits(y);
      uint8_t* out = reduced.GetBits(y);
      for (uint32_t x = 0; x < width; ++x, in += 3) {
        // Source bytes are blue, green, red; Find takes red first.
        detail::SetIndexInRow(out, x, bits, nearest.Find(in[2], in[1], in[0]));
      }
    }
  } else {
    // Each source entry maps to one new entry.
    uint8_t map[256];
    const RgbQuad* sourcePalette = GetPalette();
    for (uint32_t i = 0; i < GetNumColors(); ++i) {
      map[i] = nearest.Find(sourcePalette[i].rgbRed, sourcePalette[i].rgbGreen, sourcePalette[i].rgbBlue);
    }
    for (uint32_t y = 0; y < GetHeight(); ++y) {
      const uint8_t* in = GetBits(y);
      uint8_t* out = reduced.GetBits(y);
      for (uint32_t x = 0; x < width; ++x) {
        detail::SetIndexInRow(out, x, bits, map[detail::IndexInRow(in, x, sourceBpp)]);
      }
    }
  }
  dib_.swap(reduced.dib_);
  SetXDPI(xdpi_);
  SetYDPI(ydpi_);
  return true;
}

// Nearest-neighbour scaling that keeps the depth and palette. An unchanged size returns true at
// once; a non-positive size fails without setting lastError_.
bool RasterImage::Resample(int newWidth, int newHeight, int mode) {
  if (!IsValid() || newWidth <= 0 || newHeight <= 0) return false;
  const uint32_t width = GetWidth();
  const uint32_t height = GetHeight();
  if (static_cast<uint32_t>(newWidth) == width && static_cast<uint32_t>(newHeight) == height) return true;
  RasterImage scaled;
  if (!scaled.Create(static_cast<uint32_t>(newWidth), static_cast<uint32_t>(newHeight), GetBpp(), type_)) {
    lastError_ = scaled.GetLastError();
    return false;
  }
  if (GetNumColors() != 0) std::memcpy(scaled.GetPalette(), GetPalette(), GetNumColors() * sizeof(RgbQuad));
  // Each new pixel takes the source pixel its left/bottom edge falls in.
  std::vector<uint32_t> sourceX(static_cast<size_t>(newWidth));
  for (uint32_t x = 0; x < static_cast<uint32_t>(newWidth); ++x) {
    // For width 10 scaled to 4, x = 0..3 take source columns 0, 2, 5 and 7 (x * 10 / 4,
    // truncated); the 64-bit product cannot overflow.
    sourceX[x] = static_cast<uint32_t>(static_cast<uint64_t>(x) * width / static_cast<uint32_t>(newWidth));
  }
  const uint32_t bpp = GetBpp();
  for (uint32_t y = 0; y < static_cast<uint32_t>(newHeight); ++y) {
    // Rows map the same way, as rows of GetBits.
    const uint32_t sourceY = static_cast<uint32_t>(static_cast<uint64_t>(y) * height / static_cast<uint32_t>(newHeight));
    const uint8_t* in = GetBits(sourceY);
    uint8_t* out = scaled.GetBits(y);
    if (bpp == 24) {
      // 24-bit pixels are copied as whole 3-byte groups; other depths move one index at a time.
      for (uint32_t x = 0; x < static_cast<uint32_t>(newWidth); ++x) std::memcpy(out + 3 * x, in + 3 * sourceX[x], 3);
    } else {
      for (uint32_t x = 0; x < static_cast<uint32_t>(newWidth); ++x) {
        detail::SetIndexInRow(out, x, bpp, detail::IndexInRow(in, sourceX[x], bpp));
      }
    }
  }
  // The resolution is applied again to the swapped-in storage, as in GrayScale.
  dib_.swap(scaled.dib_);
  SetXDPI(xdpi_);
  SetYDPI(ydpi_);
  return true;
}

}  // namespace rastello

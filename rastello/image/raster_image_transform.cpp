// RasterImage: greyscale conversion, palette reduction and resampling.
#include <cstring>
#include <utility>
#include <limits>
#include <vector>

#include "rastello/image/raster_image.h"
#include "rastello/image/raster_image_internal.h"

namespace rastello {

namespace {

// Nearest palette entry by the squared distance of red, green and blue; the
// first of equally near entries wins.
class NearestEntry {
 public:
  NearestEntry(const RgbQuad* palette, uint32_t count) : palette_(palette), count_(count) {
    cache_.assign(kCacheSize, 0);
  }

  uint8_t Find(uint8_t red, uint8_t green, uint8_t blue) {
    // Rendered pages run long stretches of one colour: the answer for the
    // previous colour is checked before the cache.
    const uint32_t colour =
        (static_cast<uint32_t>(red) << 16) | (static_cast<uint32_t>(green) << 8) | blue;
    if (colour == lastColour_) return lastIndex_;
    lastColour_ = colour;
    lastIndex_ = Cached(red, green, blue);
    return lastIndex_;
  }

 private:
  static constexpr uint32_t kCacheBits = 14;
  static constexpr uint32_t kCacheSize = 1u << kCacheBits;

  uint8_t Cached(uint8_t red, uint8_t green, uint8_t blue) {
    // Pages hold few distinct colours: remember recent answers.
    const uint32_t key = 0x1000000u | (static_cast<uint32_t>(red) << 16) |
                         (static_cast<uint32_t>(green) << 8) | blue;
    const uint32_t slot = (key * 2654435761u) >> (32 - kCacheBits);
    uint64_t& entry = cache_[slot];
    if (static_cast<uint32_t>(entry >> 8) == key) return static_cast<uint8_t>(entry);
    const uint8_t index = Search(red, green, blue);
    entry = (static_cast<uint64_t>(key) << 8) | index;
    return index;
  }

  uint8_t Search(int red, int green, int blue) const {
    uint32_t best = 0;
    uint32_t bestDistance = std::numeric_limits<uint32_t>::max();
    for (uint32_t i = 0; i < count_; ++i) {
      const int dr = palette_[i].rgbRed - red;
      const int dg = palette_[i].rgbGreen - green;
      const int db = palette_[i].rgbBlue - blue;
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
  uint32_t lastColour_ = 0xFFFFFFFFu;  // no colour yet: above every 24-bit value
  uint8_t lastIndex_ = 0;
};

// One 24-bit row into a row of `Bits`-bit indices (a constant, so that the
// per-pixel store needs no switch).
template <uint32_t Bits>
void ReduceRow24(const uint8_t* in, uint8_t* out, uint32_t width, NearestEntry& nearest) {
  for (uint32_t x = 0; x < width; ++x, in += 3)
    detail::SetIndexInRow(out, x, Bits, nearest.Find(in[2], in[1], in[0]));
}

// The nearer of two palette entries decided without a search. With p the
// pixel and c0, c1 the entries, |p-c1|^2 < |p-c0|^2 expands to
// 2 p.(c1-c0) > |c1|^2 - |c0|^2, a linear test in integers; equality keeps
// entry 0, as the search does.
class NearerOfTwo {
 public:
  explicit NearerOfTwo(const RgbQuad* palette)
      : red_(2 * (palette[1].rgbRed - palette[0].rgbRed)),
        green_(2 * (palette[1].rgbGreen - palette[0].rgbGreen)),
        blue_(2 * (palette[1].rgbBlue - palette[0].rgbBlue)),
        limit_(SquaredLength(palette[1]) - SquaredLength(palette[0])) {}

  // 1 when entry 1 is strictly nearer to the pixel at `bgr` (blue, green, red).
  uint32_t Index(const uint8_t* bgr) const {
    return red_ * bgr[2] + green_ * bgr[1] + blue_ * bgr[0] > limit_ ? 1u : 0u;
  }

 private:
  static int32_t SquaredLength(const RgbQuad& c) {
    return c.rgbRed * c.rgbRed + c.rgbGreen * c.rgbGreen + c.rgbBlue * c.rgbBlue;
  }

  int32_t red_;
  int32_t green_;
  int32_t blue_;
  int32_t limit_;
};

// Packs a 24-bit row into a 1-bit row, eight pixels a byte, leftmost pixel
// in the high bit; bits past the width stay 0.
void PackRowToTwoEntries(const uint8_t* in, uint8_t* out, uint32_t width,
                         const NearerOfTwo& nearer) {
  const uint32_t whole = width / 8;
  // A byte depends only on its 24 source bytes, and pages repeat the same
  // eight pixels (blank paper) far more often than not.
  uint64_t previous[3] = {0, 0, 0};
  uint8_t previousByte = 0;
  bool havePrevious = false;
  for (uint32_t i = 0; i < whole; ++i, in += 24) {
    uint64_t group[3];
    std::memcpy(group, in, sizeof(group));
    if (havePrevious && group[0] == previous[0] && group[1] == previous[1] &&
        group[2] == previous[2]) {
      out[i] = previousByte;
      continue;
    }
    const uint32_t byte = (nearer.Index(in) << 7) | (nearer.Index(in + 3) << 6) |
                          (nearer.Index(in + 6) << 5) | (nearer.Index(in + 9) << 4) |
                          (nearer.Index(in + 12) << 3) | (nearer.Index(in + 15) << 2) |
                          (nearer.Index(in + 18) << 1) | nearer.Index(in + 21);
    out[i] = previousByte = static_cast<uint8_t>(byte);
    std::memcpy(previous, group, sizeof(group));
    havePrevious = true;
  }
  const uint32_t rest = width % 8;
  if (rest == 0) return;
  uint32_t byte = 0;
  for (uint32_t bit = 0; bit < rest; ++bit) byte = (byte << 1) | nearer.Index(in + 3 * bit);
  out[whole] = static_cast<uint8_t>(byte << (8 - rest));
}

}  // namespace

bool RasterImage::GrayScale() {
  if (!IsValid()) return false;
  const uint32_t bpp = GetBpp();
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
      const uint8_t* in = std::as_const(*this).GetBits(y);
      uint8_t* out = grey.GetBits(y);
      for (uint32_t x = 0; x < width; ++x, in += 3) out[x] = detail::Luminance(in[2], in[1], in[0]);
    }
  } else {
    uint8_t levels[256];
    const RgbQuad* palette = std::as_const(*this).GetPalette();
    for (uint32_t i = 0; i < GetNumColors(); ++i) {
      levels[i] = detail::Luminance(palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue);
    }
    for (uint32_t y = 0; y < GetHeight(); ++y) {
      const uint8_t* in = std::as_const(*this).GetBits(y);
      uint8_t* out = grey.GetBits(y);
      for (uint32_t x = 0; x < width; ++x) out[x] = levels[detail::IndexInRow(in, x, bpp)];
    }
  }
  TakeDibOf(grey);
  SetXDPI(xdpi_);
  SetYDPI(ydpi_);
  return true;
}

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
  NearestEntry nearest(reduced.GetPalette(), used);

  const uint32_t width = GetWidth();
  const uint32_t sourceBpp = GetBpp();
  if (sourceBpp == 24 && bits == 1 && used == 2) {
    const NearerOfTwo nearer(reduced.GetPalette());
    for (uint32_t y = 0; y < GetHeight(); ++y)
      PackRowToTwoEntries(std::as_const(*this).GetBits(y), reduced.GetBits(y), width, nearer);
  } else if (sourceBpp == 24) {
    for (uint32_t y = 0; y < GetHeight(); ++y) {
      const uint8_t* in = std::as_const(*this).GetBits(y);
      uint8_t* out = reduced.GetBits(y);
      switch (bits) {
        case 8:
          ReduceRow24<8>(in, out, width, nearest);
          break;
        case 4:
          ReduceRow24<4>(in, out, width, nearest);
          break;
        default:
          ReduceRow24<1>(in, out, width, nearest);
          break;
      }
    }
  } else {
    // Each source entry maps to one new entry.
    uint8_t map[256];
    const RgbQuad* sourcePalette = std::as_const(*this).GetPalette();
    for (uint32_t i = 0; i < GetNumColors(); ++i) {
      map[i] = nearest.Find(sourcePalette[i].rgbRed, sourcePalette[i].rgbGreen,
                            sourcePalette[i].rgbBlue);
    }
    for (uint32_t y = 0; y < GetHeight(); ++y) {
      const uint8_t* in = std::as_const(*this).GetBits(y);
      uint8_t* out = reduced.GetBits(y);
      for (uint32_t x = 0; x < width; ++x) {
        detail::SetIndexInRow(out, x, bits, map[detail::IndexInRow(in, x, sourceBpp)]);
      }
    }
  }
  TakeDibOf(reduced);
  SetXDPI(xdpi_);
  SetYDPI(ydpi_);
  return true;
}

bool RasterImage::Resample(int newWidth, int newHeight, int mode) {
  if (!IsValid() || newWidth <= 0 || newHeight <= 0) return false;
  const uint32_t width = GetWidth();
  const uint32_t height = GetHeight();
  if (static_cast<uint32_t>(newWidth) == width && static_cast<uint32_t>(newHeight) == height)
    return true;
  RasterImage scaled;
  if (!scaled.Create(static_cast<uint32_t>(newWidth), static_cast<uint32_t>(newHeight), GetBpp(),
                     type_)) {
    lastError_ = scaled.GetLastError();
    return false;
  }
  if (GetNumColors() != 0)
    std::memcpy(scaled.GetPalette(), std::as_const(*this).GetPalette(),
                GetNumColors() * sizeof(RgbQuad));
  // Each new pixel takes the source pixel its left/bottom edge falls in.
  std::vector<uint32_t> sourceX(static_cast<size_t>(newWidth));
  for (uint32_t x = 0; x < static_cast<uint32_t>(newWidth); ++x) {
    sourceX[x] =
        static_cast<uint32_t>(static_cast<uint64_t>(x) * width / static_cast<uint32_t>(newWidth));
  }
  const uint32_t bpp = GetBpp();
  for (uint32_t y = 0; y < static_cast<uint32_t>(newHeight); ++y) {
    const uint32_t sourceY =
        static_cast<uint32_t>(static_cast<uint64_t>(y) * height / static_cast<uint32_t>(newHeight));
    const uint8_t* in = std::as_const(*this).GetBits(sourceY);
    uint8_t* out = scaled.GetBits(y);
    if (bpp == 24) {
      for (uint32_t x = 0; x < static_cast<uint32_t>(newWidth); ++x)
        std::memcpy(out + 3 * x, in + 3 * sourceX[x], 3);
    } else {
      for (uint32_t x = 0; x < static_cast<uint32_t>(newWidth); ++x) {
        detail::SetIndexInRow(out, x, bpp, detail::IndexInRow(in, sourceX[x], bpp));
      }
    }
  }
  TakeDibOf(scaled);
  SetXDPI(xdpi_);
  SetYDPI(ydpi_);
  return true;
}

}  // namespace rastello

// RasterImage: creation, geometry, palette and pixel access, resolution and
// the encoder front door.
#include "rastello/image/raster_image.h"

#include <cstring>
#include <limits>
#include <new>

#include "rastello/image/raster_image_internal.h"
#include "rastello/image/output_file_guard.h"
#include "rastello/image/tiff_pages.h"

namespace rastello {

namespace detail {

uint32_t RoundedBpp(uint32_t bpp) {
  if (bpp <= 1) return 1;
  if (bpp <= 4) return 4;
  if (bpp <= 8) return 8;
  return 24;
}

uint32_t PaletteEntries(uint32_t bpp) { return bpp <= 8 ? (1u << bpp) : 0; }

uint64_t RowBytes(uint64_t width, uint32_t bpp) { return (width * bpp + 31) / 32 * 4; }

bool CreationAllowed(uint32_t width, uint32_t height, uint32_t bpp, std::string* error) {
  if (width == 0 || height == 0) {
    *error = kErrorZeroSize;
    return false;
  }
  const uint64_t pixelBytes = static_cast<uint64_t>(width) * height * bpp / 8;
  // A width or height taken from a negative 32-bit value is refused as too
  // large. The padded buffer of a very narrow, very tall image can be many
  // times its pixel bytes: that is refused the same way before allocating.
  const uint64_t bufferBytes = RowBytes(width, bpp) * height;
  constexpr uint32_t kLargest = std::numeric_limits<int32_t>::max();
  if (pixelBytes > kMaxImageBytes || width > kLargest || height > kLargest ||
      bufferBytes > 2 * kMaxImageBytes) {
    *error = kErrorTooLarge;
    return false;
  }
  return true;
}

}  // namespace detail

using detail::PaletteEntries;
using detail::RowBytes;

RasterImage::RasterImage() = default;
RasterImage::~RasterImage() = default;

bool RasterImage::Create(uint32_t width, uint32_t height, uint32_t bpp, ImageFormat type) {
  return CreateWithPixels(width, height, bpp, type, nullptr);
}

bool RasterImage::CreateWithPixels(uint32_t width, uint32_t height, uint32_t bpp, ImageFormat type,
                                   const uint8_t* pixels) {
  Destroy();
  bpp = detail::RoundedBpp(bpp);
  std::string error;
  if (!detail::CreationAllowed(width, height, bpp, &error)) {
    lastError_ = error;
    return false;
  }
  const uint32_t colors = PaletteEntries(bpp);
  const uint64_t imageBytes = RowBytes(width, bpp) * height;
  const size_t headBytes = sizeof(BitmapInfoHeader) + 4 * colors;
  try {
    if (pixels == nullptr) {
      dib_.assign(headBytes + imageBytes, 0);
    } else {
      // Rows that are copied in whole need no zeroing first.
      dib_.reserve(headBytes + imageBytes);
      dib_.assign(headBytes, 0);
      dib_.insert(dib_.end(), pixels, pixels + imageBytes);
    }
  } catch (const std::bad_alloc&) {
    dib_.clear();
    lastError_ = detail::kErrorNoMemory;
    return false;
  }
  BitmapInfoHeader* header = GetInfoHeader();
  header->biSize = sizeof(BitmapInfoHeader);
  header->biWidth = static_cast<int32_t>(width);
  header->biHeight = static_cast<int32_t>(height);
  header->biPlanes = 1;
  header->biBitCount = static_cast<uint16_t>(bpp);
  header->biCompression = 0;
  header->biSizeImage = static_cast<uint32_t>(imageBytes);
  // A new bitmap states the default resolution until the setters change it.
  header->biXPelsPerMeter = DpiToPelsPerMeter(96);
  header->biYPelsPerMeter = DpiToPelsPerMeter(96);
  // The palette entries are all stored, and the count says so: readers of
  // the packed bitmap find the rows after biClrUsed entries.
  header->biClrUsed = colors;
  header->biClrImportant = 0;
  type_ = type;
  return true;
}

void RasterImage::Destroy() {
  dib_.clear();
  dib_.shrink_to_fit();
  borrowed_ = nullptr;
  borrowedRows_ = nullptr;
  borrowedSize_ = 0;
}

void RasterImage::TakeDibOf(RasterImage& other) {
  dib_.swap(other.dib_);
  borrowed_ = nullptr;
  borrowedRows_ = nullptr;
  borrowedSize_ = 0;
}

void RasterImage::OwnPixels() {
  if (borrowed_ == nullptr) return;
  // Reserved first: should memory run out, the image still reads in place.
  // A bitmap read in place has no palette: its rows follow the info header.
  std::vector<uint8_t> own;
  own.reserve(borrowedSize_);
  own.assign(borrowed_, borrowed_ + sizeof(BitmapInfoHeader));
  own.insert(own.end(), borrowedRows_, borrowedRows_ + (borrowedSize_ - sizeof(BitmapInfoHeader)));
  dib_.swap(own);
  borrowed_ = nullptr;
  borrowedRows_ = nullptr;
  borrowedSize_ = 0;
}

uint32_t RasterImage::GetWidth() const {
  return IsValid() ? static_cast<uint32_t>(GetInfoHeader()->biWidth) : 0;
}
uint32_t RasterImage::GetHeight() const {
  return IsValid() ? static_cast<uint32_t>(GetInfoHeader()->biHeight) : 0;
}
uint32_t RasterImage::GetBpp() const { return IsValid() ? GetInfoHeader()->biBitCount : 0; }
uint32_t RasterImage::GetEffWidth() const {
  return IsValid() ? static_cast<uint32_t>(RowBytes(GetWidth(), GetBpp())) : 0;
}
uint32_t RasterImage::GetNumColors() const { return IsValid() ? PaletteEntries(GetBpp()) : 0; }

bool RasterImage::IsGrayScale() const {
  const uint32_t colors = GetNumColors();
  if (colors == 0) return false;
  const RgbQuad* palette = GetPalette();
  for (uint32_t i = 0; i < colors; ++i) {
    const uint32_t level = i * 255 / (colors - 1);
    if (palette[i].rgbRed != level || palette[i].rgbGreen != level || palette[i].rgbBlue != level) {
      return false;
    }
  }
  return true;
}

// The header of a bitmap read in place is written only by the resolution
// setters (see CreateFromDibInPlace).
BitmapInfoHeader* RasterImage::GetInfoHeader() {
  // A caller may change any field: a page read in place is copied first.
  OwnPixels();
  return IsValid() ? reinterpret_cast<BitmapInfoHeader*>(Dib()) : nullptr;
}
const BitmapInfoHeader* RasterImage::GetInfoHeader() const {
  return IsValid() ? reinterpret_cast<const BitmapInfoHeader*>(Dib()) : nullptr;
}

RgbQuad* RasterImage::GetPalette() {
  if (GetNumColors() == 0) return nullptr;
  OwnPixels();
  return reinterpret_cast<RgbQuad*>(dib_.data() + sizeof(BitmapInfoHeader));
}
const RgbQuad* RasterImage::GetPalette() const {
  return GetNumColors() ? reinterpret_cast<const RgbQuad*>(Dib() + sizeof(BitmapInfoHeader))
                        : nullptr;
}

uint8_t* RasterImage::GetBits(uint32_t row) {
  if (!IsValid() || row >= GetHeight()) return nullptr;
  OwnPixels();
  return const_cast<uint8_t*>(static_cast<const RasterImage*>(this)->GetBits(row));
}
const uint8_t* RasterImage::GetBits(uint32_t row) const {
  if (!IsValid() || row >= GetHeight()) return nullptr;
  const uint8_t* rows =
      borrowed_ != nullptr ? borrowedRows_ : Dib() + sizeof(BitmapInfoHeader) + 4 * GetNumColors();
  return rows + static_cast<size_t>(row) * GetEffWidth();
}

uint8_t RasterImage::GetPixelIndex(int x, int y) const {
  if (GetNumColors() == 0 || x < 0 || y < 0 || static_cast<uint32_t>(x) >= GetWidth() ||
      static_cast<uint32_t>(y) >= GetHeight()) {
    return 0;
  }
  return detail::IndexInRow(GetBits(static_cast<uint32_t>(y)), static_cast<uint32_t>(x), GetBpp());
}

RgbQuad RasterImage::GetPixelColor(int x, int y) const {
  RgbQuad color{0, 0, 0, 0};
  if (!IsValid() || x < 0 || y < 0 || static_cast<uint32_t>(x) >= GetWidth() ||
      static_cast<uint32_t>(y) >= GetHeight()) {
    return color;
  }
  if (GetNumColors() != 0) {
    color = GetPalette()[GetPixelIndex(x, y)];
  } else {
    const uint8_t* pixel = GetBits(static_cast<uint32_t>(y)) + 3 * static_cast<size_t>(x);
    color.rgbBlue = pixel[0];
    color.rgbGreen = pixel[1];
    color.rgbRed = pixel[2];
  }
  return color;
}

void RasterImage::SetPixelIndex(int x, int y, uint8_t index) {
  if (GetNumColors() == 0 || x < 0 || y < 0 || static_cast<uint32_t>(x) >= GetWidth() ||
      static_cast<uint32_t>(y) >= GetHeight()) {
    return;
  }
  detail::SetIndexInRow(GetBits(static_cast<uint32_t>(y)), static_cast<uint32_t>(x), GetBpp(),
                        index);
}

void RasterImage::SetPixelColor(int x, int y, RgbQuad color) {
  if (!IsValid() || x < 0 || y < 0 || static_cast<uint32_t>(x) >= GetWidth() ||
      static_cast<uint32_t>(y) >= GetHeight()) {
    return;
  }
  if (GetNumColors() != 0) {
    // A palette image takes the nearest entry, the first of equals.
    const RgbQuad* palette = GetPalette();
    uint32_t best = 0;
    uint32_t bestDistance = std::numeric_limits<uint32_t>::max();
    for (uint32_t i = 0; i < GetNumColors(); ++i) {
      const int dr = palette[i].rgbRed - color.rgbRed;
      const int dg = palette[i].rgbGreen - color.rgbGreen;
      const int db = palette[i].rgbBlue - color.rgbBlue;
      const uint32_t distance = static_cast<uint32_t>(dr * dr + dg * dg + db * db);
      if (distance < bestDistance) {
        bestDistance = distance;
        best = i;
      }
    }
    SetPixelIndex(x, y, static_cast<uint8_t>(best));
    return;
  }
  uint8_t* pixel = GetBits(static_cast<uint32_t>(y)) + 3 * static_cast<size_t>(x);
  pixel[0] = color.rgbBlue;
  pixel[1] = color.rgbGreen;
  pixel[2] = color.rgbRed;
}

void RasterImage::SetXDPI(int dpi) {
  if (dpi <= 0) dpi = 96;
  xdpi_ = dpi;
  // Written in place also on a page read in place: its writer stores the
  // same value there.
  if (IsValid())
    reinterpret_cast<BitmapInfoHeader*>(Dib())->biXPelsPerMeter = DpiToPelsPerMeter(dpi);
}

void RasterImage::SetYDPI(int dpi) {
  if (dpi <= 0) dpi = 96;
  ydpi_ = dpi;
  if (IsValid())
    reinterpret_cast<BitmapInfoHeader*>(Dib())->biYPelsPerMeter = DpiToPelsPerMeter(dpi);
}

void RasterImage::SetCodecOption(uint32_t option, ImageFormat format) {
  if (format == ImageFormat::Jpeg) jpegOptions_ = option;
  if (format == ImageFormat::Tiff) tiffCompression_ = option;
}

uint32_t RasterImage::GetCodecOption(ImageFormat format) const {
  if (format == ImageFormat::Jpeg) return jpegOptions_;
  if (format == ImageFormat::Tiff) return tiffCompression_;
  return 0;
}

namespace detail {

namespace {
struct FormatEncoder {
  ImageFormat format;
  EncodeFunction encode;
};
// The encoder of each single-file format.
constexpr FormatEncoder kEncoders[] = {
    {ImageFormat::Bmp, &EncodeBmp},   {ImageFormat::Png, &EncodePng},
    {ImageFormat::Gif, &EncodeGif},   {ImageFormat::Pcx, &EncodePcx},
    {ImageFormat::Jpeg, &EncodeJpeg}, {ImageFormat::Tiff, &EncodeTiff},
};
}  // namespace

EncodeFunction EncoderFor(ImageFormat format) {
  for (const FormatEncoder& entry : kEncoders) {
    if (entry.format == format) return entry.encode;
  }
  return nullptr;
}

}  // namespace detail

bool RasterImage::Encode(FILE* stream, ImageFormat format) {
  if (stream == nullptr) return false;
  if (!IsValid()) {
    lastError_ = "invalid image";
    return false;
  }
  const detail::EncodeFunction encode = detail::EncoderFor(format);
  if (encode == nullptr) {
    lastError_ = "format not supported";
    return false;
  }
  detail::EncodeOptions options;
  options.jpegQuality = jpegQuality_;
  options.jpegOptions = jpegOptions_;
  options.tiffCompression = tiffCompression_;
  return encode(*this, stream, options, &lastError_);
}

bool RasterImage::Save(const std::string& path, ImageFormat format) {
  lastSystemError_ = 0;
  // The file takes its name only once it is written in full.
  OutputFileGuard output(path);
  FILE* stream = output.Open();
  if (stream == nullptr) {
    lastError_ = "can't open the file for writing";
    lastSystemError_ = output.SystemError();
    return false;
  }
  const bool saved = output.Commit(Encode(stream, format));
  if (!saved) lastSystemError_ = output.SystemError();
  return saved;
}

}  // namespace rastello

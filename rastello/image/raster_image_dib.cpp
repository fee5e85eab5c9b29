// RasterImage: import of packed device-independent bitmaps (uncompressed,
// run-length and bit-field encodings) and of BMP files.
//
// Every read is checked against the byte size the caller gives, and every
// write against the image's own buffer: a bitmap whose header, palette, masks
// or rows do not fit in that size is refused, and run-length data ends where
// the given bytes end.
#include <cstring>
#include <vector>

#include "rastello/image/raster_image.h"
#include "rastello/image/raster_image_internal.h"

namespace rastello {

namespace {

constexpr uint32_t kHeaderBytes = sizeof(BitmapInfoHeader);
constexpr const char* kErrorIncomplete = "bitmap data incomplete";

uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Cursor over the run-length data; reading past the end ends the data.
struct RleReader {
  const uint8_t* data;
  uint64_t size;
  uint64_t pos = 0;
  bool Next(uint8_t* value) {
    if (pos >= size) return false;
    *value = data[pos++];
    return true;
  }
  bool Skip(uint64_t count) {
    if (count > size - pos) {
      pos = size;
      return false;
    }
    pos += count;
    return true;
  }
};

// The destination of a run-length decoder: pixel rows of `rowBytes` bytes in
// a buffer of `bufferBytes`; anything outside it is skipped.
struct RleTarget {
  uint8_t* bits;
  uint64_t rowBytes;
  uint64_t height;
  uint64_t bufferBytes;

  uint8_t* ByteAt(uint64_t y, uint64_t byteX) const {
    if (y >= height) return nullptr;
    const uint64_t offset = y * rowBytes + byteX;
    return offset < bufferBytes ? bits + offset : nullptr;
  }
  void PutByte(uint64_t y, uint64_t x, uint8_t value) const {
    if (uint8_t* p = ByteAt(y, x)) *p = value;
  }
  void PutNibble(uint64_t y, uint64_t x, uint8_t value) const {
    if (uint8_t* p = ByteAt(y, x / 2)) {
      *p = (x & 1) ? static_cast<uint8_t>((*p & 0xF0) | (value & 0x0F))
                   : static_cast<uint8_t>((*p & 0x0F) | (value << 4));
    }
  }
};

// Decodes run-length data with one byte (`nibbles` false) or one nibble a
// pixel. Pixels that the data does not reach keep their value (0).
void DecodeRle(RleReader in, const RleTarget& out, bool nibbles) {
  const uint64_t rowLength = nibbles ? out.rowBytes * 2 : out.rowBytes;
  uint64_t x = 0;
  uint64_t y = 0;
  auto put = [&](uint64_t column, uint8_t value) {
    if (nibbles) {
      out.PutNibble(y, column, value);
    } else {
      out.PutByte(y, column, value);
    }
  };
  uint8_t count = 0;
  while (in.Next(&count)) {
    if (count > 0) {
      uint8_t color = 0;
      if (!in.Next(&color)) return;
      for (uint32_t i = 0; i < count; ++i) {
        // A run that passes the end of its row ends the bitmap.
        if (x >= rowLength) return;
        const uint8_t value = nibbles ? ((i & 1) ? (color & 0x0F) : (color >> 4)) : color;
        put(x, value);
        ++x;
      }
      continue;
    }
    uint8_t escape = 0;
    if (!in.Next(&escape)) return;
    if (escape == 0) {
      ++y;
      x = 0;
    } else if (escape == 1) {
      return;
    } else if (escape == 2) {
      uint8_t dx = 0;
      uint8_t dy = 0;
      if (!in.Next(&dx) || !in.Next(&dy)) return;
      x += dx;
      y += dy;
    } else {
      const uint32_t stored = nibbles ? (escape + 1u) / 2 : escape;
      uint8_t value = 0;
      for (uint32_t i = 0; i < escape; ++i) {
        if (nibbles) {
          // Two pixels a byte, the high nibble first.
          if (i % 2 == 0 && !in.Next(&value)) return;
          put(x, (i % 2 == 0) ? (value >> 4) : (value & 0x0F));
        } else {
          if (!in.Next(&value)) return;
          put(x, value);
        }
        ++x;
      }
      // Absolute data is padded to a whole number of 16-bit words.
      if (stored % 2 == 1) in.Skip(1);
    }
  }
}

// One bit-field channel: where it sits and how wide it is.
struct Channel {
  uint32_t mask = 0;
  uint32_t shift = 0;
  uint32_t maximum = 0;  // the largest value of the field
};

Channel MakeChannel(uint32_t mask) {
  Channel channel;
  channel.mask = mask;
  if (mask == 0) return channel;
  while (((mask >> channel.shift) & 1) == 0) ++channel.shift;
  channel.maximum = mask >> channel.shift;
  return channel;
}

// Scales a field value to 0..255 (a full field gives 255).
uint8_t ChannelValue(const Channel& channel, uint32_t pixel) {
  if (channel.maximum == 0) return 0;
  const uint64_t value = (pixel & channel.mask) >> channel.shift;
  return static_cast<uint8_t>((value * 255 + channel.maximum / 2) / channel.maximum);
}

// Converts rows of 16- or 32-bit pixels into the image's 24-bit rows.
void ConvertBitFields(const uint8_t* source, uint64_t sourceRowBytes, uint32_t bytesPerPixel,
                      const uint32_t masks[3], RasterImage* image) {
  const Channel red = MakeChannel(masks[0]);
  const Channel green = MakeChannel(masks[1]);
  const Channel blue = MakeChannel(masks[2]);
  const uint32_t width = image->GetWidth();
  for (uint32_t y = 0; y < image->GetHeight(); ++y) {
    const uint8_t* in = source + y * sourceRowBytes;
    uint8_t* out = image->GetBits(y);
    for (uint32_t x = 0; x < width; ++x, in += bytesPerPixel, out += 3) {
      const uint32_t pixel =
          bytesPerPixel == 2 ? static_cast<uint32_t>(in[0] | (in[1] << 8)) : ReadU32(in);
      out[0] = ChannelValue(blue, pixel);
      out[1] = ChannelValue(green, pixel);
      out[2] = ChannelValue(red, pixel);
    }
  }
}

}  // namespace

bool RasterImage::CreateFromDib(const uint8_t* dib, uint32_t size, const uint8_t* rows) {
  Destroy();
  if (dib == nullptr) return false;
  if (size < kHeaderBytes) {
    lastError_ = kErrorIncomplete;
    return false;
  }
  BitmapInfoHeader source;
  std::memcpy(&source, dib, kHeaderBytes);
  if (source.biSize != kHeaderBytes) {
    lastError_ = "unsupported bitmap header";
    return false;
  }
  const uint32_t bits = source.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    lastError_ = "unsupported bit count";
    return false;
  }
  // The image is created before its pixels are looked at: a size that
  // creation refuses is reported as such, whatever the compression.
  const uint32_t width = static_cast<uint32_t>(source.biWidth);
  const uint32_t height = static_cast<uint32_t>(source.biHeight);
  std::string error;
  if (!detail::CreationAllowed(width, height, detail::RoundedBpp(bits), &error)) {
    lastError_ = error;
    return false;
  }
  const uint32_t compression = source.biCompression;
  if (bits <= 8 && compression > 2) {
    lastError_ = "compression type not supported";
    return false;
  }
  if (bits == 24 && compression != 0) {
    lastError_ = "compression type not supported";
    return false;
  }
  if (bits == 32 && compression != 0 && compression != 3) {
    lastError_ = "unknown compression";
    return false;
  }
  const uint32_t depthEntries = detail::PaletteEntries(bits);
  if (depthEntries != 0 && source.biClrUsed > depthEntries) {
    lastError_ = "too many palette entries";
    return false;
  }
  // Where the pixel data starts and how many bytes it needs (run-length data
  // has no fixed length); checked before anything is allocated.
  const uint32_t storedEntries =
      depthEntries == 0 ? 0 : (source.biClrUsed != 0 ? source.biClrUsed : depthEntries);
  uint64_t dataStart = kHeaderBytes + 4ull * storedEntries;
  uint64_t dataBytes = 0;
  if (bits <= 8) {
    dataBytes = compression == 0 ? detail::RowBytes(width, bits) * height : 0;
  } else if (bits == 24) {
    dataBytes = detail::RowBytes(width, 24) * height;
  } else {
    if (compression == 3) dataStart += 12;
    dataBytes = (bits == 16 ? (static_cast<uint64_t>(width) + 1) / 2 * 4
                            : static_cast<uint64_t>(width) * 4) *
                height;
  }
  if (dataStart > size || dataBytes > size - dataStart) {
    lastError_ = kErrorIncomplete;
    return false;
  }
  const uint8_t* data = rows != nullptr ? rows : dib + dataStart;
  // Uncompressed palette and 24-bit rows are taken in whole, with their padding
  // as stored; other encodings fill a zeroed image, where pixels that
  // run-length data does not reach keep index 0.
  const bool rowsAsStored = (bits <= 8 && compression == 0) || bits == 24;
  if (!CreateWithPixels(width, height, bits, ImageFormat::Unknown, rowsAsStored ? data : nullptr)) {
    return false;
  }
  SetXDPI(PelsPerMeterToDpi(source.biXPelsPerMeter));
  SetYDPI(PelsPerMeterToDpi(source.biYPelsPerMeter));

  if (depthEntries != 0) {
    // The palette holds biClrUsed entries (all of the depth's when 0); the
    // pixel data follows the entries actually stored.
    RgbQuad* palette = GetPalette();
    for (uint32_t i = 0; i < storedEntries; ++i) {
      const uint8_t* entry = dib + kHeaderBytes + 4 * i;
      palette[i] = RgbQuad{entry[0], entry[1], entry[2], compression == 0 ? entry[3] : uint8_t{0}};
    }
    const uint64_t rowBytes = GetEffWidth();
    if (compression == 0) return true;
    RleReader reader{data, size - dataStart};
    RleTarget target{GetBits(0), rowBytes, height, rowBytes * height};
    DecodeRle(reader, target, compression == 2);
    return true;
  }

  if (bits == 24) return true;

  // 16 and 32 bits become 24-bit pixels through their channel masks.
  uint32_t masks[3];
  if (compression == 3) {
    for (int i = 0; i < 3; ++i) masks[i] = ReadU32(dib + kHeaderBytes + 4 * i);
  } else if (bits == 16) {
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  } else {
    masks[0] = 0x00FF0000;
    masks[1] = 0x0000FF00;
    masks[2] = 0x000000FF;
  }
  ConvertBitFields(data, dataBytes / height, bits / 8, masks, this);
  return true;
}

bool RasterImage::CreateFromDibInPlace(uint8_t* dib, uint32_t size, uint8_t* rows) {
  if (dib == nullptr || size < kHeaderBytes) return CreateFromDib(dib, size, rows);
  BitmapInfoHeader source;
  std::memcpy(&source, dib, kHeaderBytes);
  const uint32_t width = static_cast<uint32_t>(source.biWidth);
  const uint32_t height = static_cast<uint32_t>(source.biHeight);
  std::string error;
  const uint64_t imageBytes = detail::RowBytes(width, 24) * height;
  // In place only when the header reads exactly as the one Create would
  // write, so that the image holds the same bytes either way.
  const bool asCreated = source.biSize == kHeaderBytes && source.biBitCount == 24 &&
                         source.biCompression == 0 && source.biPlanes == 1 &&
                         source.biClrUsed == 0 && source.biClrImportant == 0 &&
                         detail::CreationAllowed(width, height, 24, &error) &&
                         source.biSizeImage == imageBytes && imageBytes <= size - kHeaderBytes;
  if (!asCreated) return CreateFromDib(dib, size, rows);
  Destroy();
  borrowed_ = dib;
  borrowedRows_ = rows != nullptr ? rows : dib + kHeaderBytes;
  borrowedSize_ = kHeaderBytes + imageBytes;
  type_ = ImageFormat::Unknown;
  SetXDPI(PelsPerMeterToDpi(source.biXPelsPerMeter));
  SetYDPI(PelsPerMeterToDpi(source.biYPelsPerMeter));
  return true;
}

bool RasterImage::LoadBmpFile(const std::string& path) {
  Destroy();
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    lastError_ = "can't open the file";
    return false;
  }
  bool loaded = false;
  uint8_t head[14 + kHeaderBytes];
  if (std::fread(head, 1, sizeof(head), file) != sizeof(head) || head[0] != 'B' || head[1] != 'M') {
    lastError_ = "not a BMP file";
  } else {
    BitmapInfoHeader info;
    std::memcpy(&info, head + 14, kHeaderBytes);
    std::string error;
    // Refuse an image that cannot be created before reading its pixels.
    if (!detail::CreationAllowed(static_cast<uint32_t>(info.biWidth),
                                 static_cast<uint32_t>(info.biHeight),
                                 detail::RoundedBpp(info.biBitCount), &error)) {
      lastError_ = error;
    } else if (std::fseek(file, 0, SEEK_END) == 0) {
      const long fileBytes = std::ftell(file);
      const uint32_t pixelOffset = ReadU32(head + 10);
      const uint64_t paletteBytes =
          4ull * (info.biClrUsed != 0 ? info.biClrUsed : detail::PaletteEntries(info.biBitCount)) +
          (info.biCompression == 3 ? 12 : 0);
      const uint64_t packedStart = 14ull + kHeaderBytes + paletteBytes;
      if (fileBytes < 0 || pixelOffset < packedStart ||
          static_cast<uint64_t>(fileBytes) < packedStart ||
          static_cast<uint64_t>(fileBytes) - 14 > 0xFFFFFFFFull) {
        lastError_ = kErrorIncomplete;
      } else {
        // The packed bitmap: header and palette, then the pixels found at
        // the file's pixel offset.
        std::vector<uint8_t> packed;
        const uint64_t gap = pixelOffset - packedStart;
        const uint64_t pixelBytes = static_cast<uint64_t>(fileBytes) > pixelOffset
                                        ? static_cast<uint64_t>(fileBytes) - pixelOffset
                                        : 0;
        try {
          packed.resize(packedStart - 14 + pixelBytes);
        } catch (const std::bad_alloc&) {
          lastError_ = detail::kErrorNoMemory;
          std::fclose(file);
          return false;
        }
        const bool read =
            std::fseek(file, 14, SEEK_SET) == 0 &&
            std::fread(packed.data(), 1, packedStart - 14, file) == packedStart - 14 &&
            std::fseek(file, static_cast<long>(14 + (packedStart - 14) + gap), SEEK_SET) == 0 &&
            std::fread(packed.data() + (packedStart - 14), 1, pixelBytes, file) == pixelBytes;
        if (!read) {
          lastError_ = kErrorIncomplete;
        } else {
          loaded = CreateFromDib(packed.data(), static_cast<uint32_t>(packed.size()));
        }
      }
    }
  }
  std::fclose(file);
  return loaded;
}

}  // namespace rastello

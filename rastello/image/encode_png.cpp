// PNG encoder: 24-bit images as RGB, palette images as indexed colour with
// their whole palette, the resolution as pixels per metre.
//
// The rows are filtered and compressed here rather than through libpng, so
// that the picture data can be compressed in bands on every core the process
// may use (band_deflate.h); the file is the same whatever the number of cores.
#include <zlib.h>

#include <cstring>
#include <new>
#include <vector>

#include "rastello/image/band_deflate.h"
#include "rastello/image/raster_image_internal.h"
#include "rastello/image/worker_threads.h"

namespace rastello::detail {

namespace {

// Page images are flat areas, text and the odd picture. The "up" filter
// with deflate at zlib's level 6 gives files within a few per cent of level
// 9 with adaptive filtering in a fifth of its time. On 24-bit pages
// libdeflate at its level 7 makes files of that size or a little smaller in
// a third to four fifths of zlib's time, the most gained on pictures. Its
// levels 5 and 6 are up to a quarter faster on pictures and make text pages
// about 1 % larger, but full-page shadings a third to four fifths larger,
// and level 5 pictures upscaled to 300 dpi half larger; faster levels make
// upscaled pictures larger still (measured by bench_export's PNG table). On
// palette pages, which are a third of the bytes or less, libdeflate makes
// files up to a quarter larger, so they stay with zlib.
constexpr PngSettings kColourPages{true, 7, PngRowFilter::Up, Z_DEFAULT_STRATEGY, 0};
constexpr PngSettings kPalettePages{false, 6, PngRowFilter::Up, Z_DEFAULT_STRATEGY, 0};

// Picture data is written in chunks of about this size.
constexpr size_t kIdatChunkBytes = 256 * 1024;

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 24));
  out.push_back(static_cast<uint8_t>(value >> 16));
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

// Writes chunks to the stream; the picture data is gathered into chunks of
// kIdatChunkBytes.
class ChunkWriter {
 public:
  explicit ChunkWriter(FILE* stream) : stream_(stream) {}

  bool Write(const uint8_t* bytes, size_t count) {
    return count == 0 || std::fwrite(bytes, 1, count, stream_) == count;
  }

  bool Chunk(const char* type, const uint8_t* data, size_t length) {
    std::vector<uint8_t> head;
    Put32(head, static_cast<uint32_t>(length));
    head.insert(head.end(), type, type + 4);
    uLong crc = crc32(0, head.data() + 4, 4);
    if (length > 0) crc = crc32(crc, data, static_cast<uInt>(length));
    std::vector<uint8_t> tail;
    Put32(tail, static_cast<uint32_t>(crc));
    return Write(head.data(), head.size()) && Write(data, length) &&
           Write(tail.data(), tail.size());
  }

  bool Chunk(const char* type, const std::vector<uint8_t>& data) {
    return Chunk(type, data.data(), data.size());
  }

  bool AddPictureData(const uint8_t* bytes, size_t count) {
    pending_.insert(pending_.end(), bytes, bytes + count);
    if (pending_.size() < kIdatChunkBytes) return true;
    return FlushPictureData();
  }

  bool FlushPictureData() {
    if (pending_.empty()) return true;
    const bool written = Chunk("IDAT", pending_);
    pending_.clear();
    return written;
  }

 private:
  FILE* stream_;
  std::vector<uint8_t> pending_;
};

// The bytes of one PNG row without its filter byte.
size_t PngRowBytes(uint32_t width, uint32_t bpp) {
  return bpp == 24 ? static_cast<size_t>(width) * 3 : (static_cast<size_t>(width) * bpp + 7) / 8;
}

// Filtered row `row` (0 = the top row) with its filter byte. The image holds
// its bottom row first and 24-bit pixels as blue, green, red; PNG wants the
// top row first and red, green, blue.
void FillRow(const RasterImage& image, PngRowFilter filter, size_t pngRowBytes, size_t row,
             uint8_t* out) {
  const uint32_t height = image.GetHeight();
  const uint8_t* pixels = image.GetBits(height - 1 - static_cast<uint32_t>(row));
  const uint8_t* above = filter == PngRowFilter::Up && row > 0
                             ? image.GetBits(height - static_cast<uint32_t>(row))
                             : nullptr;
  out[0] = static_cast<uint8_t>(filter);
  uint8_t* to = out + 1;
  if (image.GetBpp() == 24) {
    if (above == nullptr) {
      for (size_t i = 0; i < pngRowBytes; i += 3) {
        to[i] = pixels[i + 2];
        to[i + 1] = pixels[i + 1];
        to[i + 2] = pixels[i];
      }
    } else {
      for (size_t i = 0; i < pngRowBytes; i += 3) {
        to[i] = static_cast<uint8_t>(pixels[i + 2] - above[i + 2]);
        to[i + 1] = static_cast<uint8_t>(pixels[i + 1] - above[i + 1]);
        to[i + 2] = static_cast<uint8_t>(pixels[i] - above[i]);
      }
    }
  } else if (above == nullptr) {
    std::memcpy(to, pixels, pngRowBytes);
  } else {
    for (size_t i = 0; i < pngRowBytes; ++i) to[i] = static_cast<uint8_t>(pixels[i] - above[i]);
  }
}

std::vector<uint8_t> HeaderChunk(const RasterImage& image) {
  std::vector<uint8_t> data;
  Put32(data, image.GetWidth());
  Put32(data, image.GetHeight());
  const bool rgb = image.GetBpp() == 24;
  data.push_back(static_cast<uint8_t>(rgb ? 8 : image.GetBpp()));
  data.push_back(rgb ? 2 : 3);  // colour type: RGB or palette
  data.push_back(0);            // deflate
  data.push_back(0);            // adaptive filtering (one filter type a row)
  data.push_back(0);            // not interlaced
  return data;
}

std::vector<uint8_t> PaletteChunk(const RasterImage& image) {
  std::vector<uint8_t> data;
  const RgbQuad* palette = image.GetPalette();
  for (uint32_t i = 0; i < image.GetNumColors(); ++i) {
    data.push_back(palette[i].rgbRed);
    data.push_back(palette[i].rgbGreen);
    data.push_back(palette[i].rgbBlue);
  }
  return data;
}

std::vector<uint8_t> ResolutionChunk(const RasterImage& image) {
  std::vector<uint8_t> data;
  Put32(data, static_cast<uint32_t>(DpiToPelsPerMeter(image.GetXDPI())));
  Put32(data, static_cast<uint32_t>(DpiToPelsPerMeter(image.GetYDPI())));
  data.push_back(1);  // the unit is the metre
  return data;
}

}  // namespace

PngSettings DefaultPngSettings(uint32_t bpp) { return bpp == 24 ? kColourPages : kPalettePages; }

bool EncodePng(const RasterImage& image, FILE* stream, const EncodeOptions& /*options*/,
               std::string* error) {
  return EncodePngWith(image, stream, DefaultPngSettings(image.GetBpp()), error);
}

bool EncodePngWith(const RasterImage& image, FILE* stream, const PngSettings& settings,
                   std::string* error) {
  const uint32_t bpp = image.GetBpp();
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) {
    *error = "png: unsupported bit depth";
    return false;
  }
  ChunkWriter writer(stream);
  const size_t pngRowBytes = PngRowBytes(image.GetWidth(), bpp);
  DeflateRows rows;
  rows.rowCount = image.GetHeight();
  rows.rowBytes = pngRowBytes + 1;
  rows.fillRow = [&](size_t row, uint8_t* out) {
    FillRow(image, settings.filter, pngRowBytes, row, out);
  };
  const unsigned threads = settings.threads > 0 ? settings.threads : UsableCores();
  try {
    bool ok =
        writer.Write(kSignature, sizeof kSignature) && writer.Chunk("IHDR", HeaderChunk(image));
    if (ok && bpp != 24) ok = writer.Chunk("PLTE", PaletteChunk(image));
    ok = ok && writer.Chunk("pHYs", ResolutionChunk(image));
    if (!ok) {
      *error = "png: write failed";
      return false;
    }
    std::string deflateError;
    const DeflateSink sink = [&](const uint8_t* bytes, size_t count) {
      return writer.AddPictureData(bytes, count);
    };
    DeflateChoice choice;
    choice.deflater = settings.libdeflate ? Deflater::Libdeflate : Deflater::Zlib;
    choice.level = settings.level;
    choice.strategy = settings.strategy;
    if (!DeflateRowsInBands(rows, choice, threads, sink, &deflateError)) {
      *error = "png: " + deflateError;
      return false;
    }
    if (!writer.FlushPictureData() || !writer.Chunk("IEND", nullptr, 0)) {
      *error = "png: write failed";
      return false;
    }
  } catch (const std::bad_alloc&) {
    *error = "png: out of memory";
    return false;
  }
  return true;
}

}  // namespace rastello::detail

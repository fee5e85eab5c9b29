// PCX encoder (version 5, run-length encoded scan lines, top row first):
//   24 bits: three 8-bit planes, red, green, blue;
//   8 bits:  one 8-bit plane and the 256-colour palette at the end;
//   4 bits:  four 1-bit planes and the 16-colour palette in the header;
//   1 bit:   one 1-bit plane and its two colours in the header.
#include <cstring>
#include <vector>

#include "rastello/image/raster_image_internal.h"

namespace rastello::detail {

namespace {

void PutU16(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

uint16_t Clamp16(int value) {
  return static_cast<uint16_t>(value < 0 ? 0 : (value > 65535 ? 65535 : value));
}

// Appends one plane line in PCX run-length form: runs of up to 63 equal
// bytes as a count byte (0xC0 | n) and the value; a single byte below 0xC0
// stands for itself.
void EncodeLine(const uint8_t* line, size_t length, std::vector<uint8_t>* out) {
  size_t i = 0;
  while (i < length) {
    const uint8_t value = line[i];
    size_t run = 1;
    while (i + run < length && run < 63 && line[i + run] == value) ++run;
    if (run > 1 || value >= 0xC0) out->push_back(static_cast<uint8_t>(0xC0 | run));
    out->push_back(value);
    i += run;
  }
}

}  // namespace

bool EncodePcx(const RasterImage& image, FILE* stream, const EncodeOptions& /*options*/,
               std::string* error) {
  const uint32_t width = image.GetWidth();
  const uint32_t height = image.GetHeight();
  const uint32_t bpp = image.GetBpp();
  if (width > 65535 || height > 65535) {
    *error = "image too large for PCX";
    return false;
  }
  uint32_t planes = 1;
  uint32_t bitsPerPlane = 8;
  switch (bpp) {
    case 24:
      planes = 3;
      break;
    case 4:
      planes = 4;
      bitsPerPlane = 1;
      break;
    case 1:
      bitsPerPlane = 1;
      break;
    default:
      break;
  }
  uint32_t lineBytes = (width * bitsPerPlane + 7) / 8;
  lineBytes += lineBytes & 1;  // every plane line has an even length

  uint8_t head[128] = {};
  head[0] = 10;  // manufacturer
  head[1] = 5;   // version 3.0 and later, with a palette
  head[2] = 1;   // run-length encoding
  head[3] = static_cast<uint8_t>(bitsPerPlane);
  PutU16(head + 8, width - 1);
  PutU16(head + 10, height - 1);
  PutU16(head + 12, Clamp16(image.GetXDPI()));
  PutU16(head + 14, Clamp16(image.GetYDPI()));
  const RgbQuad* palette = image.GetPalette();
  if (bpp == 1 || bpp == 4) {
    for (uint32_t i = 0; i < image.GetNumColors(); ++i) {
      head[16 + 3 * i] = palette[i].rgbRed;
      head[17 + 3 * i] = palette[i].rgbGreen;
      head[18 + 3 * i] = palette[i].rgbBlue;
    }
  }
  head[65] = static_cast<uint8_t>(planes);
  PutU16(head + 66, lineBytes);
  PutU16(head + 68, image.IsGrayScale() ? 2 : 1);

  std::vector<uint8_t> plane(static_cast<size_t>(lineBytes) * planes);
  std::vector<uint8_t> encoded;
  encoded.reserve(plane.size() * 2 + 2);
  if (std::fwrite(head, 1, sizeof(head), stream) != sizeof(head)) {
    *error = "write error";
    return false;
  }
  for (uint32_t y = height; y-- > 0;) {
    const uint8_t* row = image.GetBits(y);
    std::fill(plane.begin(), plane.end(), 0);
    uint8_t* first = plane.data();
    switch (bpp) {
      case 24:
        for (uint32_t x = 0; x < width; ++x) {
          first[x] = row[3 * x + 2];
          first[lineBytes + x] = row[3 * x + 1];
          first[2 * lineBytes + x] = row[3 * x];
        }
        break;
      case 8:
        std::memcpy(first, row, width);
        break;
      case 4:
        for (uint32_t x = 0; x < width; ++x) {
          const uint8_t index = IndexInRow(row, x, 4);
          for (uint32_t p = 0; p < 4; ++p) {
            if (index & (1u << p))
              first[p * lineBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x & 7));
          }
        }
        break;
      default:
        std::memcpy(first, row, (width + 7) / 8);
        break;
    }
    encoded.clear();
    for (uint32_t p = 0; p < planes; ++p) EncodeLine(first + p * lineBytes, lineBytes, &encoded);
    if (std::fwrite(encoded.data(), 1, encoded.size(), stream) != encoded.size()) {
      *error = "write error";
      return false;
    }
  }
  if (bpp == 8) {
    uint8_t tail[769];
    tail[0] = 12;
    for (uint32_t i = 0; i < 256; ++i) {
      tail[1 + 3 * i] = palette[i].rgbRed;
      tail[2 + 3 * i] = palette[i].rgbGreen;
      tail[3 + 3 * i] = palette[i].rgbBlue;
    }
    if (std::fwrite(tail, 1, sizeof(tail), stream) != sizeof(tail)) {
      *error = "write error";
      return false;
    }
  }
  return true;
}

}  // namespace rastello::detail

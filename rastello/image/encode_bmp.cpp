// BMP encoder: file header, info header, the full palette and the rows as
// the image holds them (bottom row first, padded to 4 bytes).
#include <cstring>

#include "rastello/image/raster_image_internal.h"

namespace rastello::detail {

namespace {

void PutU16(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}
void PutU32(uint8_t* p, uint32_t value) {
  PutU16(p, value & 0xFFFF);
  PutU16(p + 2, value >> 16);
}

}  // namespace

bool EncodeBmp(const RasterImage& image, FILE* stream, const EncodeOptions& /*options*/,
               std::string* error) {
  const BitmapInfoHeader* info = image.GetInfoHeader();
  const uint64_t paletteBytes = 4ull * image.GetNumColors();
  const uint64_t imageBytes = static_cast<uint64_t>(image.GetEffWidth()) * image.GetHeight();
  const uint64_t offset = 14 + sizeof(BitmapInfoHeader) + paletteBytes;
  const uint64_t fileBytes = offset + imageBytes;
  if (fileBytes > 0xFFFFFFFFull) {
    *error = "image too large for BMP";
    return false;
  }
  uint8_t head[14];
  head[0] = 'B';
  head[1] = 'M';
  PutU32(head + 2, static_cast<uint32_t>(fileBytes));
  PutU32(head + 6, 0);
  PutU32(head + 10, static_cast<uint32_t>(offset));
  BitmapInfoHeader out = *info;
  out.biSize = sizeof(BitmapInfoHeader);
  out.biCompression = 0;
  out.biSizeImage = static_cast<uint32_t>(imageBytes);
  out.biXPelsPerMeter = DpiToPelsPerMeter(image.GetXDPI());
  out.biYPelsPerMeter = DpiToPelsPerMeter(image.GetYDPI());
  out.biClrUsed = 0;  // the full palette of the depth follows
  out.biClrImportant = 0;
  // The rows of a page read in place need not follow its header.
  const RgbQuad* palette = image.GetPalette();
  const uint8_t* rows = image.GetBits(0);
  const bool written =
      std::fwrite(head, 1, sizeof(head), stream) == sizeof(head) &&
      std::fwrite(&out, 1, sizeof(out), stream) == sizeof(out) &&
      (paletteBytes == 0 || std::fwrite(palette, 1, paletteBytes, stream) == paletteBytes) &&
      std::fwrite(rows, 1, imageBytes, stream) == imageBytes;
  if (!written) *error = "write error";
  return written;
}

}  // namespace rastello::detail

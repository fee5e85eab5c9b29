// libFuzzer target: packed bitmaps of any content and size go through the
// import, and what it accepts through the operations the writers apply.
#include <cstdint>
#include <cstring>

#include "rastello/image/color_quantizer.h"
#include "rastello/image/raster_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  // Run-length data does not bound the image size: keep such images small
  // enough that every run stays fast.
  if (size >= sizeof(rastello::BitmapInfoHeader)) {
    rastello::BitmapInfoHeader header;
    std::memcpy(&header, data, sizeof(header));
    const bool runLength = header.biCompression == 1 || header.biCompression == 2;
    if (runLength && static_cast<uint64_t>(static_cast<uint32_t>(header.biWidth)) *
                             static_cast<uint32_t>(header.biHeight) >
                         (1u << 22)) {
      return 0;
    }
  }
  // A copy of exactly `size` bytes, so that any read past them is caught.
  uint8_t* copy = new uint8_t[size > 0 ? size : 1];
  if (size > 0) std::memcpy(copy, data, size);
  rastello::RasterImage image;
  if (image.CreateFromDib(copy, static_cast<uint32_t>(size)) &&
      image.GetWidth() * image.GetHeight() <= 65536) {
    rastello::ColorQuantizer quantizer(16, 8);
    quantizer.AddImage(image.GetDib());
    rastello::RgbQuad palette[16] = {};
    quantizer.FillPalette(palette);
    rastello::RasterImage turned;
    image.RotateByAngle(static_cast<float>(size % 360), &turned);
    image.GrayScale();
    image.DecreaseBpp(4, false, palette, 16);
  }
  delete[] copy;
  return 0;
}

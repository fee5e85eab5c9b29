// GIF encoder over giflib for palette images (1, 4 and 8 bits). GIF has no
// resolution field; the pixel aspect is left unstated.
#include <gif_lib.h>

#include <vector>

#include "rastello/image/raster_image_internal.h"

namespace rastello::detail {

namespace {

int WriteToStream(GifFileType* gif, const GifByteType* bytes, int length) {
  FILE* stream = static_cast<FILE*>(gif->UserData);
  return static_cast<int>(std::fwrite(bytes, 1, static_cast<size_t>(length), stream));
}

}  // namespace

bool EncodeGif(const RasterImage& image, FILE* stream, const EncodeOptions& /*options*/,
               std::string* error) {
  const uint32_t bpp = image.GetBpp();
  const uint32_t width = image.GetWidth();
  const uint32_t height = image.GetHeight();
  if (bpp > 8) {
    *error = "GIF needs a palette image";
    return false;
  }
  if (width > 65535 || height > 65535) {
    *error = "image too large for GIF";
    return false;
  }
  const int colorCount = static_cast<int>(image.GetNumColors());
  GifColorType colors[256];
  const RgbQuad* palette = image.GetPalette();
  for (int i = 0; i < colorCount; ++i) {
    colors[i] = GifColorType{palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue};
  }
  ColorMapObject* map = GifMakeMapObject(colorCount, colors);
  if (map == nullptr) {
    *error = "gif: out of memory";
    return false;
  }
  int status = 0;
  GifFileType* gif = EGifOpen(stream, WriteToStream, &status);
  if (gif == nullptr) {
    GifFreeMapObject(map);
    *error = "gif: can't start the encoder";
    return false;
  }
  bool ok = EGifPutScreenDesc(gif, static_cast<int>(width), static_cast<int>(height),
                              map->BitsPerPixel, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, static_cast<int>(width), static_cast<int>(height), false,
                             nullptr) == GIF_OK;
  // One byte a pixel, top row first; the encoder masks the line in place.
  std::vector<GifPixelType> line(width);
  for (uint32_t y = height; ok && y-- > 0;) {
    const uint8_t* row = image.GetBits(y);
    for (uint32_t x = 0; x < width; ++x) line[x] = IndexInRow(row, x, bpp);
    ok = EGifPutLine(gif, line.data(), static_cast<int>(width)) == GIF_OK;
  }
  // Closing frees the encoder; the caller's stream stays open.
  if (EGifCloseFile(gif, &status) != GIF_OK) ok = false;
  GifFreeMapObject(map);
  if (!ok) *error = "gif: encoder error";
  return ok;
}

}  // namespace rastello::detail

// PNG encoder over libpng: 24-bit images as RGB, palette images as indexed
// colour with their whole palette, the resolution as pixels per metre.
#include <png.h>
#include <zlib.h>

#include <csetjmp>

#include "rastello/raster_image_internal.h"

namespace rastello::detail {

namespace {

// Page images are flat areas, text and the odd picture. zlib level 6 with
// the "up" filter and the default strategy gives files within a few per cent
// of level 9 with adaptive filtering, in a fifth of its time or less; the
// faster settings (level 1 to 3, or no filter) make upscaled pictures several
// times larger (measured by bench_export's PNG table).
constexpr int kZlibLevel = 6;
constexpr int kFilters = PNG_FILTER_UP;
constexpr int kStrategy = Z_DEFAULT_STRATEGY;

void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

}  // namespace

PngSettings DefaultPngSettings() { return PngSettings{kZlibLevel, kFilters, kStrategy}; }

bool EncodePng(const RasterImage& image, FILE* stream, std::string* error) {
  return EncodePngWith(image, stream, DefaultPngSettings(), error);
}

bool EncodePngWith(const RasterImage& image, FILE* stream, const PngSettings& settings, std::string* error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (png == nullptr) {
    *error = "png: out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    *error = "png: out of memory";
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    *error = "png: encoder error";
    return false;
  }
  png_init_io(png, stream);
  png_set_compression_level(png, settings.zlibLevel);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, settings.filters);
  png_set_compression_strategy(png, settings.strategy);

  const uint32_t width = image.GetWidth();
  const uint32_t height = image.GetHeight();
  const uint32_t bpp = image.GetBpp();
  if (bpp == 24) {
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  } else {
    png_set_IHDR(png, info, width, height, static_cast<int>(bpp), PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_color colors[256];
    const RgbQuad* palette = image.GetPalette();
    for (uint32_t i = 0; i < image.GetNumColors(); ++i) {
      colors[i] = png_color{palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue};
    }
    png_set_PLTE(png, info, colors, static_cast<int>(image.GetNumColors()));
  }
  png_set_pHYs(png, info, static_cast<png_uint_32>(DpiToPelsPerMeter(image.GetXDPI())),
               static_cast<png_uint_32>(DpiToPelsPerMeter(image.GetYDPI())), PNG_RESOLUTION_METER);
  png_write_info(png, info);
  if (bpp == 24) png_set_bgr(png);
  // The image holds its bottom row first; PNG starts at the top.
  for (uint32_t y = height; y-- > 0;) {
    png_write_row(png, const_cast<png_bytep>(image.GetBits(y)));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace rastello::detail

// JPEG encoder over libjpeg-turbo. 24-bit images and colour palettes give a
// three-component file; a palette of greys gives one component. The density
// is written in dots per inch. Errors of the library come back here through
// longjmp instead of ending the process.
#include <cstddef>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <csetjmp>
#include <vector>

#include "rastello/image/raster_image_internal.h"

namespace rastello::detail {

namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  jmp_buf jump;
};

void OnError(j_common_ptr info) { longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }
void OnMessage(j_common_ptr) {}

bool AllGrey(const RasterImage& image) {
  const RgbQuad* palette = image.GetPalette();
  for (uint32_t i = 0; i < image.GetNumColors(); ++i) {
    if (palette[i].rgbRed != palette[i].rgbGreen || palette[i].rgbGreen != palette[i].rgbBlue)
      return false;
  }
  return true;
}

uint16_t Density(int dpi) {
  return static_cast<uint16_t>(dpi < 1 ? 1 : (dpi > 65535 ? 65535 : dpi));
}

}  // namespace

bool EncodeJpeg(const RasterImage& image, FILE* stream, const EncodeOptions& options,
                std::string* error) {
  const uint8_t quality = options.jpegQuality;
  const uint32_t width = image.GetWidth();
  const uint32_t height = image.GetHeight();
  const uint32_t bpp = image.GetBpp();
  if (width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) {
    *error = "image too large for JPEG";
    return false;
  }
  const bool grey = bpp <= 8 && AllGrey(image);
  const bool direct = bpp == 24;
  // Rows of palette images are expanded into this buffer.
  std::vector<uint8_t> expanded(direct ? 0 : static_cast<size_t>(width) * (grey ? 1 : 3));

  jpeg_compress_struct cinfo;
  ErrorManager errors;
  cinfo.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = OnError;
  errors.base.output_message = OnMessage;
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&cinfo);
    *error = "jpeg: encoder error";
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, stream);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = grey ? 1 : 3;
  cinfo.in_color_space = grey ? JCS_GRAYSCALE : (direct ? JCS_EXT_BGR : JCS_RGB);
  jpeg_set_defaults(&cinfo);
  // Baseline is not forced: at low qualities the tables keep values above 255.
  jpeg_set_quality(&cinfo, quality < 1 ? 1 : (quality > 100 ? 100 : quality), FALSE);
  if (options.jpegOptions & RasterImage::kJpegOptionOptimize) cinfo.optimize_coding = TRUE;
  if (options.jpegOptions & RasterImage::kJpegOptionProgressive) jpeg_simple_progression(&cinfo);
  cinfo.write_JFIF_header = TRUE;
  cinfo.density_unit = 1;  // dots per inch
  cinfo.X_density = Density(image.GetXDPI());
  cinfo.Y_density = Density(image.GetYDPI());
  jpeg_start_compress(&cinfo, TRUE);

  const RgbQuad* palette = image.GetPalette();
  while (cinfo.next_scanline < height) {
    // The image holds its bottom row first; JPEG starts at the top.
    const uint8_t* row = image.GetBits(height - 1 - cinfo.next_scanline);
    JSAMPROW line = const_cast<JSAMPROW>(row);
    if (!direct) {
      uint8_t* out = expanded.data();
      for (uint32_t x = 0; x < width; ++x) {
        const RgbQuad& color = palette[IndexInRow(row, x, bpp)];
        if (grey) {
          *out++ = color.rgbRed;
        } else {
          *out++ = color.rgbRed;
          *out++ = color.rgbGreen;
          *out++ = color.rgbBlue;
        }
      }
      line = expanded.data();
    }
    jpeg_write_scanlines(&cinfo, &line, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace rastello::detail

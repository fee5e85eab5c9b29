#include "rastello/image/tiff_pages.h"

#include <utility>
#include <vector>

namespace rastello {

namespace {

// Writes the picture as one page through `tiff`, directory included. The
// encoder may swap the two colours of a 1-bit page to make bit 0 the
// lighter one: such a page is encoded from a copy, the image stays as it is.
bool EncodePage(TIFF* tiff, const RasterImage& image, const detail::EncodeOptions& options,
                bool multiPage, int pageNumber) {
  TiffPage page;
  page.width = image.GetWidth();
  page.height = image.GetHeight();
  page.bitsPerPixel = image.GetBpp();
  page.rowBytes = image.GetEffWidth();
  page.bitsSize = static_cast<size_t>(page.rowBytes) * page.height;
  page.colors = image.GetNumColors();
  page.xdpi = image.GetXDPI();
  page.ydpi = image.GetYDPI();
  page.compression = options.tiffCompression;
  page.quality = options.jpegQuality;
  const uint8_t* bits = image.GetBits(0);
  const RgbQuad* palette = image.GetPalette();
  std::vector<uint8_t> bitsCopy;
  std::vector<RgbQuad> paletteCopy;
  if (page.bitsPerPixel == 1 && bits != nullptr && palette != nullptr) {
    bitsCopy.assign(bits, bits + page.bitsSize);
    paletteCopy.assign(palette, palette + page.colors);
    page.bits = bitsCopy.data();
    page.palette = paletteCopy.data();
  } else {
    // Only a 1-bit page is ever changed by the encoder.
    page.bits = const_cast<uint8_t*>(bits);
    page.palette = const_cast<RgbQuad*>(palette);
  }
  return EncodeTiffImage(tiff, page, multiPage, pageNumber, pageNumber) && TIFFWriteDirectory(tiff);
}

}  // namespace

namespace detail {

bool EncodeTiff(const RasterImage& image, FILE* stream, const EncodeOptions& options,
                std::string* error) {
  TiffStream single;
  if (!single.Open(stream, "w")) {
    *error = single.GetLastError();
    return false;
  }
  if (!EncodePage(single.GetHandle(), image, options, false, 0)) {
    *error = single.GetLastError();
    single.Discard();
    return false;
  }
  single.Close();
  return true;
}

}  // namespace detail

MultiPageTiff::~MultiPageTiff() { Close(); }

void MultiPageTiff::Close() {
  tiff_.Close();
  pages_ = 0;
}

bool MultiPageTiff::Append(const RasterImage& image, FILE* stream,
                           const detail::EncodeOptions& options, std::string* error) {
  if (stream == nullptr || !image.IsValid()) {
    Close();
    *error = "invalid image";
    return false;
  }
  if (tiff_.GetHandle() != nullptr && tiff_.GetStream() != stream) Close();
  if (tiff_.GetHandle() == nullptr && !tiff_.Open(stream, "a")) {
    *error = tiff_.GetLastError();
    return false;
  }
  ++pages_;
  if (!EncodePage(tiff_.GetHandle(), image, options, true, pages_)) {
    *error = tiff_.GetLastError();
    // The failed page must not become a directory of the file.
    tiff_.Discard();
    pages_ = 0;
    return false;
  }
  // The page is in the file only once it has left the stream's buffer.
  return std::fflush(stream) == 0;
}

}  // namespace rastello

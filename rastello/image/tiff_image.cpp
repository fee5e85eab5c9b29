#include "rastello/image/tiff_image.h"

#include <utility>

#include "rastello/image/tiff_encoder.h"

namespace rastello {

TiffPage DescribeTiffPage(RasterImage& image) {
  TiffPage page;
  page.width = image.GetWidth();
  page.height = image.GetHeight();
  page.bitsPerPixel = image.GetBpp();
  page.rowBytes = image.GetEffWidth();
  // The encoder changes the pixels of 1-bit pictures only (to make bit 0
  // the lighter colour); others are only read, also in place.
  page.bits = page.bitsPerPixel == 1 ? image.GetBits(0) : const_cast<uint8_t*>(std::as_const(image).GetBits(0));
  page.bitsSize = static_cast<size_t>(page.rowBytes) * page.height;
  page.palette = image.GetPalette();
  page.colors = image.GetNumColors();
  page.xdpi = image.GetXDPI();
  page.ydpi = image.GetYDPI();
  page.compression = image.GetCodecOption(ImageFormat::Tiff);
  page.quality = image.GetJpegQuality();
  return page;
}

TiffImage::~TiffImage() { CloseTiffHandle(); }

void TiffImage::CloseTiffHandle() {
  tiff_.Close();
  multiPage_ = false;
  pages_ = 0;
}

bool TiffImage::Encode(FILE* stream, bool append) {
  if (stream == nullptr || !IsValid()) {
    if (append) CloseTiffHandle();
    return false;
  }
  if (!append) return EncodeSinglePage(stream);

  if (tiff_.handle() != nullptr && tiff_.stream() != stream) CloseTiffHandle();
  if (tiff_.handle() == nullptr && !tiff_.Open(stream, "a")) {
    lastError_ = tiff_.lastError();
    return false;
  }
  ++pages_;
  multiPage_ = true;
  TiffPage page = DescribeTiffPage(*this);
  if (!EncodeTiffImage(tiff_.handle(), page, true, pages_, pages_) || !TIFFWriteDirectory(tiff_.handle())) {
    lastError_ = tiff_.lastError();
    // The failed page must not become a directory of the file.
    tiff_.Discard();
    multiPage_ = false;
    pages_ = 0;
    return false;
  }
  // The page is in the file only once it has left the stream's buffer.
  return std::fflush(stream) == 0;
}

bool TiffImage::EncodeSinglePage(FILE* stream) {
  TiffStream single;
  if (!single.Open(stream, "w")) {
    lastError_ = single.lastError();
    return false;
  }
  TiffPage page = DescribeTiffPage(*this);
  if (!EncodeTiffImage(single.handle(), page, false, 0, 0) || !TIFFWriteDirectory(single.handle())) {
    lastError_ = single.lastError();
    single.Discard();
    return false;
  }
  single.Close();
  return true;
}

bool TiffImage::Save(const std::string& path) {
  FILE* stream = std::fopen(path.c_str(), "wb");
  if (stream == nullptr) return false;
  bool written = Encode(stream, false);
  if (std::fclose(stream) != 0) written = false;
  return written;
}

}  // namespace rastello

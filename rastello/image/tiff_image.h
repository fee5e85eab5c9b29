// TiffImage: the image object of TIFF output. Besides the picture it can hold
// an open TIFF handle between the pages of a multi-page file.
#pragma once

#include <cstdio>
#include <string>

#include "rastello/image/raster_image.h"
#include "rastello/image/tiff_encoder.h"
#include "rastello/image/tiff_stream.h"

namespace rastello {

// The encoder's view of an image object.
TiffPage DescribeTiffPage(RasterImage& image);

class TiffImage : public RasterImage {
 public:
  TiffImage() = default;
  ~TiffImage();

  using RasterImage::Encode;
  using RasterImage::Save;

  // append = true: adds the picture as the next page of the multi-page file
  // on `stream`, opening a TIFF handle on it the first time; the page's
  // directory is written at once. A page that fails closes the handle and
  // the next page starts a new one on the same stream, numbering from 1.
  // append = false: writes the picture as the only page of a new file.
  bool Encode(FILE* stream, bool append);
  // Creates `path` ("wb") and writes the picture as its only page.
  bool Save(const std::string& path);

  // Ends the open handle; the stream stays open (it is the caller's).
  void CloseTiffHandle();

  bool HasTiffHandle() const { return tiff_.handle() != nullptr; }
  bool IsMultiPage() const { return multiPage_; }
  int PagesWritten() const { return pages_; }

 private:
  bool EncodeSinglePage(FILE* stream);

  TiffStream tiff_;
  bool multiPage_ = false;
  int pages_ = 0;  // pages written through the open handle
};

}  // namespace rastello

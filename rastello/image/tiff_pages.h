// TIFF output: a picture as the only page of a file (through the encoder
// table, like every single-file format), or as the next page of a
// multi-page file kept open between pages.
#pragma once

#include <cstdio>
#include <string>

#include "rastello/image/raster_image.h"
#include "rastello/image/raster_image_internal.h"
#include "rastello/image/tiff_encoder.h"
#include "rastello/image/tiff_stream.h"

namespace rastello {

namespace detail {
// Writes the picture as the only page of a new TIFF file on `stream`.
bool EncodeTiff(const RasterImage& image, FILE* stream, const EncodeOptions& options,
                std::string* error);
}  // namespace detail

// The pages of one multi-page file, added one at a time to an open stream.
class MultiPageTiff {
 public:
  MultiPageTiff() = default;
  ~MultiPageTiff();
  MultiPageTiff(const MultiPageTiff&) = delete;
  MultiPageTiff& operator=(const MultiPageTiff&) = delete;

  // Adds the picture as the next page of the file on `stream`, opening a
  // TIFF handle on it the first time; the page's directory is written at
  // once. A page that fails closes the handle and the next page starts a
  // new one on the same stream, numbering from 1.
  bool Append(const RasterImage& image, FILE* stream, const detail::EncodeOptions& options,
              std::string* error);
  // Ends the open handle; the stream stays open (it is the caller's).
  void Close();

  bool IsOpen() const { return tiff_.GetHandle() != nullptr; }
  // Pages written through the open handle.
  int GetPagesWritten() const { return pages_; }

 private:
  TiffStream tiff_;
  int pages_ = 0;
};

}  // namespace rastello

// TIFF output of the image writer: one file per page, or one more page of
// the document's multi-page file held open by the persistent writer.
#include <cstdio>
#include <cstring>

#include "rastello/image/image_writer.h"
#include "rastello/image/tiff_compression.h"
#include "rastello/image/tiff_image.h"

namespace rastello {

namespace {
constexpr size_t kMaxPathChars = 259;
}  // namespace

int ImageWriter::WriteTiff(const char* path) {
  if (multiPage_ && multiPageFile_ == nullptr && path != nullptr) {
    // Created or emptied, and readable: libtiff reads back the directory
    // chain when it links each new page.
    multiPageFile_ = std::fopen(path, "w+b");
  }
  // The writer's image object is reused from page to page: it must never
  // carry the previous page into one that could not be taken in.
  TiffImage& image = *tiffImage_;
  image.Destroy();
  TakePageIn(image);

  if (targetBits_ == 1 || targetBits_ == 4 || targetBits_ == 8) {
    // An 8-bit JPEG page is always grey.
    if (targetBits_ == 8 && compression_ == kTiffSelectJpeg) grey_ = 1;
    if (compression_ != kTiffSelectJpeg || targetBits_ == 1) {
      // Selector 2 keeps the picture as it is for JPEG, except at 1 bit,
      // where JPEG cannot go: there the page is reduced and written with
      // Group 4 like every other request 1 bit cannot carry.
      ReduceToTargetBits(image);
    } else if (grey_) {
      image.GrayScale();
    }
  }
  const int fileBits = targetBits_ == 1 || targetBits_ == 4 || targetBits_ == 8 ? targetBits_ : workingBits_;

  image.SetXDPI(resolutionX_);
  image.SetYDPI(resolutionY_);
  image.SetCodecOption(ResolveTiffCompression(compression_, fileBits), ImageFormat::Tiff);
  if (rotation_ != 0) image.RotateByAngle(static_cast<float>(rotation_), nullptr);
  image.SetXDPI(resolutionX_);
  image.SetYDPI(resolutionY_);
  image.SetJpegQuality(static_cast<uint8_t>(quality_));
  if (targetWidth_ > 0 && targetHeight_ > 0) image.Resample(targetWidth_, targetHeight_, 1);

  bool written = false;
  if (multiPage_) {
    written = image.Encode(multiPageFile_, true);
    // The persistent writer lives on: its spill file goes with the page.
    if (!spillFileName_.empty()) DeleteSpillFile();
  } else if (path != nullptr && std::strlen(path) <= kMaxPathChars) {
    // A longer path is refused rather than cut into the name of another file.
    written = image.Save(path);
  }
  // The image may read the page in place: it lets go of it with the page.
  image.Destroy();
  return written ? 1 : 0;
}

void ImageWriter::CloseMultiPageTiff() {
  if (tiffImage_) tiffImage_->CloseTiffHandle();
  if (multiPageFile_ != nullptr) std::fclose(multiPageFile_);
  multiPageFile_ = nullptr;
}

}  // namespace rastello

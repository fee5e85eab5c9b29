// TIFF output of the image writer: one file per page, or one more page of
// the document's multi-page file held open by the persistent writer.
#include <cstdio>
#include <cstring>

#include "rastello/image/image_writer.h"
#include "rastello/image/output_file_guard.h"
#include "rastello/image/tiff_compression.h"
#include "rastello/image/tiff_pages.h"

namespace rastello {

namespace {
constexpr size_t kMaxPathChars = 259;
}  // namespace

bool ImageWriter::WriteTiff(const char* path, std::string* error) {
  if (multiPage_ && multiPageOutput_ == nullptr && path != nullptr) {
    // Readable: libtiff reads back the directory chain when it links each
    // new page. The file takes its name when the document ends.
    multiPageOutput_ = std::make_unique<OutputFileGuard>(path);
    multiPageFile_ = multiPageOutput_->Open(true);
  }
  RasterImage image;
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
  const int fileBits =
      targetBits_ == 1 || targetBits_ == 4 || targetBits_ == 8 ? targetBits_ : workingBits_;

  image.SetXDPI(resolutionX_);
  image.SetYDPI(resolutionY_);
  if (rotation_ != 0) image.RotateByAngle(static_cast<float>(rotation_), nullptr);
  image.SetXDPI(resolutionX_);
  image.SetYDPI(resolutionY_);
  if (targetWidth_ > 0 && targetHeight_ > 0) image.Resample(targetWidth_, targetHeight_, 1);

  detail::EncodeOptions options;
  options.jpegQuality = static_cast<uint8_t>(quality_);
  options.tiffCompression = ResolveTiffCompression(compression_, fileBits);
  bool written = false;
  if (multiPage_) {
    if (multiPageFile_ == nullptr) *error = "the multi-page file could not be created";
    written =
        multiPageFile_ != nullptr && multiPageTiff_.Append(image, multiPageFile_, options, error);
    if (written) ++multiPagePages_;
    if (!written && multiPageOutput_ != nullptr) systemError_ = multiPageOutput_->SystemError();
    // The persistent writer lives on: its spill file goes with the page.
    if (!spillFileName_.empty()) DeleteSpillFile();
  } else if (path == nullptr) {
    *error = kNoOutputPath;
  } else if (std::strlen(path) > kMaxPathChars) {
    // A longer path is refused rather than cut into the name of another file.
    *error = "output path too long";
  } else {
    image.SetJpegQuality(options.jpegQuality);
    image.SetCodecOption(options.tiffCompression, ImageFormat::Tiff);
    written = SaveImage(image, path, ImageFormat::Tiff, error);
  }
  return written;
}

bool ImageWriter::CloseMultiPageTiff() {
  multiPageTiff_.Close();
  multiPageFile_ = nullptr;
  bool placed = true;
  if (multiPageOutput_ != nullptr) {
    // A file without a page is not put in place; its pages failed already.
    placed = multiPageOutput_->Commit(multiPagePages_ > 0) || multiPagePages_ == 0;
    if (!placed) systemError_ = multiPageOutput_->SystemError();
    multiPageOutput_.reset();
  }
  multiPagePages_ = 0;
  return placed;
}

}  // namespace rastello

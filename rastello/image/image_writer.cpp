// ImageWriter: configuration, the page's way into an image object, and the
// BMP, PNG, GIF, PCX and JPEG outputs.
#include "rastello/image/image_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/paths.h"
#include "platform/tick_count.h"
#include "rastello/image/color_quantizer.h"
#include "rastello/image/raster_image_internal.h"
#include "rastello/image/output_file_guard.h"

namespace rastello {

namespace {

bool IsPaletteDepth(int bits) { return bits == 1 || bits == 4 || bits == 8; }

int64_t PixelBytes24(int width, int height) { return static_cast<int64_t>(width) * height * 3; }

// Writes all of `bytes`, resuming after partial writes.
bool WriteAll(int fd, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    const ssize_t written = ::write(fd, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    count -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

ImageWriter::ImageWriter() = default;

ImageWriter::~ImageWriter() {
  CloseMultiPageTiff();
  DeleteSpillFile();
}

int ImageWriter::PaletteSizeForBits(int bits) {
  switch (bits) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    default:
      return 0;
  }
}

bool ImageWriter::CanTakePage(int width, int height) {
  std::string refusal;
  return width > 0 && height > 0 &&
         detail::CreationAllowed(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 24,
                                 &refusal);
}

void ImageWriter::Configure(const PageSettings& page) {
  width_ = page.width;
  height_ = page.height;
  grey_ = page.grey != 0 ? 1 : 0;
  multiPage_ = page.multiPage != 0 ? 1 : 0;
  outputType_ =
      (page.outputType >= OutputBmp && page.outputType <= OutputPcx) ? page.outputType : OutputBmp;

  const int requestedBits = page.requestedBits;
  int depth = IsPaletteDepth(requestedBits) ? requestedBits : (outputType_ == OutputGif ? 8 : 24);
  if (outputType_ == OutputJpeg) depth = grey_ ? 8 : 24;
  targetBits_ = IsPaletteDepth(depth) ? depth : 0;
  workingBits_ = 24;

  if (page.outputPath != nullptr) outputPath_ = page.outputPath;
  AttachBmpImage(page.bmpImage);
  SetDpiX(page.resolutionX);
  SetDpiY(page.resolutionY);
  if (PixelBytes24(width_, height_) > static_cast<int64_t>(kSpillThresholdBytes)) SpillToTempFile();
}

void ImageWriter::AttachBmpImage(const BmpImage& page) {
  const int64_t rowBytes = (static_cast<int64_t>(workingBits_) * width_ + 31) / 32 * 4;
  rowBytes_ = static_cast<int>(rowBytes);
  headerBytes_ = 40 + 4 * PaletteSizeForBits(workingBits_);
  imageBytes_ = static_cast<int>(rowBytes * height_);
  page_ = page.header;
  pageRows_ = page.rows;
  pageSize_ = page.size;
  infoHeader_ = page.header != nullptr ? page.header + 14 : nullptr;
}

void ImageWriter::SetDpiX(int dpi) {
  // The header must lie inside the attached bytes to be changed in place.
  if (page_ == nullptr || pageSize_ < 54) return;
  resolutionX_ = dpi < 72 ? 72 : (dpi > 600 ? 600 : dpi);
  const int32_t pels = DpiToPelsPerMeter(resolutionX_);
  std::memcpy(page_ + 38, &pels, sizeof(pels));
}

void ImageWriter::SetDpiY(int dpi) {
  if (page_ == nullptr || pageSize_ < 54) return;
  resolutionY_ = dpi < 72 ? 72 : (dpi > 600 ? 600 : dpi);
  const int32_t pels = DpiToPelsPerMeter(resolutionY_);
  std::memcpy(page_ + 42, &pels, sizeof(pels));
}

void ImageWriter::SetCompression(int selector) { compression_ = selector; }

void ImageWriter::SetQuality(int quality) {
  quality_ = quality <= 0 ? 1 : (quality > 100 ? 100 : quality);
}

void ImageWriter::SetRotation(int degrees) { rotation_ = degrees; }

void ImageWriter::SetTargetSize(int width, int height) {
  if (width > 0) targetWidth_ = width;
  if (height > 0) targetHeight_ = height;
}

void ImageWriter::SpillToTempFile() {
  if (page_ == nullptr || pageSize_ <= 0) return;
  const std::string folder = platform::UserTempFolder();
  if (folder.empty()) return;
  // The name is the tick count; should a file of that name exist, the next
  // free number is taken. The file is created exclusively, never through a
  // link, and readable by the user alone.
  uint32_t number = platform::TickCount();
  int fd = -1;
  std::string name;
  for (int attempt = 0; attempt < 1000 && fd < 0; ++attempt, ++number) {
    name = folder + "AP_" + std::to_string(number) + ".bmp";
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return;
  }
  if (fd < 0) return;
  // The header and then the rows: the BMP file, wherever the rows lie.
  const size_t headerBytes = pageSize_ < BmpImage::kHeaderSize ? pageSize_ : BmpImage::kHeaderSize;
  const size_t rowBytes = static_cast<size_t>(pageSize_) - headerBytes;
  const bool written =
      WriteAll(fd, page_, headerBytes) &&
      (rowBytes == 0 || (pageRows_ != nullptr && WriteAll(fd, pageRows_, rowBytes)));
  if (::close(fd) != 0 || !written) {
    // A partial copy is of no use: the page is then taken from memory.
    ::unlink(name.c_str());
    return;
  }
  spillFileName_ = name;
}

void ImageWriter::DeleteSpillFile() {
  page_ = nullptr;
  pageRows_ = nullptr;
  infoHeader_ = nullptr;
  if (!spillFileName_.empty()) {
    ::unlink(spillFileName_.c_str());
    spillFileName_.clear();
  }
}

void ImageWriter::TakePageIn(RasterImage& image) {
  if (!spillFileName_.empty() &&
      PixelBytes24(width_, height_) > static_cast<int64_t>(kSpillThresholdBytes)) {
    image.LoadBmpFile(spillFileName_);
    return;
  }
  if (infoHeader_ == nullptr || pageSize_ < 14) return;
  // The import reads no further than the attached bytes.
  int64_t size = static_cast<int64_t>(headerBytes_) + imageBytes_;
  if (size > pageSize_ - 14) size = pageSize_ - 14;
  if (size < 0) size = 0;
  // The image reads the page where it is; it copies the pixels only when
  // it is about to change them (a reduction, rotation or resampling makes
  // a new picture anyway).
  image.CreateFromDibInPlace(infoHeader_, static_cast<uint32_t>(size), pageRows_);
}

void ImageWriter::ReduceToTargetBits(RasterImage& image) {
  if (!IsPaletteDepth(targetBits_)) return;
  if (grey_ && targetBits_ != 1) image.GrayScale();
  ReduceWithQuantizer(image, static_cast<uint32_t>(targetBits_));
}

// The writer of each output type; Configure keeps the type within the table.
const ImageWriter::TypeWriter ImageWriter::kWriters[] = {
    {OutputBmp, &ImageWriter::WriteBmp},   {OutputEmf, &ImageWriter::WriteEmf},
    {OutputWmf, &ImageWriter::WriteWmf},   {OutputJpeg, &ImageWriter::WriteJpeg},
    {OutputPng, &ImageWriter::WritePng},   {OutputGif, &ImageWriter::WriteGif},
    {OutputTiff, &ImageWriter::WriteTiff}, {OutputPcx, &ImageWriter::WritePcx},
};

WriteResult ImageWriter::Write(const char* outputPath) {
  WriteResult result;
  auto write = &ImageWriter::WriteBmp;
  for (const TypeWriter& entry : kWriters) {
    if (entry.type == outputType_) write = entry.write;
  }
  systemError_ = 0;
  result.written = (this->*write)(outputPath, &result.error);
  result.systemError = result.written ? 0 : systemError_;
  return result;
}

bool ImageWriter::WriteBmp(const char* path, std::string* error) {
  return WriteRaster(path, ImageFormat::Bmp, error);
}
bool ImageWriter::WritePng(const char* path, std::string* error) {
  return WriteRaster(path, ImageFormat::Png, error);
}
bool ImageWriter::WriteGif(const char* path, std::string* error) {
  return WriteRaster(path, ImageFormat::Gif, error);
}
bool ImageWriter::WritePcx(const char* path, std::string* error) {
  return WriteRaster(path, ImageFormat::Pcx, error);
}

bool ImageWriter::SaveImage(RasterImage& image, const char* path, ImageFormat format,
                            std::string* error) {
  if (image.Save(path, format)) return true;
  *error = image.GetLastError();
  systemError_ = image.GetLastSystemError();
  return false;
}

bool ImageWriter::WriteRaster(const char* path, ImageFormat format, std::string* error) {
  if (path == nullptr) {
    *error = kNoOutputPath;
    return false;
  }
  RasterImage image;
  TakePageIn(image);
  ReduceToTargetBits(image);
  if (rotation_ != 0) image.RotateByAngle(static_cast<float>(rotation_), nullptr);
  image.SetXDPI(resolutionX_);
  image.SetYDPI(resolutionY_);
  if (targetWidth_ > 0 && targetHeight_ > 0) image.Resample(targetWidth_, targetHeight_, 1);
  // A page that could not be taken in fails here as well.
  return SaveImage(image, path, format, error);
}

bool ImageWriter::WriteJpeg(const char* path, std::string* error) {
  if (path == nullptr) {
    *error = kNoOutputPath;
    return false;
  }
  RasterImage image;
  TakePageIn(image);
  if (rotation_ != 0) image.RotateByAngle(static_cast<float>(rotation_), nullptr);
  image.SetXDPI(resolutionX_);
  image.SetYDPI(resolutionY_);
  image.SetCodecOption(RasterImage::kJpegOptionOptimize | RasterImage::kJpegOptionProgressive,
                       ImageFormat::Jpeg);
  image.SetJpegQuality(static_cast<uint8_t>(quality_));
  if (grey_) image.GrayScale();
  if (targetWidth_ > 0 && targetHeight_ > 0) image.Resample(targetWidth_, targetHeight_, 1);
  return SaveImage(image, path, ImageFormat::Jpeg, error);
}

}  // namespace rastello

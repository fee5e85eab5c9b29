// ImageWriter: turns one rendered page (a BmpImage) into one output file.
// A writer lives for one page, except the persistent writer of a document,
// which receives every page of a multi-page TIFF and keeps that file open.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "rastello/image/raster_image.h"
#include "rastello/rastello.h"

namespace rastello {

class TiffImage;

// Pages whose 24-bit pixel data exceeds this many bytes go through a spill file.
constexpr int64_t kSpillThresholdBytes = 268435456;

class ImageWriter {
 public:
  ImageWriter();
  ~ImageWriter();
  ImageWriter(const ImageWriter&) = delete;
  ImageWriter& operator=(const ImageWriter&) = delete;

  int Configure(int width, int height, int requestedBits, int grey, int outputType,
                const char* outputPath, uint8_t* bmpImage, int bmpImageSize, int multiPage,
                int resolutionX, int resolutionY);
  void SetCompression(int selector);
  void SetQuality(int quality);
  void SetRotation(int degrees);
  void SetTargetSize(int width, int height);
  // True when the page's file (or its page of a multi-page TIFF) was written
  // in full.
  bool Write(const char* outputPath);
  void DeleteSpillFile();

  static int PaletteSizeForBits(int bits);

  // Read access for tests and for the writers in other files.
  int width() const { return width_; }
  int height() const { return height_; }
  int targetBits() const { return targetBits_; }
  int workingBits() const { return workingBits_; }
  int resolutionX() const { return resolutionX_; }
  int resolutionY() const { return resolutionY_; }
  int quality() const { return quality_; }
  int outputType() const { return outputType_; }
  int grey() const { return grey_; }
  const std::string& spillFileName() const { return spillFileName_; }

 private:
  void AttachBmpImage(uint8_t* start, int byteSize);
  void SetDpiX(int dpi);
  void SetDpiY(int dpi);
  void SpillToTempFile();
  // Takes the page into `image`: from the spill file when the page was
  // spilled, otherwise from memory through CreateFromDib.
  void TakePageIn(RasterImage& image);
  // Greyscale conversion and palette reduction to the target bits.
  void ReduceToTargetBits(RasterImage& image);

  int WriteBmp(const char* path);
  int WritePng(const char* path);
  int WriteGif(const char* path);
  int WritePcx(const char* path);
  int WriteRaster(const char* path, ImageFormat format);
  int WriteJpeg(const char* path);
  int WriteEmf(const char* path);
  int WriteWmf(const char* path);
  int WriteTiff(const char* path);
  // Ends an open multi-page TIFF: closes the TIFF handle, then the file.
  void CloseMultiPageTiff();

  uint8_t* page_ = nullptr;  // the attached BmpImage; owned by the page bitmap
  int pageSize_ = 0;
  uint8_t* infoHeader_ = nullptr;  // page_ + 14
  std::string spillFileName_;
  std::string outputPath_;
  int outputType_ = OutputBmp;
  int width_ = 0;
  int height_ = 0;
  int workingBits_ = 24;
  int resolutionX_ = 120;
  int resolutionY_ = 120;
  int quality_ = 75;
  int rotation_ = 0;
  int compression_ = 0;
  int grey_ = 0;
  int multiPage_ = 0;
  int targetWidth_ = 0;
  int targetHeight_ = 0;
  int headerBytes_ = 0;
  int imageBytes_ = 0;
  int rowBytes_ = 0;
  int targetBits_ = 0;
  FILE* multiPageFile_ = nullptr;  // the open multi-page TIFF
  std::unique_ptr<TiffImage> tiffImage_;
};

}  // namespace rastello

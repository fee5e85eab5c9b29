// ImageWriter: turns one rendered page (a BmpImage) into one output file.
// A writer lives for one page, except the persistent writer of a document,
// which receives every page of a multi-page TIFF and keeps that file open.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "rastello/bmp_image.h"
#include "rastello/image/raster_image.h"
#include "rastello/image/tiff_pages.h"
#include "rastello/rastello.h"

namespace rastello {

class OutputFileGuard;

// Pages whose 24-bit pixel data exceeds this many bytes go through a spill file.
constexpr int64_t kSpillThresholdBytes = 268435456;

// One page as ImageWriter::Configure takes it, with the document's options.
struct PageSettings {
  int width = 0;
  int height = 0;
  int requestedBits = 24;
  int grey = 0;
  int outputType = OutputBmp;
  const char* outputPath = nullptr;  // null keeps the path of the last page
  BmpImage bmpImage;                 // the page; not owned
  int multiPage = 0;
  int resolutionX = 120;
  int resolutionY = 120;
};

// What ImageWriter::Write did: the page's file written, or why it was not.
struct WriteResult {
  bool written = false;
  std::string error;
  // The errno value of the step of the system's that failed (the file or
  // its folder refused, a full disk), or 0 when none did.
  int systemError = 0;
};

class ImageWriter {
 public:
  ImageWriter();
  ~ImageWriter();
  ImageWriter(const ImageWriter&) = delete;
  ImageWriter& operator=(const ImageWriter&) = delete;

  void Configure(const PageSettings& page);
  void SetCompression(int selector);
  void SetQuality(int quality);
  void SetRotation(int degrees);
  void SetTargetSize(int width, int height);
  // Written when the page's file (or its page of a multi-page TIFF) was
  // written in full; otherwise the reason.
  WriteResult Write(const char* outputPath);
  void DeleteSpillFile();
  // Ends an open multi-page TIFF: closes the TIFF handle, then the file,
  // which takes its name when pages were written to it. False when written
  // pages could not take the name (LastSystemError says why).
  bool CloseMultiPageTiff();
  // The systemError of the last Write, or of the last CloseMultiPageTiff
  // that failed.
  int LastSystemError() const { return systemError_; }

  static int PaletteSizeForBits(int bits);
  // Whether a page of this size can be taken into an image object at all;
  // every writer takes the page in at 24 bits first.
  static bool CanTakePage(int width, int height);

 private:
  void AttachBmpImage(const BmpImage& page);
  void SetDpiX(int dpi);
  void SetDpiY(int dpi);
  void SpillToTempFile();
  // Takes the page into `image`: from the spill file when the page was
  // spilled, otherwise from memory through CreateFromDib.
  void TakePageIn(RasterImage& image);
  static constexpr const char* kNoOutputPath = "no output path";
  // Saves `image` as `path`; on failure *error gets the image's reason, and
  // systemError_ the system's.
  bool SaveImage(RasterImage& image, const char* path, ImageFormat format, std::string* error);
  // Greyscale conversion and palette reduction to the target bits.
  void ReduceToTargetBits(RasterImage& image);

  struct TypeWriter {
    int type;
    bool (ImageWriter::*write)(const char* path, std::string* error);
  };
  static const TypeWriter kWriters[];

  bool WriteBmp(const char* path, std::string* error);
  bool WritePng(const char* path, std::string* error);
  bool WriteGif(const char* path, std::string* error);
  bool WritePcx(const char* path, std::string* error);
  bool WriteRaster(const char* path, ImageFormat format, std::string* error);
  bool WriteJpeg(const char* path, std::string* error);
  bool WriteEmf(const char* path, std::string* error);
  bool WriteWmf(const char* path, std::string* error);
  bool WriteTiff(const char* path, std::string* error);

  uint8_t* page_ = nullptr;      // the attached BmpImage's header; owned by the page bitmap
  uint8_t* pageRows_ = nullptr;  // its pixel rows, wherever they lie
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
  FILE* multiPageFile_ = nullptr;                     // the open multi-page TIFF
  std::unique_ptr<OutputFileGuard> multiPageOutput_;  // its file until it takes its name
  int multiPagePages_ = 0;                            // the pages written into it
  MultiPageTiff multiPageTiff_;                       // the handle on it
  int systemError_ = 0;  // the system's error that failed the last write, or 0
};

}  // namespace rastello

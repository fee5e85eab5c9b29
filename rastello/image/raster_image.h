// RasterImage: the image object of the writers. It holds one picture as a
// packed device-independent bitmap in a single buffer: a 40-byte info header,
// the palette (2, 16 or 256 entries for 1, 4 and 8 bits; none for 24 bits)
// and the pixel rows, bottom row first, each padded to a multiple of 4 bytes.
// Row y = 0 is the bottom row of the picture.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace rastello {

// Little-endian on disk and in memory on this platform; the layout matches
// the 40-byte BITMAPINFOHEADER.
#pragma pack(push, 1)
struct BitmapInfoHeader {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};
struct RgbQuad {
  uint8_t rgbBlue;
  uint8_t rgbGreen;
  uint8_t rgbRed;
  uint8_t rgbReserved;
};
#pragma pack(pop)
static_assert(sizeof(BitmapInfoHeader) == 40, "info header is 40 bytes");
static_assert(sizeof(RgbQuad) == 4, "palette entry is 4 bytes");

// The file formats the image can be saved in.
enum class ImageFormat { Unknown = 0, Bmp, Gif, Jpeg, Png, Tiff, Pcx };

// Pixel data larger than this is refused by Create.
constexpr uint64_t kMaxImageBytes = 268435456;

// Pels per metre <-> dots per inch, as stored in bitmap headers.
int32_t DpiToPelsPerMeter(int dpi);
int PelsPerMeterToDpi(int32_t pelsPerMeter);  // 72 when 0

class RasterImage {
 public:
  RasterImage();
  ~RasterImage();
  RasterImage(const RasterImage&) = delete;
  RasterImage& operator=(const RasterImage&) = delete;

  // Allocates an image; bpp is rounded up to 1, 4, 8 or 24. The palette is
  // zeroed, pixel bytes are left as allocated. Refuses (with the last-error
  // texts "CxImage::Create : width and height must be greater than zero",
  // "CXIMAGE_MAX_MEMORY exceeded", "CxImage::Create can't allocate memory")
  // and then leaves the image empty.
  bool Create(uint32_t width, uint32_t height, uint32_t bpp,
              ImageFormat type = ImageFormat::Unknown);
  void Destroy();
  bool IsValid() const { return borrowed_ != nullptr || !dib_.empty(); }

  // Fills the image from a packed bitmap in memory (info header, palette,
  // optional bit-field masks, pixel data or run-length data). `rows`, when
  // given, is where the pixel data lies instead of right behind the header
  // (and palette or masks); `size` still counts it as if it lay there.
  bool CreateFromDib(const uint8_t* dib, uint32_t size, const uint8_t* rows = nullptr);
  // The same for an uncompressed 24-bit bitmap, which the image then reads
  // where it is instead of copying it: the header and rows must outlive the
  // image (or its next Create, Destroy or import). The pixels are copied the
  // first time they are about to change (GetBits without const, SetPixel*);
  // only the header's resolution fields are written in place, by SetXDPI
  // and SetYDPI. Any other bitmap is copied as CreateFromDib does.
  bool CreateFromDibInPlace(uint8_t* dib, uint32_t size, uint8_t* rows = nullptr);
  // Whether the pixels are read from a bitmap held by someone else.
  bool IsInPlace() const { return borrowed_ != nullptr; }
  // Loads a BMP file (file header followed by a packed bitmap).
  bool LoadBmpFile(const std::string& path);

  // Converts to 8 bits with a 256-level grey ramp.
  bool GrayScale();
  // Reduces to 1, 4 or 8 bits by the nearest palette colour. With no palette
  // and 1 bit, the two-entry palette black, white is used.
  bool DecreaseBpp(uint32_t bits, bool errorDiffusion, const RgbQuad* palette, uint32_t colors);

  // Turns the image by `angle` degrees (clockwise on screen for a positive
  // angle) into an image just large enough for it, reporting the new size.
  bool RotateWithSize(float angle, int* newWidth, int* newHeight, RasterImage* destination);
  bool RotateByAngle(float angle, RasterImage* destination);

  // Nearest-pixel resampling to exactly newWidth x newHeight (mode 1 = fast).
  bool Resample(int newWidth, int newHeight, int mode = 1);

  // Resolution in dots per inch; a value of 0 or less becomes 96. The info
  // header's pels per metre follow.
  void SetXDPI(int dpi);
  void SetYDPI(int dpi);
  int GetXDPI() const { return xdpi_; }
  int GetYDPI() const { return ydpi_; }

  uint32_t GetWidth() const;
  uint32_t GetHeight() const;
  uint32_t GetBpp() const;
  uint32_t GetEffWidth() const;   // bytes per padded row
  uint32_t GetNumColors() const;  // palette entries: 2, 16, 256 or 0
  bool IsGrayScale() const;       // palette image whose entries form a grey ramp
  BitmapInfoHeader* GetInfoHeader();
  const BitmapInfoHeader* GetInfoHeader() const;
  RgbQuad* GetPalette();  // null for 24 bits
  const RgbQuad* GetPalette() const;
  uint8_t* GetBits(uint32_t row = 0);  // start of pixel row `row` (0 = bottom)
  const uint8_t* GetBits(uint32_t row = 0) const;
  // The packed bitmap: the info header and palette, followed by the pixel
  // rows in the same block unless the image reads a page in place whose
  // rows lie elsewhere; GetBits finds the rows either way.
  const uint8_t* GetDib() const { return Dib(); }
  size_t GetDibSize() const { return borrowed_ != nullptr ? borrowedSize_ : dib_.size(); }

  // Pixel access, bounds-checked: out-of-range reads give index 0 / black.
  uint8_t GetPixelIndex(int x, int y) const;
  RgbQuad GetPixelColor(int x, int y) const;  // palette colour for palette images
  void SetPixelIndex(int x, int y, uint8_t index);
  void SetPixelColor(int x, int y, RgbQuad color);

  const std::string& GetLastError() const { return lastError_; }
  // The errno value of the step of the system's that failed the last Save
  // (see OutputFileGuard::SystemError), or 0.
  int GetLastSystemError() const { return lastSystemError_; }

  // Encoder options.
  void SetJpegQuality(uint8_t quality) { jpegQuality_ = quality; }
  uint8_t GetJpegQuality() const { return jpegQuality_; }
  // For TIFF the option is the compression code; for JPEG a set of
  // kJpegOption* flags.
  void SetCodecOption(uint32_t option, ImageFormat format);
  uint32_t GetCodecOption(ImageFormat format) const;

  // Encodes to an open stream, or creates `path` ("wb") and encodes into it.
  bool Encode(FILE* stream, ImageFormat format);
  bool Save(const std::string& path, ImageFormat format);

  static constexpr uint32_t kJpegOptionOptimize = 1;
  static constexpr uint32_t kJpegOptionProgressive = 2;

 protected:
  // The packed bitmap: the image's own (dib_), or a block it reads in place.
  uint8_t* Dib() { return borrowed_ != nullptr ? borrowed_ : dib_.data(); }
  const uint8_t* Dib() const { return borrowed_ != nullptr ? borrowed_ : dib_.data(); }
  // Takes over `other`'s bitmap as its own; `other` is left with this one's.
  void TakeDibOf(RasterImage& other);
  // Copies a bitmap read in place into the image's own memory.
  void OwnPixels();

  std::vector<uint8_t> dib_;         // info header + palette + pixel rows
  uint8_t* borrowed_ = nullptr;      // the header of a bitmap read in place, or null
  uint8_t* borrowedRows_ = nullptr;  // and its pixel rows
  size_t borrowedSize_ = 0;          // the header's and the rows' bytes
  int xdpi_ = 96;
  int ydpi_ = 96;
  uint8_t jpegQuality_ = 90;
  uint32_t jpegOptions_ = 0;
  uint32_t tiffCompression_ = 0;
  ImageFormat type_ = ImageFormat::Unknown;
  std::string lastError_;
  int lastSystemError_ = 0;

 private:
  // Create, with the pixel rows copied from `pixels` (RowBytes * height
  // bytes) instead of zeroed when it is not null.
  bool CreateWithPixels(uint32_t width, uint32_t height, uint32_t bpp, ImageFormat type,
                        const uint8_t* pixels);
};

}  // namespace rastello

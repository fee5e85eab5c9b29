/*
 * Writes one picture as one TIFF page through libtiff. EncodeTiffImage first picks the photometric
 * interpretation, which for 1-bit pages may swap the palette and invert the pixels in place. It
 * then sets size, resolution, page and colour-map tags, then compression and its dependent tags,
 * and only then the final photometric value and strip size. Pixels go out as YCbCr strips for
 * 24-bit JPEG, or otherwise as scanlines with the top row first.
 */
#include "rastello/image/tiff_encoder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "rastello/image/tiff_compression.h"
#include "rastello/image/ycbcr_strip_writer.h"

namespace rastello {

namespace {

// The weights sum to 1024, so the shift gives a weighted mean in 0..255; white gives 255.
int GreyLevel(const RgbQuad& entry) {
  return (306 * entry.rgbRed + 601 * entry.rgbGreen + 117 * entry.rgbBlue) >> 10;
}

// A palette whose entry i is the grey (i, i, i) for every entry.
bool IsGreyRamp(const TiffPage& page) {
  if (page.palette == nullptr) return false;
  for (uint32_t i = 0; i < page.colors; ++i) {
    const RgbQuad& entry = page.palette[i];
    if (entry.rgbRed != i || entry.rgbGreen != i || entry.rgbBlue != i) return false;
  }
  return true;
}

// Min-is-white stores bit 0 as the lighter colour: make the picture say so.
void MakeZeroTheLighter(TiffPage& page) {
  if (page.palette == nullptr || page.colors < 2) return;
  // If entry 0 is already as light or lighter, nothing changes. Otherwise, swapping the entries
  // and inverting every byte leaves each pixel showing the same colour.
  if (GreyLevel(page.palette[0]) >= GreyLevel(page.palette[1])) return;
  std::swap(page.palette[0], page.palette[1]);
  for (size_t i = 0; i < page.bitsSize; ++i) page.bits[i] = static_cast<uint8_t>(~page.bits[i]);
}

// 1-bit pages are always min-is-white and 24-bit pages always RGB. 4- and 8-bit pages are
// min-is-black only when their palette is the exact grey ramp.
uint16_t ChoosePhotometric(TiffPage& page) {
  if (page.bitsPerPixel == 1) {
    MakeZeroTheLighter(page);
    return PHOTOMETRIC_MINISWHITE;
  }
  if (page.bitsPerPixel == 24) return PHOTOMETRIC_RGB;
  return IsGreyRamp(page) ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_PALETTE;
}

void SetColorMap(TIFF* tiff, const TiffPage& page) {
  // Entries past `colors` stay 0. Multiplying by 257 stretches 0..255 onto 0..65535, so 255
  // becomes 65535.
  uint16_t red[256] = {};
  uint16_t green[256] = {};
  uint16_t blue[256] = {};
  for (uint32_t i = 0; i < page.colors && i < 256; ++i) {
    red[i] = static_cast<uint16_t>(page.palette[i].rgbRed * 257);
    green[i] = static_cast<uint16_t>(page.palette[i].rgbGreen * 257);
    blue[i] = static_cast<uint16_t>(page.palette[i].rgbBlue * 257);
  }
  TIFFSetField(tiff, TIFFTAG_COLORMAP, red, green, blue);
}

void SetYCbCrJpegTags(TIFF* tiff, const YCbCrStripWriter& writer, int quality) {
  float referenceBlackWhite[6];
  std::memcpy(referenceBlackWhite, YCbCrStripWriter::kReferenceBlackWhite,
              sizeof referenceBlackWhite);
  float coefficients[3];
  std::memcpy(coefficients, YCbCrStripWriter::kCoefficients, sizeof coefficients);
  // Raw mode means the strips already hold YCbCr samples, which WriteYCbCrStrips supplies.
  TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RAW);
  TIFFSetField(tiff, TIFFTAG_REFERENCEBLACKWHITE, referenceBlackWhite);
  TIFFSetField(tiff, TIFFTAG_YCBCRSUBSAMPLING, writer.GetHorizontalSubsampling(),
               writer.GetVerticalSubsampling());
  TIFFSetField(tiff, TIFFTAG_YCBCRPOSITIONING, YCBCRPOSITION_CENTERED);
  TIFFSetField(tiff, TIFFTAG_YCBCRCOEFFICIENTS, coefficients);
  TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, quality);
}

// Rows top first through one reused buffer; 24-bit rows turn into RGB.
bool WriteScanlines(TIFF* tiff, const TiffPage& page) {
  // At least one byte is requested, so a null result always means the allocation failed.
  uint8_t* row = static_cast<uint8_t*>(std::malloc(page.rowBytes > 0 ? page.rowBytes : 1));
  if (row == nullptr) return false;
  for (uint32_t r = 0; r < page.height; ++r) {
    // Rows are stored bottom first, so written row r is stored row height-1-r; with height 3 the
    // first row written is stored row 2.
    std::memcpy(row, page.bits + static_cast<size_t>(page.height - 1 - r) * page.rowBytes,
                page.rowBytes);
    if (page.bitsPerPixel == 24) {
      // The swap works on the copy, turning blue-green-red into RGB order without touching the
      // page.
      for (uint32_t x = 0; x < page.width; ++x) std::swap(row[3 * x], row[3 * x + 2]);
    }
    if (TIFFWriteScanline(tiff, row, r, 0) < 0) {
      std::free(row);
      return false;
    }
  }
  std::free(row);
  return true;
}

}  // namespace

bool EncodeTiffImage(TIFF* tiff, TiffPage& page, bool multiPage, int pageNumber, int pageCount) {
  if (tiff == nullptr || page.bits == nullptr || page.width == 0 || page.height == 0) return false;
  const uint16_t samples = page.bitsPerPixel == 24 ? 3 : 1;
  const uint16_t bitsPerSample = static_cast<uint16_t>(page.bitsPerPixel / samples);
  // This runs before any tag is set, because for 1-bit pages it rewrites the pixels that are
  // written later.
  uint16_t photometric = ChoosePhotometric(page);

  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, page.width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, page.height);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bitsPerSample);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<double>(page.xdpi));
  TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<double>(page.ydpi));
  if (multiPage) {
    char pageName[32];
    std::snprintf(pageName, sizeof pageName, "Page %d", pageNumber);
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tiff, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(pageNumber),
                 static_cast<uint16_t>(pageCount));
    TIFFSetField(tiff, TIFFTAG_PAGENAME, pageName);
  } else {
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, 0);
  }
  if (photometric == PHOTOMETRIC_PALETTE) SetColorMap(tiff, page);

  const bool ycbcrJpeg = page.compression == kYCbCrJpegCompression;
  // kYCbCrJpegCompression is not a TIFF code, so libtiff is given plain JPEG (7).
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, ycbcrJpeg ? kTiffCompressionJpeg : page.compression);
  // JPEG pseudo-tags exist only once JPEG compression is chosen.
  YCbCrStripWriter ycbcr;
  if (page.compression == kTiffCompressionLzw && page.bitsPerPixel >= 8) {
    TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  } else if (ycbcrJpeg && photometric == PHOTOMETRIC_RGB) {
    ycbcr.InitLumaTables();
    SetYCbCrJpegTags(tiff, ycbcr, page.quality);
    photometric = PHOTOMETRIC_YCBCR;
  } else if (ycbcrJpeg && photometric == PHOTOMETRIC_MINISBLACK) {
    TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, page.quality);
  }
  // The photometric tag is set after the branches because the RGB JPEG case switches it to YCbCr.
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
  // Zero lets libtiff choose rows per strip from the tags already set, so this call must come
  // after them.
  const uint32_t rowsPerStrip = TIFFDefaultStripSize(tiff, 0);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);

  if (photometric == PHOTOMETRIC_YCBCR) {
    return ycbcr.WriteYCbCrStrips(tiff, page.bits, page.rowBytes, page.width, page.height,
                                  rowsPerStrip);
  }
  return WriteScanlines(tiff, page);
}

}  // namespace rastello

// The image options of one run and the documents it converts.
#pragma once

#include <string>

#include "platform/image_extensions.h"

namespace engine {

// The program's image types, in the order of the type combo boxes; the value
// is the combo index. The library's output type is the index plus one.
enum ImageType : int {
  kImageBmp = 0,
  kImageEmf = 1,
  kImageWmf = 2,
  kImageJpeg = 3,
  kImagePng = 4,
  kImageGif = 5,
  kImageTiff = 6,
  kImagePcx = 7,
};
inline constexpr int kImageTypeCount = platform::kImageTypeCount;

// The combo items, indexed by ImageType.
inline constexpr const char* kImageTypeNames[kImageTypeCount] = {
    "BMP", "EMF", "WMF", "JPEG", "PNG", "GIF", "TIFF", "PCX",
};

// The save dialog's filter of each type, indexed by ImageType.
inline constexpr const char* kSaveDialogFilters[kImageTypeCount] = {
    "BMP File(*.bmp)|*.bmp||",  "EMF File(*.emf)|*.emf||", "WMF File(*.wmf)|*.wmf||",
    "JPEG File(*.jpg)|*.jpg||", "PNG File(*.png)|*.png||", "GIF File(*.gif)|*.gif||",
    "TIFF File(*.tif)|*.tif||", "PCX File(*.pcx)|*.pcx||",
};

// The colour choices, in the order of the full colour list.
inline constexpr const char* kColorChoices[] = {
    "High Color (24bits)",  "256 Colorized (8bits)", "256 Grayscale (8bits)",
    "16 Colorized (4bits)", "16 Grayscale (4bits)",  "2 black/white (1bits)",
};
inline constexpr int kColorChoiceCount = 6;

// The bit depth a colour text asks for, compared without regard to case;
// any other text (the empty one too) is 24 bits. `grey` (may be null)
// receives whether the text asks for greys.
int BitsForColorText(const std::string& colorText, bool* grey);

// The compression radios, in the order of the page's radio group; the
// stored "compression" value is the radio index.
inline constexpr const char* kCompressionRadioLabels[] = {
    "None", "LZW", "Packbits", "RLE", "CCITT G3", "CCITT G4", "JPEG",
};
inline constexpr int kCompressionRadioCount = 7;

// The library's TIFF compression selector for the radio of `radioIndex`, so
// that every radio writes what its label says. An index outside the radios
// (-1: none selected) is passed on unchanged.
int CompressionSelectorForRadio(int radioIndex);

// The extension and the save dialog's filter of an image type. A type
// outside the table is BMP, as the library writes it.
const char* ExtensionForImageType(int type);
const char* SaveDialogFilterForImageType(int type);

// The image options of one run. Each converting page holds one; it is filled
// before a run starts and only read while the run goes on.
struct JobSettings {
  std::string sizeName;   // at most 31 bytes
  std::string colorText;  // at most 63 bytes; empty when no colour is chosen
  int customSize = 0;     // 1: send width and height as the image size
  int width = 0;
  int height = 0;
  int xdpi = 0;
  int ydpi = 0;
  int type = 0;  // ImageType
  int colorIndex = 0;
  int jpegQuality = 0;
  int compression = 0;  // radio index, -1 when none is selected
  int tiffQuality = 0;
  int multiPage = 0;  // 1: one multi-page TIFF per document
};

// One document of a run.
struct FileRecord {
  std::string path;
  std::string sizeText;  // "%d KB" in the file list, empty in the monitor
  int processed = 0;
};

}  // namespace engine

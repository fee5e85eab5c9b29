// The file extension of each image type, shared by the program (types 0 to
// 7) and its library (types 1 to 8), which number the types in the same
// order: BMP, EMF, WMF, JPEG, PNG, GIF, TIFF, PCX.
#pragma once

namespace platform {

inline constexpr int kImageTypeCount = 8;

// Indexed from 0, point included.
inline constexpr const char* kImageExtensions[kImageTypeCount] = {
    ".bmp", ".emf", ".wmf", ".jpg", ".png", ".gif", ".tif", ".pcx",
};

// The extension of the type at `index` (0 for BMP to 7 for PCX), point
// included; every other index gives the BMP one.
constexpr const char* ImageExtension(int index) {
  return index >= 0 && index < kImageTypeCount ? kImageExtensions[index] : kImageExtensions[0];
}

}  // namespace platform

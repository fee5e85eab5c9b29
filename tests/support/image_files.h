// What independent readers (netpbm's converters, tiffinfo) say about an
// image file, for tests that check what a conversion wrote.
#pragma once

#include <string>

namespace testsupport {

// Width and height of an image file read by an independent reader; {-1, -1}
// when the reader refused the file. The reader is chosen by the extension
// (.bmp, .png, .gif, .pcx, .jpg, .tif).
struct ImageSize {
  int width = -1;
  int height = -1;
  bool operator==(const ImageSize&) const = default;
};
ImageSize ReadImageSize(const std::string& path);

// The number of directories (pages) tiffinfo finds in a TIFF file; -1 when
// it refused the file.
int TiffPageCount(const std::string& path);

}  // namespace testsupport

// TiffImage: the image object of TIFF output. Besides the picture it can hold
// an open TIFF handle between the pages of a multi-page file.
#pragma once

#include "rastello/raster_image.h"

namespace rastello {

class TiffImage : public RasterImage {
 public:
  TiffImage() = default;
};

}  // namespace rastello

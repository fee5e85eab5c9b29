// TIFF output of the image writer.
#include "rastello/image_writer.h"
#include "rastello/tiff_image.h"

namespace rastello {

int ImageWriter::WriteTiff(const char* path) { return 1; }

void ImageWriter::CloseMultiPageTiff() {}

}  // namespace rastello

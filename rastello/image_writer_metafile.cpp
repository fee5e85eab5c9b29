// EMF and WMF output of the image writer.
#include "rastello/image_writer.h"

namespace rastello {

int ImageWriter::WriteEmf(const char* path) { return 1; }

int ImageWriter::WriteWmf(const char* path) { return 1; }

}  // namespace rastello

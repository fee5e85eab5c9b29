/*
 * Asks outside tools for an image's width, height or page count: netpbm converters and tiffinfo
 * run through RunCommand, and their text output is parsed here.
 */
#include "tests/support/image_files.h"

#include <cctype>
#include <filesystem>
#include <sstream>

#include "tests/support/test_files.h"

namespace testsupport {

namespace {

// Skips whitespace and comments between the fields of a netpbm header.
void SkipPnmSpace(std::istringstream& in) {
  while (in) {
    const int c = in.peek();
    if (c == '#') {
      std::string comment;
      std::getline(in, comment);
    } else if (std::isspace(c)) {
      in.get();
    } else {
      break;
    }
  }
}

ImageSize PnmSize(const std::string& pnm) {
  ImageSize size;
  if (pnm.size() < 2 || pnm[0] != 'P') return size;
  // Skips the two-byte magic number, such as P6, and reads width and height from the next 200
  // bytes, where they follow any whitespace and comments.
  std::istringstream in(pnm.substr(2, 200));
  SkipPnmSpace(in);
  int width = 0;
  int height = 0;
  in >> width;
  SkipPnmSpace(in);
  in >> height;
  if (!in || width <= 0 || height <= 0) return size;
  return {width, height};
}

ImageSize TiffSize(const std::string& path) {
  int status = -1;
  const std::string info = RunCommand({"tiffinfo", path}, &status);
  ImageSize size;
  const size_t at = info.find("Image Width: ");
  if (status != 0 || at == std::string::npos) return size;
  std::istringstream in(info.substr(at));
  std::string word;
  in >> word >> word >> size.width >> word >> word >> size.height;
  if (!in) return {};
  return size;
}

}  // namespace

ImageSize ReadImageSize(const std::string& path) {
  const std::string extension = std::filesystem::path(path).extension().string();
  if (extension == ".tif") return TiffSize(path);
  // Extensions are matched exactly, so .jpeg or .TIF gets no reader and gives {-1, -1}.
  const char* reader = extension == ".bmp"   ? "bmptopnm"
                       : extension == ".png" ? "pngtopnm"
                       : extension == ".gif" ? "giftopnm"
                       : extension == ".pcx" ? "pcxtoppm"
                       : extension == ".jpg" ? "jpegtopnm"
                                             : nullptr;
  if (reader == nullptr) return {};
  int status = -1;
  const std::string pnm = RunCommand({reader, path}, &status);
  if (status != 0) return {};
  return PnmSize(pnm);
}

int TiffPageCount(const std::string& path) {
  int status = -1;
  const std::string info = RunCommand({"tiffinfo", path}, &status);
  if (status != 0) return -1;
  int pages = 0;
  // Each directory that tiffinfo prints starts with this phrase; the search resumes one byte after
  // each hit.
  for (size_t at = info.find("TIFF Directory at"); at != std::string::npos;
       at = info.find("TIFF Directory at", at + 1)) {
    ++pages;
  }
  return pages;
}

}  // namespace testsupport

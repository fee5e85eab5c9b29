// Reading TIFF files back through independent programs: libtiff's tiffdump
// for the tags of every directory and netpbm's tifftopnm for the pixels.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace tifftest {

struct DumpedDirectory {
  std::map<int, std::string> values;  // tag number -> text between < and >
  std::map<int, int> counts;          // tag number -> value count
  std::vector<int> order;             // tags in file order

  bool Has(int tag) const { return values.count(tag) != 0; }
  std::string Value(int tag) const {
    auto it = values.find(tag);
    return it == values.end() ? std::string() : it->second;
  }
  long Number(int tag) const { return std::strtol(Value(tag).c_str(), nullptr, 10); }
};

// Every directory of the file as tiffdump lists it; *status gets tiffdump's exit status.
inline std::vector<DumpedDirectory> DumpTiff(const std::string& path, int* status = nullptr) {
  const std::string text = testsupport::RunCommand({"tiffdump", path}, status);
  std::vector<DumpedDirectory> directories;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("Directory ", 0) == 0) {
      directories.emplace_back();
      continue;
    }
    const size_t open = line.find(" (");
    const size_t close = line.find(") ", open == std::string::npos ? 0 : open);
    const size_t valueStart = line.find('<');
    if (directories.empty() || open == std::string::npos || close == std::string::npos ||
        valueStart == std::string::npos || line.back() != '>') {
      continue;
    }
    const int tag = std::atoi(line.c_str() + open + 2);
    // "... TYPE (n) count<values>"
    const size_t countStart = line.rfind(' ', valueStart);
    DumpedDirectory& directory = directories.back();
    directory.values[tag] = line.substr(valueStart + 1, line.size() - valueStart - 2);
    directory.counts[tag] = std::atoi(line.c_str() + countStart + 1);
    directory.order.push_back(tag);
  }
  return directories;
}

// The first luminance quantiser of the JPEG tables tells the quality:
// the base value 16 scaled by (200 - 2 q) % for q >= 50, by 5000 / q below.
inline int FirstLumaQuantiser(const std::string& path) {
  const auto dirs = DumpTiff(path);
  constexpr int kJpegTables = 347;
  if (dirs.empty() || !dirs[0].Has(kJpegTables)) return -1;
  // tiffdump shows the bytes as "0xff 00 0x43 ...".
  std::istringstream bytes(dirs[0].Value(kJpegTables));
  std::vector<long> values;
  for (std::string word; bytes >> word;) values.push_back(std::strtol(word.c_str(), nullptr, 0));
  for (size_t i = 0; i + 5 < values.size(); ++i) {
    if (values[i] != 0xFF || values[i + 1] != 0xDB) continue;
    // The precision nibble says 8-bit or 16-bit entries.
    const bool wide = (values[i + 4] >> 4) != 0;
    return wide && i + 6 < values.size() ? static_cast<int>(values[i + 5] * 256 + values[i + 6])
                                         : static_cast<int>(values[i + 5]);
  }
  return -1;
}

// One image of a netpbm stream: 1 channel for PBM/PGM, 3 for PPM; PBM is
// unpacked to 0 (white) and 1 (black) per pixel.
struct PnmImage {
  int width = 0;
  int height = 0;
  int channels = 0;
  int maxValue = 0;
  bool bitmap = false;
  std::vector<uint8_t> samples;  // top row first
  int At(int x, int y, int channel = 0) const {
    return samples[(static_cast<size_t>(y) * width + x) * channels + channel];
  }
};

namespace detail {
inline int ReadNumber(const std::string& data, size_t* position) {
  while (*position < data.size()) {
    const char c = data[*position];
    if (c == '#') {
      while (*position < data.size() && data[*position] != '\n') ++*position;
    } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      ++*position;
    } else {
      break;
    }
  }
  int value = 0;
  while (*position < data.size() && data[*position] >= '0' && data[*position] <= '9') {
    value = value * 10 + (data[*position] - '0');
    ++*position;
  }
  return value;
}
}  // namespace detail

// Every image of the file, decoded by tifftopnm (binary P4, P5, P6, 8 bits).
// tifftopnm does not read YCbCr: such files go through libtiff's RGBA reader
// (tiff2rgba) first.
inline std::vector<PnmImage> DecodeTiff(const std::string& path) {
  int status = 0;
  std::string data = testsupport::RunCommand({"tifftopnm", path}, &status);
  if (status != 0) {
    const std::string rgba = path + ".rgba.tif";
    testsupport::RunCommand({"tiff2rgba", "-n", path, rgba}, &status);
    if (status == 0) data = testsupport::RunCommand({"tifftopnm", rgba}, &status);
    std::remove(rgba.c_str());
  }
  std::vector<PnmImage> images;
  size_t position = 0;
  while (status == 0 && position + 2 < data.size() && data[position] == 'P') {
    const char kind = data[position + 1];
    position += 2;
    PnmImage image;
    image.width = detail::ReadNumber(data, &position);
    image.height = detail::ReadNumber(data, &position);
    image.bitmap = kind == '4';
    image.maxValue = image.bitmap ? 1 : detail::ReadNumber(data, &position);
    image.channels = kind == '6' ? 3 : 1;
    ++position;  // the single white space before the raster
    const size_t pixels = static_cast<size_t>(image.width) * image.height;
    if (image.bitmap) {
      const size_t rowBytes = (static_cast<size_t>(image.width) + 7) / 8;
      if (position + rowBytes * image.height > data.size()) break;
      for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
          const uint8_t byte = static_cast<uint8_t>(data[position + y * rowBytes + x / 8]);
          image.samples.push_back((byte >> (7 - x % 8)) & 1);
        }
      }
      position += rowBytes * image.height;
    } else {
      const size_t bytes = pixels * image.channels;
      if (image.maxValue > 255 || position + bytes > data.size()) break;
      image.samples.assign(data.begin() + position, data.begin() + position + bytes);
      position += bytes;
    }
    images.push_back(std::move(image));
  }
  return images;
}

}  // namespace tifftest

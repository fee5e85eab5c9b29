// BmpImage: one rendered page as a bottom-up 24-bit BMP file in memory, in
// two pieces: the 54-byte header (file header, then info header) and the
// pixel rows, bottom row first, each padded to 4 bytes. The renderer hands
// the rows out where the raster engine drew them, so they need not follow
// the header in memory; written one after the other, the two pieces are the
// BMP file.
#pragma once

#include <cstdint>

namespace rastello {

struct BmpImage {
  uint8_t* header = nullptr;  // 54 bytes
  uint8_t* rows = nullptr;    // |row size| x height bytes
  int size = 0;               // the file's size: 54 + the rows' bytes

  static constexpr int kHeaderSize = 54;

  // A BmpImage held in one block, its rows right behind its header (as a
  // BMP file read into memory holds it).
  static BmpImage InOneBlock(uint8_t* start, int size) {
    return {start, start != nullptr ? start + kHeaderSize : nullptr, size};
  }
};

}  // namespace rastello

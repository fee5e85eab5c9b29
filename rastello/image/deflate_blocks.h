// The block structure of a raw deflate stream, found without inflating it.
//
// Joining streams compressed apart needs to know where the final block of
// each begins (its final mark is cleared) and where it ends (an empty stored
// block follows). Inflating the whole stream to learn that writes every byte
// of the data again; walking the blocks only reads their headers, skips
// stored blocks by their length and decodes the symbols of Huffman blocks
// without copying a byte of what they stand for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rastello {

struct DeflateBlocks {
  // In bits from the stream's first byte (bit 0 is its lowest bit): where
  // each block begins, in order, and the bit just after the final block's
  // end (before the zero bits that fill its last byte).
  std::vector<uint64_t> starts;
  uint64_t end = 0;
};

// Walks a raw deflate stream up to the end of its final block. False when
// the bytes are not a valid stream or end before its final block does (the
// checks are zlib's own, but distances are not checked against the data
// before them).
bool WalkDeflateBlocks(const uint8_t* data, size_t size, DeflateBlocks* blocks);

}  // namespace rastello

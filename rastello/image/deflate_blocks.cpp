#include "rastello/image/deflate_blocks.h"

#include <cstring>

namespace rastello {

namespace {

constexpr int kMaxCodeBits = 15;
// Codes up to this long are decoded by one look-up; longer ones, which are
// rare by their very length, by counting through the canonical code.
constexpr int kLookupBits = 10;

// The extra bits after each length symbol (257 to 285) and distance symbol.
constexpr uint8_t kLengthExtraBits[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                          2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint8_t kDistanceExtraBits[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                            6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order the lengths of the code-length code are sent in.
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                          11, 4,  12, 3, 13, 2, 14, 1, 15};

// Reads the stream's bits from the lowest of each byte up. Past the end it
// reads zero bytes, and stops once it has read more of them than any valid
// stream could need to look ahead.
class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // Makes at least 56 bits available; false when far past the end.
  bool Refill() {
    if (next_ + 8 <= size_) {
      uint64_t word;
      std::memcpy(&word, data_ + next_, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
      word = __builtin_bswap64(word);
#endif
      // The bytes that only partly fit are read again by the next refill.
      bits_ |= word << count_;
      next_ += (63 - count_) >> 3;
      count_ |= 56;
      return true;
    }
    while (count_ <= 56) {
      if (next_ < size_) bits_ |= uint64_t{data_[next_]} << count_;
      ++next_;
      count_ += 8;
    }
    return next_ <= size_ + 16;
  }

  uint64_t bits() const { return bits_; }
  uint32_t Peek(unsigned count) const {
    return static_cast<uint32_t>(bits_ & ((uint64_t{1} << count) - 1));
  }
  void Drop(unsigned count) {
    bits_ >>= count;
    count_ -= count;
  }
  uint64_t position() const { return uint64_t{next_} * 8 - count_; }

  // Drops the bits up to the next byte boundary.
  void AlignToByte() { Drop(count_ & 7); }

  // Moves on `bytes` bytes from a byte boundary; false past the end.
  bool SkipBytes(size_t bytes) {
    const uint64_t at = position() / 8;
    if (at > size_ || bytes > size_ - at) return false;
    next_ = static_cast<size_t>(at) + bytes;
    bits_ = 0;
    count_ = 0;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t next_ = 0;    // the next byte to read into bits_
  uint64_t bits_ = 0;  // the bits read and not yet used, the next in the lowest bit
  unsigned count_ = 0;
};

enum class CodeKind { CodeLengths, LiteralsAndLengths, Distances };

// A canonical Huffman code for decoding.
class HuffmanCode {
 public:
  // Builds the code from the lengths of its symbols' codes (0: unused),
  // refusing what zlib refuses: an over-subscribed code, or an incomplete
  // one unless it is a single code of one bit (a code-length code must be
  // complete). A code with no symbols builds, and decodes nothing.
  bool Build(const uint8_t* lengths, int symbolCount, CodeKind kind) {
    uint16_t count[kMaxCodeBits + 1] = {};
    for (int s = 0; s < symbolCount; ++s) ++count[lengths[s]];
    count[0] = 0;
    int longest = kMaxCodeBits;
    while (longest > 0 && count[longest] == 0) --longest;
    std::memset(lookup_, 0, sizeof lookup_);
    std::memcpy(count_, count, sizeof count_);
    if (longest == 0) return true;
    int left = 1;
    for (int len = 1; len <= kMaxCodeBits; ++len) {
      left = (left << 1) - count[len];
      if (left < 0) return false;
    }
    if (left > 0 && (kind == CodeKind::CodeLengths || longest != 1)) return false;

    // Symbols in canonical order: by code length, then by value.
    uint16_t offset[kMaxCodeBits + 2] = {};
    for (int len = 1; len <= kMaxCodeBits; ++len) offset[len + 1] = offset[len] + count[len];
    for (int s = 0; s < symbolCount; ++s) {
      if (lengths[s] != 0) symbols_[offset[lengths[s]]++] = static_cast<uint16_t>(s);
    }
    // Every short code fills the look-up entries that begin with its bits
    // (sent from the code's highest bit down, so reversed in the table).
    uint32_t code = 0;
    int index = 0;
    for (int len = 1; len <= kLookupBits && len <= longest; ++len) {
      for (int i = 0; i < count[len]; ++i, ++index, ++code) {
        uint32_t reversed = 0;
        for (int b = 0; b < len; ++b) reversed |= ((code >> b) & 1u) << (len - 1 - b);
        const uint16_t entry = static_cast<uint16_t>(symbols_[index] << 4 | len);
        for (uint32_t at = reversed; at < (1u << kLookupBits); at += 1u << len) lookup_[at] = entry;
      }
      code <<= 1;
    }
    return true;
  }

  // The symbol the next bits begin with and its code's length; -1 when they
  // begin with no code.
  int Decode(uint64_t bits, unsigned* length) const {
    const uint16_t entry = lookup_[bits & ((1u << kLookupBits) - 1)];
    if (entry != 0) {
      *length = entry & 15;
      return entry >> 4;
    }
    return DecodeLong(bits, length);
  }

 private:
  // Counts through the canonical code bit by bit.
  int DecodeLong(uint64_t bits, unsigned* length) const {
    int code = 0;
    int first = 0;
    int index = 0;
    for (int len = 1; len <= kMaxCodeBits; ++len) {
      code |= static_cast<int>(bits & 1);
      bits >>= 1;
      if (code - count_[len] < first) {
        *length = static_cast<unsigned>(len);
        return symbols_[index + (code - first)];
      }
      index += count_[len];
      first = (first + count_[len]) << 1;
      code <<= 1;
    }
    return -1;
  }

  uint16_t lookup_[1u << kLookupBits];  // symbol << 4 | code length; 0: a longer code
  uint16_t count_[kMaxCodeBits + 1];
  uint16_t symbols_[288];
};

struct BlockCodes {
  HuffmanCode literals;
  HuffmanCode distances;
};

// The codes of blocks of the fixed Huffman type, built once.
const BlockCodes& FixedCodes() {
  static const BlockCodes codes = [] {
    BlockCodes built;
    uint8_t lengths[288];
    for (int s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : (s < 256 ? 9 : (s < 280 ? 7 : 8));
    built.literals.Build(lengths, 288, CodeKind::LiteralsAndLengths);
    for (int s = 0; s < 32; ++s) lengths[s] = 5;
    built.distances.Build(lengths, 32, CodeKind::Distances);
    return built;
  }();
  return codes;
}

// Reads the header of a dynamic Huffman block (after its three first bits).
bool ReadDynamicCodes(BitReader& in, BlockCodes* codes) {
  if (!in.Refill()) return false;
  const int literalCount = static_cast<int>(in.Peek(5)) + 257;
  const int distanceCount = static_cast<int>((in.bits() >> 5) & 31) + 1;
  const int codeLengthCount = static_cast<int>((in.bits() >> 10) & 15) + 4;
  in.Drop(14);
  if (literalCount > 286 || distanceCount > 30) return false;
  uint8_t codeLengthLengths[19] = {};
  if (!in.Refill()) return false;  // 19 lengths of 3 bits fit in 57 bits
  for (int i = 0; i < codeLengthCount; ++i) {
    codeLengthLengths[kCodeLengthOrder[i]] = static_cast<uint8_t>(in.Peek(3));
    in.Drop(3);
    if (i == 17 && !in.Refill()) return false;
  }
  HuffmanCode codeLengths;
  if (!codeLengths.Build(codeLengthLengths, 19, CodeKind::CodeLengths)) return false;

  // The lengths of both codes, sent as one sequence.
  uint8_t lengths[286 + 30] = {};
  const int total = literalCount + distanceCount;
  for (int have = 0; have < total;) {
    if (!in.Refill()) return false;
    unsigned used = 0;
    const int symbol = codeLengths.Decode(in.bits(), &used);
    if (symbol < 0) return false;
    in.Drop(used);
    if (symbol < 16) {
      lengths[have++] = static_cast<uint8_t>(symbol);
      continue;
    }
    uint8_t repeated = 0;
    int copies = 0;
    if (symbol == 16) {
      if (have == 0) return false;
      repeated = lengths[have - 1];
      copies = 3 + static_cast<int>(in.Peek(2));
      in.Drop(2);
    } else if (symbol == 17) {
      copies = 3 + static_cast<int>(in.Peek(3));
      in.Drop(3);
    } else {
      copies = 11 + static_cast<int>(in.Peek(7));
      in.Drop(7);
    }
    if (have + copies > total) return false;
    while (copies-- > 0) lengths[have++] = repeated;
  }
  if (lengths[256] == 0) return false;
  return codes->literals.Build(lengths, literalCount, CodeKind::LiteralsAndLengths) &&
         codes->distances.Build(lengths + literalCount, distanceCount, CodeKind::Distances);
}

// Reads the symbols of a Huffman block up to its end-of-block code, without
// producing the data they stand for.
bool SkipSymbols(BitReader& in, const BlockCodes& codes) {
  for (;;) {
    // A literal/length code with its extra bits and a distance code with
    // its own take at most 48 bits.
    if (!in.Refill()) return false;
    uint64_t bits = in.bits();
    unsigned used = 0;
    const int symbol = codes.literals.Decode(bits, &used);
    if (symbol < 256) {
      if (symbol < 0) return false;
      in.Drop(used);
      continue;
    }
    if (symbol == 256) {
      in.Drop(used);
      return true;
    }
    if (symbol > 285) return false;
    used += kLengthExtraBits[symbol - 257];
    bits = in.bits() >> used;
    unsigned distanceUsed = 0;
    const int distance = codes.distances.Decode(bits, &distanceUsed);
    if (distance < 0 || distance > 29) return false;
    in.Drop(used + distanceUsed + kDistanceExtraBits[distance]);
  }
}

}  // namespace

bool WalkDeflateBlocks(const uint8_t* data, size_t size, DeflateBlocks* blocks) {
  blocks->starts.clear();
  BitReader in(data, size);
  BlockCodes dynamic;
  for (bool final = false; !final;) {
    blocks->starts.push_back(in.position());
    if (!in.Refill()) return false;
    final = in.Peek(1) != 0;
    const uint32_t type = (in.bits() >> 1) & 3;
    in.Drop(3);
    if (type == 0) {
      in.AlignToByte();
      const uint32_t length = in.Peek(16);
      const uint32_t complement = (in.bits() >> 16) & 0xFFFF;
      in.Drop(32);
      if (length != (complement ^ 0xFFFF) || !in.SkipBytes(length)) return false;
    } else if (type == 1) {
      if (!SkipSymbols(in, FixedCodes())) return false;
    } else if (type == 2) {
      if (!ReadDynamicCodes(in, &dynamic) || !SkipSymbols(in, dynamic)) return false;
    } else {
      return false;
    }
  }
  blocks->end = in.position();
  return blocks->end <= uint64_t{size} * 8;
}

}  // namespace rastello

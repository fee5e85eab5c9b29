// The deflate block walker against zlib's own view of the same streams:
// inflate stopping at every block boundary (Z_BLOCK) tells where each block
// begins and where the final one ends. Streams come from zlib at every kind
// of level, strategy and flush, and from libdeflate at its levels, over
// data that makes stored, fixed and dynamic blocks; then cut short and with
// bits flipped, where the walker must refuse what zlib refuses.
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rastello/image/deflate_blocks.h"

namespace {

using Bytes = std::vector<uint8_t>;

// zlib's view: false when inflate fails or the data ends first. Distances
// reaching before the data are errors for zlib, not for the walker.
bool ZlibBlocks(const Bytes& stream, rastello::DeflateBlocks* blocks) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return false;
  Bytes discard(64 * 1024);
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  blocks->starts = {0};
  bool found = false;
  while (!found) {
    z.next_out = discard.data();
    z.avail_out = static_cast<uInt>(discard.size());
    if (inflate(&z, Z_BLOCK) != Z_OK) break;
    if ((z.data_type & 128) == 0) continue;
    const uint64_t bit = (stream.size() - z.avail_in) * 8 - (z.data_type & 7);
    if ((z.data_type & 64) != 0) {
      blocks->end = bit;
      found = true;
    } else {
      blocks->starts.push_back(bit);
    }
  }
  inflateEnd(&z);
  return found;
}

// Data of a few kinds, made the same way on every run.
struct Random {
  uint32_t state;
  uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
};

Bytes Noise(size_t size, uint32_t seed) {
  Random random{seed};
  Bytes data(size);
  for (uint8_t& byte : data) byte = static_cast<uint8_t>(random.Next());
  return data;
}

// Words of a small vocabulary: literals and short matches, long codes.
Bytes Text(size_t size) {
  const char* const words[] = {"page ",    "image ", "the ", "of ", "render ", "band ",
                               "deflate ", "rows\n", "XPS ", "12 ", "colour ", "PNG. "};
  Random random{7};
  Bytes data;
  while (data.size() < size) {
    const std::string word = words[random.Next() % 12];
    data.insert(data.end(), word.begin(), word.end());
  }
  data.resize(size);
  return data;
}

// Long runs with the odd noisy stretch, as a filtered page gives.
Bytes Page(size_t size) {
  Random random{99};
  Bytes data(size);
  for (size_t i = 0; i < size; ++i) {
    const bool noisy = (i / 5000) % 7 == 3;
    data[i] = noisy ? static_cast<uint8_t>(random.Next()) : static_cast<uint8_t>((i / 20000) * 3);
  }
  return data;
}

struct Data {
  std::string name;
  Bytes bytes;
};

std::vector<Data> AllData() {
  Bytes mixed = Text(40000);
  const Bytes noise = Noise(30000, 5);
  mixed.insert(mixed.end(), noise.begin(), noise.end());
  const Bytes page = Page(60000);
  mixed.insert(mixed.end(), page.begin(), page.end());
  return {{"empty", {}},
          {"one byte", {42}},
          {"short text", Text(60)},
          {"noise", Noise(200000, 1)},
          {"text", Text(300000)},
          {"page", Page(700000)},
          {"flat", Bytes(500000, 0xFF)},
          {"mixed", mixed}};
}

// Compresses by zlib, flushing with `flush` every `flushEvery` bytes (0:
// never) and finishing.
Bytes ZlibDeflate(const Bytes& data, int level, int strategy, int flush, size_t flushEvery) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
  Bytes out(deflateBound(&z, data.size()) + 64 + data.size() / 100);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  size_t at = 0;
  const size_t piece = flushEvery == 0 ? data.size() : flushEvery;
  do {
    const size_t take = std::min(piece, data.size() - at);
    z.next_in = const_cast<Bytef*>(data.data() + at);
    z.avail_in = static_cast<uInt>(take);
    at += take;
    const bool last = at == data.size();
    const int result = deflate(&z, last ? Z_FINISH : flush);
    EXPECT_EQ(result, last ? Z_STREAM_END : Z_OK);
  } while (at < data.size());
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

Bytes LibdeflateDeflate(const Bytes& data, int level) {
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
  EXPECT_NE(compressor, nullptr);
  Bytes out(libdeflate_deflate_compress_bound(compressor, data.size()));
  out.resize(
      libdeflate_deflate_compress(compressor, data.data(), data.size(), out.data(), out.size()));
  libdeflate_free_compressor(compressor);
  EXPECT_FALSE(out.empty());
  return out;
}

struct Stream {
  std::string name;
  Bytes bytes;
};

// A zlib strategy or flush by its name.
struct ZlibMode {
  const char* name;
  int value;
};

std::vector<Stream> AllStreams() {
  std::vector<Stream> streams;
  for (const Data& data : AllData()) {
    const ZlibMode strategies[] = {{"default", Z_DEFAULT_STRATEGY},
                                   {"filtered", Z_FILTERED},
                                   {"huffman only", Z_HUFFMAN_ONLY},
                                   {"rle", Z_RLE},
                                   {"fixed", Z_FIXED}};
    for (int level : {0, 1, 6, 9}) {
      for (const auto& strategy : strategies) {
        streams.push_back({data.name + ", zlib " + std::to_string(level) + " " + strategy.name,
                           ZlibDeflate(data.bytes, level, strategy.value, Z_NO_FLUSH, 0)});
      }
    }
    // Flushes make empty stored blocks (sync, full) and empty fixed ones
    // (partial), and end blocks anywhere (block).
    const ZlibMode flushes[] = {{"sync", Z_SYNC_FLUSH},
                                {"full", Z_FULL_FLUSH},
                                {"partial", Z_PARTIAL_FLUSH},
                                {"block", Z_BLOCK}};
    for (const auto& flush : flushes) {
      streams.push_back({data.name + ", zlib 6 " + flush.name + " flushes",
                         ZlibDeflate(data.bytes, 6, Z_DEFAULT_STRATEGY, flush.value, 7777)});
    }
    for (int level : {0, 1, 4, 7, 9, 12}) {
      streams.push_back({data.name + ", libdeflate " + std::to_string(level),
                         LibdeflateDeflate(data.bytes, level)});
    }
  }
  return streams;
}

TEST(DeflateBlocks, WalkFindsTheBlocksZlibFindsInEveryKindOfStream) {
  size_t blockCount = 0;
  for (const Stream& stream : AllStreams()) {
    rastello::DeflateBlocks expected;
    ASSERT_TRUE(ZlibBlocks(stream.bytes, &expected)) << stream.name;
    rastello::DeflateBlocks walked;
    ASSERT_TRUE(rastello::WalkDeflateBlocks(stream.bytes.data(), stream.bytes.size(), &walked))
        << stream.name;
    EXPECT_EQ(walked.starts, expected.starts) << stream.name;
    EXPECT_EQ(walked.end, expected.end) << stream.name;
    blockCount += expected.starts.size();
  }
  // The table makes streams of many blocks, not one block each.
  EXPECT_GT(blockCount, 1000u);
}

TEST(DeflateBlocks, StreamCutShortIsRefusedAtEveryLength) {
  for (const Stream& stream : AllStreams()) {
    if (stream.bytes.size() > 3000) continue;
    rastello::DeflateBlocks blocks;
    for (size_t size = 0; size < stream.bytes.size(); ++size) {
      EXPECT_FALSE(rastello::WalkDeflateBlocks(stream.bytes.data(), size, &blocks))
          << stream.name << " cut to " << size;
    }
  }
}

// With one bit flipped anywhere, whatever zlib reads in full the walker
// reads the same, and what the walker refuses zlib refuses too.
TEST(DeflateBlocks, StreamsWithAFlippedBitAreReadAsZlibReadsThem) {
  Random random{2024};
  const Bytes data = AllData().back().bytes;
  int bothRead = 0;
  for (const Bytes& stream :
       {LibdeflateDeflate(data, 7), ZlibDeflate(data, 6, Z_DEFAULT_STRATEGY, Z_NO_FLUSH, 0),
        ZlibDeflate(Text(3000), 9, Z_FIXED, Z_NO_FLUSH, 0)}) {
    for (int trial = 0; trial < 1500; ++trial) {
      Bytes changed = stream;
      // Most trials flip a bit near the start, among the block headers.
      const size_t span = trial % 2 == 0 ? std::min<size_t>(changed.size(), 200) : changed.size();
      const size_t bit = random.Next() % (span * 8);
      changed[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
      rastello::DeflateBlocks byZlib;
      rastello::DeflateBlocks walked;
      const bool zlibRead = ZlibBlocks(changed, &byZlib);
      const bool walkerRead = rastello::WalkDeflateBlocks(changed.data(), changed.size(), &walked);
      if (zlibRead) {
        ++bothRead;
        ASSERT_TRUE(walkerRead) << "bit " << bit;
        EXPECT_EQ(walked.starts, byZlib.starts) << "bit " << bit;
        EXPECT_EQ(walked.end, byZlib.end) << "bit " << bit;
      }
    }
  }
  EXPECT_GT(bothRead, 0);
}

TEST(DeflateBlocks, GarbageIsRefusedOrReadAsZlibReadsIt) {
  for (uint32_t seed = 1; seed <= 50000; ++seed) {
    const Bytes garbage = Noise(1 + seed % 97, seed);
    rastello::DeflateBlocks byZlib;
    rastello::DeflateBlocks walked;
    const bool zlibRead = ZlibBlocks(garbage, &byZlib);
    const bool walkerRead = rastello::WalkDeflateBlocks(garbage.data(), garbage.size(), &walked);
    if (zlibRead) {
      ASSERT_TRUE(walkerRead) << seed;
      EXPECT_EQ(walked.starts, byZlib.starts) << seed;
      EXPECT_EQ(walked.end, byZlib.end) << seed;
    }
  }
}

// Writes a stream by hand: header fields and extra bits from their lowest
// bit up, Huffman codes from their highest.
class BitWriter {
 public:
  void Put(uint32_t value, int count) {
    for (int i = 0; i < count; ++i) Bit((value >> i) & 1);
  }
  void PutCode(uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) Bit((code >> i) & 1);
  }
  void PutBytes(const Bytes& bytes) {
    used_ = 0;
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  }
  const Bytes& bytes() const { return bytes_; }

 private:
  void Bit(uint32_t bit) {
    if (used_ % 8 == 0) {
      bytes_.push_back(0);
      used_ = 0;
    }
    bytes_.back() = static_cast<uint8_t>(bytes_.back() | bit << used_++);
  }
  Bytes bytes_;
  int used_ = 0;
};

// The canonical codes of a code given by its lengths (RFC 1951, 3.2.2).
std::vector<uint32_t> CanonicalCodes(const std::vector<uint8_t>& lengths) {
  uint32_t count[16] = {};
  for (uint8_t length : lengths) ++count[length];
  count[0] = 0;
  uint32_t next[16] = {};
  for (int bits = 1; bits < 16; ++bits) next[bits] = (next[bits - 1] + count[bits - 1]) << 1;
  std::vector<uint32_t> codes(lengths.size());
  for (size_t s = 0; s < lengths.size(); ++s) {
    if (lengths[s] != 0) codes[s] = next[lengths[s]]++;
  }
  return codes;
}

// A final dynamic block holding the literal 'A' (when it has a code), sent
// with the code lengths given; the lengths of both codes are sent one by
// one, after a repeat code when `repeatFirst` (which has nothing to repeat).
Bytes DynamicBlock(const std::vector<uint8_t>& literalLengths,
                   const std::vector<uint8_t>& distanceLengths,
                   const std::vector<uint8_t>& codeLengthLengths, bool repeatFirst = false,
                   int literalCountField = -1) {
  const uint8_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  BitWriter out;
  out.Put(1, 1);
  out.Put(2, 2);
  out.Put(
      literalCountField >= 0 ? literalCountField : static_cast<int>(literalLengths.size()) - 257,
      5);
  out.Put(static_cast<uint32_t>(distanceLengths.size()) - 1, 5);
  out.Put(19 - 4, 4);
  for (uint8_t symbol : order) out.Put(codeLengthLengths[symbol], 3);
  const std::vector<uint32_t> codeLengthCodes = CanonicalCodes(codeLengthLengths);
  if (repeatFirst) {
    out.PutCode(codeLengthCodes[16], codeLengthLengths[16]);
    out.Put(0, 2);
  }
  std::vector<uint8_t> all = literalLengths;
  all.insert(all.end(), distanceLengths.begin(), distanceLengths.end());
  for (uint8_t length : all) out.PutCode(codeLengthCodes[length], codeLengthLengths[length]);
  const std::vector<uint32_t> literalCodes = CanonicalCodes(literalLengths);
  if (literalLengths['A'] != 0) out.PutCode(literalCodes['A'], literalLengths['A']);
  if (literalLengths[256] != 0) out.PutCode(literalCodes[256], literalLengths[256]);
  return out.bytes();
}

// Streams broken in one way each, beside the valid stream they were made
// from: zlib and the walker read the valid one alike and refuse the other.
TEST(DeflateBlocks, BrokenBlocksAreRefusedAsZlibRefusesThem) {
  // Lengths 0 to 15 each have a 4-bit code; no repeat codes.
  std::vector<uint8_t> plainLengths(19, 4);
  plainLengths[16] = plainLengths[17] = plainLengths[18] = 0;
  // 256 literals of 9 bits and the end of the block in 1 bit: complete.
  std::vector<uint8_t> literals(257, 9);
  literals[256] = 1;
  const std::vector<uint8_t> oneDistance = {1};  // one code of one bit may stand alone

  std::vector<uint8_t> incompleteLengths = plainLengths;
  incompleteLengths[15] = 0;
  std::vector<uint8_t> withRepeat = plainLengths;
  withRepeat[15] = 0;
  withRepeat[16] = 4;
  std::vector<uint8_t> oversubscribed(257, 8);
  oversubscribed[256] = 1;
  std::vector<uint8_t> incomplete = literals;
  incomplete[256] = 2;
  std::vector<uint8_t> noEnd(257, 8);
  noEnd[256] = 0;
  std::vector<uint8_t> twoDistances = {2, 2};  // half a code

  auto fixed = [](std::initializer_list<std::pair<uint32_t, int>> codes) {
    BitWriter out;
    out.Put(1, 1);
    out.Put(1, 2);
    for (const auto& [code, length] : codes) out.PutCode(code, length);
    return out.bytes();
  };
  auto stored = [](uint32_t length, uint32_t complement, size_t bytes) {
    BitWriter out;
    out.Put(1, 1);
    out.Put(0, 2);
    out.PutBytes({static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                  static_cast<uint8_t>(complement), static_cast<uint8_t>(complement >> 8)});
    out.PutBytes(Bytes(bytes, 'x'));
    return out.bytes();
  };
  // Fixed codes: 'A' in 8 bits, the end of the block and the length 3 in 7.
  const std::pair<uint32_t, int> letter{0x30 + 'A', 8}, end{0, 7}, length3{1, 7};
  const struct {
    const char* name;
    Bytes stream;
    bool valid;
  } cases[] = {
      {"stored block", stored(3, 0xFFFC, 3), true},
      {"stored length's complement wrong", stored(3, 0xFFFD, 3), false},
      {"stored block longer than the data", stored(4, 0xFFFB, 3), false},
      {"reserved block type", {0x07, 0x00}, false},
      {"fixed block", fixed({letter, length3, {0, 5}, end}), true},
      {"fixed literal/length symbol 286", fixed({letter, {0xC6, 8}, end}), false},
      {"fixed distance symbol 30", fixed({letter, length3, {30, 5}, end}), false},
      {"dynamic block", DynamicBlock(literals, oneDistance, plainLengths), true},
      {"too many literal/length codes",
       DynamicBlock(literals, oneDistance, plainLengths, false, 30), false},
      {"incomplete code-length code", DynamicBlock(literals, oneDistance, incompleteLengths),
       false},
      {"repeat with nothing to repeat", DynamicBlock(literals, oneDistance, withRepeat, true),
       false},
      {"over-subscribed literal/length code",
       DynamicBlock(oversubscribed, oneDistance, plainLengths), false},
      {"incomplete literal/length code", DynamicBlock(incomplete, oneDistance, plainLengths),
       false},
      {"no end-of-block code", DynamicBlock(noEnd, oneDistance, plainLengths), false},
      {"incomplete distance code", DynamicBlock(literals, twoDistances, plainLengths), false},
  };
  for (const auto& c : cases) {
    rastello::DeflateBlocks byZlib;
    rastello::DeflateBlocks walked;
    EXPECT_EQ(ZlibBlocks(c.stream, &byZlib), c.valid) << c.name;
    EXPECT_EQ(rastello::WalkDeflateBlocks(c.stream.data(), c.stream.size(), &walked), c.valid)
        << c.name;
    if (c.valid) {
      EXPECT_EQ(walked.starts, byZlib.starts) << c.name;
      EXPECT_EQ(walked.end, byZlib.end) << c.name;
    }
  }
}

}  // namespace

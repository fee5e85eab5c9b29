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

std::vector<Stream> AllStreams() {
  std::vector<Stream> streams;
  for (const Data& data : AllData()) {
    const struct {
      const char* name;
      int strategy;
    } strategies[] = {{"default", Z_DEFAULT_STRATEGY},
                      {"filtered", Z_FILTERED},
                      {"huffman only", Z_HUFFMAN_ONLY},
                      {"rle", Z_RLE},
                      {"fixed", Z_FIXED}};
    for (int level : {0, 1, 6, 9}) {
      for (const auto& strategy : strategies) {
        streams.push_back({data.name + ", zlib " + std::to_string(level) + " " + strategy.name,
                           ZlibDeflate(data.bytes, level, strategy.strategy, Z_NO_FLUSH, 0)});
      }
    }
    // Flushes make empty stored blocks (sync, full) and empty fixed ones
    // (partial), and end blocks anywhere (block).
    const struct {
      const char* name;
      int flush;
    } flushes[] = {{"sync", Z_SYNC_FLUSH},
                   {"full", Z_FULL_FLUSH},
                   {"partial", Z_PARTIAL_FLUSH},
                   {"block", Z_BLOCK}};
    for (const auto& flush : flushes) {
      streams.push_back({data.name + ", zlib 6 " + flush.name + " flushes",
                         ZlibDeflate(data.bytes, 6, Z_DEFAULT_STRATEGY, flush.flush, 7777)});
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

}  // namespace

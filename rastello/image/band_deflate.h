// One zlib stream made of bands of rows compressed side by side.
//
// The rows are cut into bands (BandInputBytes); each band is compressed on
// its own as raw deflate data, and every band but the last ends as a zlib
// sync flush ends (a non-final block, then an empty stored block that brings
// the data to a byte boundary), so the bands joined in order, between the
// zlib header and the Adler-32 of all rows (combined from the bands' own),
// are one valid stream. The bands depend only on the rows, never on the
// number of threads: the stream's bytes are the same on every machine.
//
// Two compressors: zlib, which primes each band with the 32 KiB of rows
// before it and ends it with a sync flush itself; and libdeflate, which
// compresses a whole band in one call, several times faster at the same
// size, but always ends with a final block: that block's final mark is
// found (by walking the band's blocks, deflate_blocks.h) and cleared, and
// the empty stored block is added.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace rastello {

// Bytes of row data a band of a picture of `totalBytes` is made of (whole
// rows, at least one): a sixteenth of the picture, so that up to 16 cores
// share the work, but no less than 256 KiB and no more than 2 MiB. Each band
// ends a deflate block early and costs its Huffman tables: pictures that
// compress very well would grow with smaller bands, and larger ones would
// hold more memory per thread.
size_t BandInputBytes(size_t totalBytes);

enum class Deflater { Zlib, Libdeflate };

struct DeflateRows {
  size_t rowCount = 0;
  size_t rowBytes = 0;
  // Writes row `row` (rowBytes bytes) to `out`. Called from several threads
  // at once, for different rows or the same row.
  std::function<void(size_t row, uint8_t* out)> fillRow;
};

// Receives the stream in order, piece by piece, from one thread at a time;
// false stops the compression.
using DeflateSink = std::function<bool(const uint8_t* bytes, size_t count)>;

struct DeflateChoice {
  Deflater deflater = Deflater::Libdeflate;
  int level = 6;     // the compressor's own levels: 1 to 9 for zlib, 1 to 12 for libdeflate
  int strategy = 0;  // zlib's strategy (Z_DEFAULT_STRATEGY, ...); not read by libdeflate
};

// Compresses the rows on up to `threads` threads. False with *error set when
// a compressor, memory or the sink failed.
bool DeflateRowsInBands(const DeflateRows& rows, const DeflateChoice& choice, unsigned threads,
                        const DeflateSink& sink, std::string* error);

}  // namespace rastello

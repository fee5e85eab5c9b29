// One zlib stream made of bands of rows compressed side by side.
//
// The rows are cut into bands (BandInputBytes); each band is
// compressed as raw deflate data primed with the 32 KiB of rows before it,
// and every band but the last ends with a sync flush, so the bands joined in
// order, between the zlib header and the Adler-32 of all rows (combined from
// the bands' own), are one valid stream. The bands depend only on the rows,
// never on the number of threads: the stream's bytes are the same on every
// machine.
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

// Compresses the rows at zlib `level` with `strategy` on up to `threads`
// threads. False with *error set when zlib, memory or the sink failed.
bool DeflateRowsInBands(const DeflateRows& rows, int level, int strategy, unsigned threads,
                        const DeflateSink& sink, std::string* error);

}  // namespace rastello

#include "rastello/image/band_deflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "rastello/image/deflate_blocks.h"
#include "rastello/image/worker_threads.h"

namespace rastello {

namespace {

// Deflate looks back at most this far: the priming of each band.
constexpr size_t kWindowBytes = 32768;

struct CompressedBand {
  std::vector<uint8_t> bytes;
  uLong adler = 1;  // Adler-32 of the band's rows alone
  size_t inputBytes = 0;
  bool ready = false;
};

// The zlib header of a stream made at `level` (deflate, 32 KiB window).
void ZlibHeader(int level, uint8_t header[2]) {
  const int levelFlags = level < 2 ? 0 : (level < 6 ? 1 : (level == 6 ? 2 : 3));
  header[0] = 0x78;
  header[1] = static_cast<uint8_t>(levelFlags << 6);
  header[1] = static_cast<uint8_t>(header[1] + 31 - (header[0] * 256 + header[1]) % 31);
}

// The rows of a band, preceded by up to 32 KiB of the rows before it when
// `primingBytes` is not null (it receives how many bytes those are).
std::vector<uint8_t> BandInput(const DeflateRows& rows, size_t first, size_t count,
                               size_t* primingBytes) {
  const size_t primingRows =
      primingBytes == nullptr ? 0
                              : std::min(first, (kWindowBytes + rows.rowBytes - 1) / rows.rowBytes);
  std::vector<uint8_t> input((primingRows + count) * rows.rowBytes);
  for (size_t i = 0; i < primingRows + count; ++i) {
    rows.fillRow(first - primingRows + i, input.data() + i * rows.rowBytes);
  }
  if (primingBytes != nullptr) *primingBytes = primingRows * rows.rowBytes;
  return input;
}

// Rows first .. first + count - 1 as raw deflate data by zlib: primed with
// the rows before them, ended by a sync flush, or by the final block when
// `last`.
bool CompressBandWithZlib(const DeflateRows& rows, size_t first, size_t count, bool last, int level,
                          int strategy, CompressedBand* band) {
  size_t primingRowBytes = 0;
  const std::vector<uint8_t> input = BandInput(rows, first, count, &primingRowBytes);
  const size_t primingBytes = std::min(primingRowBytes, kWindowBytes);
  const uint8_t* data = input.data() + primingRowBytes;
  const size_t dataBytes = count * rows.rowBytes;

  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy) != Z_OK) return false;
  bool ok = primingBytes == 0 ||
            deflateSetDictionary(&z, data - primingBytes, static_cast<uInt>(primingBytes)) == Z_OK;
  // Room for the worst case and the flush marker; more is added if needed.
  band->bytes.resize(deflateBound(&z, dataBytes) + 16);
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(dataBytes);
  z.next_out = band->bytes.data();
  z.avail_out = static_cast<uInt>(band->bytes.size());
  const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
  while (ok) {
    const int result = deflate(&z, flush);
    if (last ? result == Z_STREAM_END : (result == Z_OK && z.avail_in == 0 && z.avail_out > 0))
      break;
    if (result != Z_OK && result != Z_BUF_ERROR) {
      ok = false;
      break;
    }
    const size_t used = band->bytes.size() - z.avail_out;
    band->bytes.resize(band->bytes.size() * 2);
    z.next_out = band->bytes.data() + used;
    z.avail_out = static_cast<uInt>(band->bytes.size() - used);
  }
  band->bytes.resize(band->bytes.size() - z.avail_out);
  deflateEnd(&z);
  band->adler = adler32(1, data, static_cast<uInt>(dataBytes));
  band->inputBytes = dataBytes;
  return ok;
}

// Makes a complete raw deflate stream the inner part of a longer one: the
// final mark of its last block is cleared and an empty stored block follows
// that block, which brings the data to a byte boundary.
bool EndAsSyncFlush(std::vector<uint8_t>& bytes) {
  DeflateBlocks blocks;
  if (!WalkDeflateBlocks(bytes.data(), bytes.size(), &blocks)) return false;
  const uint64_t blockStart = blocks.starts.back();
  const uint64_t end = blocks.end;
  bytes[blockStart / 8] &= static_cast<uint8_t>(~(1u << (blockStart % 8)));
  // The stored block's three header bits (not final, type 0) are zero, as
  // are the bits up to the next byte; then its length 0 and the length's
  // complement.
  bytes.resize((end + 3 + 7) / 8);
  if (end % 8 != 0) bytes[end / 8] &= static_cast<uint8_t>((1u << (end % 8)) - 1);
  for (uint64_t byte = end / 8 + 1; byte < bytes.size(); ++byte) bytes[byte] = 0;
  bytes.insert(bytes.end(), {0x00, 0x00, 0xFF, 0xFF});
  return true;
}

// The same band by libdeflate in one call (without priming: libdeflate
// starts every stream afresh), made an inner part unless `last`.
bool CompressBandWithLibdeflate(libdeflate_compressor* compressor, const DeflateRows& rows,
                                size_t first, size_t count, bool last, CompressedBand* band) {
  const std::vector<uint8_t> input = BandInput(rows, first, count, nullptr);
  band->bytes.resize(libdeflate_deflate_compress_bound(compressor, input.size()));
  const size_t written = libdeflate_deflate_compress(compressor, input.data(), input.size(),
                                                     band->bytes.data(), band->bytes.size());
  if (written == 0) return false;
  band->bytes.resize(written);
  band->adler = libdeflate_adler32(1, input.data(), input.size());
  band->inputBytes = input.size();
  return last || EndAsSyncFlush(band->bytes);
}

// What the threads share while they compress the bands of one stream.
class BandPipeline {
 public:
  BandPipeline(const DeflateRows& rows, const DeflateChoice& choice, size_t bandCount,
               size_t rowsPerBand, unsigned window, const DeflateSink& sink)
      : rows_(rows),
        choice_(choice),
        bandCount_(bandCount),
        rowsPerBand_(rowsPerBand),
        window_(window),
        sink_(sink),
        bands_(bandCount) {}

  // One thread's share: take the next band, compress it, write whatever is
  // next in order; until every band is taken or something failed.
  void Work() {
    // A libdeflate compressor for this thread's bands.
    std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> compressor(
        choice_.deflater == Deflater::Libdeflate ? libdeflate_alloc_compressor(choice_.level)
                                                 : nullptr,
        libdeflate_free_compressor);
    std::unique_lock<std::mutex> lock(mutex_);
    if (choice_.deflater == Deflater::Libdeflate && compressor == nullptr) {
      Fail("libdeflate refused the level or had no memory");
      return;
    }
    for (;;) {
      // Compressed bands wait for their turn in memory: no more than
      // `window` bands run ahead of the writing.
      changed_.wait(lock, [&] {
        return failed_ || nextTake_ >= bandCount_ || nextTake_ < nextWrite_ + window_;
      });
      if (failed_ || nextTake_ >= bandCount_) return;
      const size_t index = nextTake_++;
      lock.unlock();
      CompressedBand band;
      bool ok = false;
      try {
        const size_t first = index * rowsPerBand_;
        const size_t count = std::min(rowsPerBand_, rows_.rowCount - first);
        const bool last = index + 1 == bandCount_;
        ok = choice_.deflater == Deflater::Libdeflate
                 ? CompressBandWithLibdeflate(compressor.get(), rows_, first, count, last, &band)
                 : CompressBandWithZlib(rows_, first, count, last, choice_.level, choice_.strategy,
                                        &band);
      } catch (const std::bad_alloc&) {
        ok = false;
      }
      lock.lock();
      if (!ok) {
        Fail("deflate failed");
        return;
      }
      band.ready = true;
      bands_[index] = std::move(band);
      WriteInOrder(lock);
    }
  }

  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }
  uLong adler() const { return adler_; }

 private:
  // Called with the lock held; one thread at a time writes.
  void WriteInOrder(std::unique_lock<std::mutex>& lock) {
    while (!writing_ && !failed_ && nextWrite_ < bandCount_ && bands_[nextWrite_].ready) {
      writing_ = true;
      CompressedBand band = std::move(bands_[nextWrite_]);
      bands_[nextWrite_] = CompressedBand();
      lock.unlock();
      // An exception must not leave a worker thread (or this thread before
      // the others are joined): a sink that throws has failed to write.
      bool written = false;
      try {
        written = sink_(band.bytes.data(), band.bytes.size());
      } catch (const std::exception&) {
        written = false;
      }
      adler_ = adler32_combine(adler_, band.adler, static_cast<z_off_t>(band.inputBytes));
      lock.lock();
      writing_ = false;
      ++nextWrite_;
      if (!written) Fail("write failed");
      changed_.notify_all();
    }
  }

  void Fail(const char* what) {
    if (!failed_) error_ = what;
    failed_ = true;
    changed_.notify_all();
  }

  const DeflateRows& rows_;
  const DeflateChoice choice_;
  const size_t bandCount_;
  const size_t rowsPerBand_;
  const size_t window_;
  const DeflateSink& sink_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<CompressedBand> bands_;
  size_t nextTake_ = 0;
  size_t nextWrite_ = 0;
  bool writing_ = false;
  bool failed_ = false;
  std::string error_;
  uLong adler_ = 1;
};

}  // namespace

size_t BandInputBytes(size_t totalBytes) {
  constexpr size_t kLeast = 256 * 1024;
  constexpr size_t kMost = 2 * 1024 * 1024;
  return std::clamp<size_t>(totalBytes / 16, kLeast, kMost);
}

bool DeflateRowsInBands(const DeflateRows& rows, const DeflateChoice& choice, unsigned threads,
                        const DeflateSink& sink, std::string* error) {
  if (rows.rowBytes == 0) {
    *error = "deflate: empty rows";
    return false;
  }
  const size_t rowsPerBand =
      std::max<size_t>(1, BandInputBytes(rows.rowCount * rows.rowBytes) / rows.rowBytes);
  // No rows at all still make one (empty) final band.
  const size_t bandCount = std::max<size_t>(1, (rows.rowCount + rowsPerBand - 1) / rowsPerBand);
  const unsigned workers =
      static_cast<unsigned>(std::min<size_t>(std::max(threads, 1u), bandCount));

  uint8_t header[2];
  // The header's level field is only a hint to readers: libdeflate's
  // levels above 9 count as 9.
  ZlibHeader(std::min(choice.level, 9), header);
  if (!sink(header, sizeof header)) {
    *error = "write failed";
    return false;
  }
  BandPipeline pipeline(rows, choice, bandCount, rowsPerBand, 2 * workers, sink);
  RunWorkers(workers, [&](unsigned) { pipeline.Work(); });
  if (pipeline.failed()) {
    *error = pipeline.error();
    return false;
  }
  const uLong adler = pipeline.adler();
  const uint8_t trailer[4] = {static_cast<uint8_t>(adler >> 24), static_cast<uint8_t>(adler >> 16),
                              static_cast<uint8_t>(adler >> 8), static_cast<uint8_t>(adler)};
  if (!sink(trailer, sizeof trailer)) {
    *error = "write failed";
    return false;
  }
  return true;
}

}  // namespace rastello

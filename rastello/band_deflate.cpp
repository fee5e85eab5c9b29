#include "rastello/band_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <vector>

#include "rastello/worker_threads.h"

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

// Rows first .. first + count - 1 as raw deflate data: primed with the rows
// before them, ended by a sync flush, or by the final block when `last`.
bool CompressBand(const DeflateRows& rows, size_t first, size_t count, bool last, int level,
                  int strategy, CompressedBand* band) {
  const size_t primingRows = std::min(first, (kWindowBytes + rows.rowBytes - 1) / rows.rowBytes);
  std::vector<uint8_t> input((primingRows + count) * rows.rowBytes);
  for (size_t i = 0; i < primingRows + count; ++i) {
    rows.fillRow(first - primingRows + i, input.data() + i * rows.rowBytes);
  }
  const size_t primingBytes = std::min(primingRows * rows.rowBytes, kWindowBytes);
  const uint8_t* data = input.data() + primingRows * rows.rowBytes;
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
    if (last ? result == Z_STREAM_END : (result == Z_OK && z.avail_in == 0 && z.avail_out > 0)) break;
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

// What the threads share while they compress the bands of one stream.
class BandPipeline {
 public:
  BandPipeline(const DeflateRows& rows, int level, int strategy, size_t bandCount,
               size_t rowsPerBand, unsigned window, const DeflateSink& sink)
      : rows_(rows), level_(level), strategy_(strategy), bandCount_(bandCount),
        rowsPerBand_(rowsPerBand), window_(window), sink_(sink), bands_(bandCount) {}

  // One thread's share: take the next band, compress it, write whatever is
  // next in order; until every band is taken or something failed.
  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      // Compressed bands wait for their turn in memory: no more than
      // `window` bands run ahead of the writing.
      changed_.wait(lock, [&] { return failed_ || nextTake_ >= bandCount_ || nextTake_ < nextWrite_ + window_; });
      if (failed_ || nextTake_ >= bandCount_) return;
      const size_t index = nextTake_++;
      lock.unlock();
      CompressedBand band;
      bool ok = false;
      try {
        const size_t first = index * rowsPerBand_;
        const size_t count = std::min(rowsPerBand_, rows_.rowCount - first);
        ok = CompressBand(rows_, first, count, index + 1 == bandCount_, level_, strategy_, &band);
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
      const bool written = sink_(band.bytes.data(), band.bytes.size());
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
  const int level_;
  const int strategy_;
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

bool DeflateRowsInBands(const DeflateRows& rows, int level, int strategy, unsigned threads,
                        const DeflateSink& sink, std::string* error) {
  if (rows.rowBytes == 0) {
    *error = "deflate: empty rows";
    return false;
  }
  const size_t rowsPerBand = std::max<size_t>(1, BandInputBytes(rows.rowCount * rows.rowBytes) / rows.rowBytes);
  // No rows at all still make one (empty) final band.
  const size_t bandCount = std::max<size_t>(1, (rows.rowCount + rowsPerBand - 1) / rowsPerBand);
  const unsigned workers = static_cast<unsigned>(std::min<size_t>(std::max(threads, 1u), bandCount));

  uint8_t header[2];
  ZlibHeader(level, header);
  if (!sink(header, sizeof header)) {
    *error = "write failed";
    return false;
  }
  BandPipeline pipeline(rows, level, strategy, bandCount, rowsPerBand, 2 * workers, sink);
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

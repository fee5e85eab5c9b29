/*
 * Binds a libtiff handle to a caller's FILE through client callbacks that receive the TiffStream
 * itself as their thandle_t. Open rewinds the stream, then sends libtiff's errors to lastError_
 * and drops its warnings. Read and Write record their direction so SwitchTo can put in the seek a
 * C stream needs between reading and writing. Close lets libtiff finish the handle and then
 * flushes the stream. Discard frees the handle while Write swallows everything it would still
 * write.
 */
#include "rastello/image/tiff_stream.h"

#include <cstdarg>

namespace rastello {

namespace {
// Values of lastDirection_; 0 means no read or write since the last seek.
constexpr int kReading = 1;
constexpr int kWriting = 2;
}  // namespace

TiffStream::~TiffStream() { Close(); }

bool TiffStream::Open(FILE* stream, const char* mode) {
  // A reused object first finishes any earlier handle.
  Close();
  if (stream == nullptr) return false;
  stream_ = stream;
  lastDirection_ = 0;
  // libtiff reads or writes the header where the stream stands: at the start.
  if (fseeko(stream_, 0, SEEK_SET) != 0) {
    // The rewind failed: the stream is forgotten so the object stays closed.
    stream_ = nullptr;
    return false;
  }
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) return false;
  TIFFOpenOptionsSetErrorHandlerExtR(options, &TiffStream::Report, this);
  TIFFOpenOptionsSetWarningHandlerExtR(options, &TiffStream::Ignore, this);
  // The handle is this object, so every callback reaches stream_, lastDirection_, discarding_ and
  // lastError_ through it; the object must stay at this address while the handle lives.
  tiff_ = TIFFClientOpenExt("page", mode, static_cast<thandle_t>(this), &TiffStream::Read,
                            &TiffStream::Write, &TiffStream::Seek, &TiffStream::CloseStream,
                            &TiffStream::Size, &TiffStream::Map, &TiffStream::Unmap, options);
  TIFFOpenOptionsFree(options);
  return tiff_ != nullptr;
}

void TiffStream::Close() {
  // Pending data is written through Write before the handle is freed; the flush then moves it out
  // of stdio's buffer.
  if (tiff_ != nullptr) TIFFClose(tiff_);
  tiff_ = nullptr;
  if (stream_ != nullptr) std::fflush(stream_);
  stream_ = nullptr;
}

void TiffStream::Discard() {
  // Freeing a handle flushes its dirty directory: whatever it still writes
  // is swallowed, so the file keeps only the pages written before.
  discarding_ = true;
  // discarding_ is set only for this call, so any Write it causes reports success without touching
  // the stream.
  if (tiff_ != nullptr) TIFFCleanup(tiff_);
  discarding_ = false;
  tiff_ = nullptr;
  stream_ = nullptr;
}

void TiffStream::SwitchTo(int direction) {
  // A zero seek from SEEK_CUR keeps the position but gives the positioning call that C requires
  // between a write and a following read, or the reverse.
  if (lastDirection_ != 0 && lastDirection_ != direction) fseeko(stream_, 0, SEEK_CUR);
  lastDirection_ = direction;
}

tmsize_t TiffStream::Read(thandle_t self, void* data, tmsize_t size) {
  TiffStream* io = static_cast<TiffStream*>(self);
  io->SwitchTo(kReading);
  return static_cast<tmsize_t>(std::fread(data, 1, static_cast<size_t>(size), io->stream_));
}

tmsize_t TiffStream::Write(thandle_t self, void* data, tmsize_t size) {
  TiffStream* io = static_cast<TiffStream*>(self);
  // Reporting the full size keeps libtiff from raising write errors while a discarded handle is
  // freed.
  if (io->discarding_) return size;
  io->SwitchTo(kWriting);
  return static_cast<tmsize_t>(std::fwrite(data, 1, static_cast<size_t>(size), io->stream_));
}

toff_t TiffStream::Seek(thandle_t self, toff_t offset, int whence) {
  TiffStream* io = static_cast<TiffStream*>(self);
  // A seek also ends a run of reads or writes.
  io->lastDirection_ = 0;
  if (fseeko(io->stream_, static_cast<off_t>(offset), whence) != 0) return static_cast<toff_t>(-1);
  return static_cast<toff_t>(ftello(io->stream_));
}

// The FILE is the caller's, so closing the handle never closes it.
int TiffStream::CloseStream(thandle_t) { return 0; }

toff_t TiffStream::Size(thandle_t self) {
  TiffStream* io = static_cast<TiffStream*>(self);
  // Size seeks too, so the direction record is reset as Seek does; any failure reports size 0.
  io->lastDirection_ = 0;
  const off_t position = ftello(io->stream_);
  if (position < 0 || fseeko(io->stream_, 0, SEEK_END) != 0) return 0;
  const off_t end = ftello(io->stream_);
  // The stream goes back to where it stood, so Size leaves libtiff's position unchanged.
  fseeko(io->stream_, position, SEEK_SET);
  return end < 0 ? 0 : static_cast<toff_t>(end);
}

// Returning 0 refuses mapping, so all input goes through Read.
int TiffStream::Map(thandle_t, void**, toff_t*) { return 0; }

void TiffStream::Unmap(thandle_t, void*, toff_t) {}

int TiffStream::Report(TIFF*, void* self, const char* module, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  TiffStream* io = static_cast<TiffStream*>(self);
  // Only the latest error is kept, text cut to 511 characters, prefixed by the module when libtiff
  // names one.
  io->lastError_ = module != nullptr ? std::string(module) + ": " + text : std::string(text);
  return 1;
}

int TiffStream::Ignore(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace rastello

// A libtiff handle over a caller's C stream. libtiff reads and writes through
// the stream and never closes it: the stream stays the caller's.
#pragma once

#include <tiffio.h>

#include <cstdio>
#include <string>

namespace rastello {

class TiffStream {
 public:
  TiffStream() = default;
  ~TiffStream();
  TiffStream(const TiffStream&) = delete;
  TiffStream& operator=(const TiffStream&) = delete;

  // Opens a handle in libtiff's `mode` ("w", "a") on `stream`. libtiff's
  // messages are kept in GetLastError() instead of going to the terminal.
  bool Open(FILE* stream, const char* mode);
  // Finishes the handle: whatever is pending is written.
  void Close();
  // Drops the handle without writing what is pending, so a page that failed
  // never becomes a directory of the file.
  void Discard();

  TIFF* GetHandle() const { return tiff_; }
  FILE* GetStream() const { return stream_; }
  const std::string& GetLastError() const { return lastError_; }

 private:
  static tmsize_t Read(thandle_t self, void* data, tmsize_t size);
  static tmsize_t Write(thandle_t self, void* data, tmsize_t size);
  static toff_t Seek(thandle_t self, toff_t offset, int whence);
  static int CloseStream(thandle_t self);
  static toff_t Size(thandle_t self);
  static int Map(thandle_t self, void** base, toff_t* size);
  static void Unmap(thandle_t self, void* base, toff_t size);
  static int Report(TIFF* tiff, void* self, const char* module, const char* format, va_list args);
  static int Ignore(TIFF* tiff, void* self, const char* module, const char* format, va_list args);
  // C streams need a seek between reading and writing.
  void SwitchTo(int direction);

  TIFF* tiff_ = nullptr;
  FILE* stream_ = nullptr;
  int lastDirection_ = 0;  // 0 none, 1 read, 2 write
  bool discarding_ = false;
  std::string lastError_;
};

}  // namespace rastello

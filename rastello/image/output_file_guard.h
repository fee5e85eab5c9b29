// An output file written under a hidden temporary name in its own folder and
// renamed onto its name once complete, so that no reader, and no later run
// looking for a free name, ever finds a partial file there. A kill leaves at
// most the hidden temporary file.
#pragma once

#include <cstdio>
#include <string>

namespace rastello {

class OutputFileGuard {
 public:
  explicit OutputFileGuard(std::string path);
  // Discards a file that was not committed.
  ~OutputFileGuard();
  OutputFileGuard(const OutputFileGuard&) = delete;
  OutputFileGuard& operator=(const OutputFileGuard&) = delete;

  // Creates the temporary file and opens a stream on it for writing (and
  // for reading back when `readable`). Null when something other than a
  // regular file or a link stands at the name, or the file cannot be made.
  FILE* Open(bool readable = false);
  // Closes the stream; when `complete` and the close succeeded, the file
  // takes the name, replacing a regular file or a link (never what the link
  // points to). True when the file is now under its name; otherwise the
  // temporary file is gone.
  bool Commit(bool complete);
  // Closes the stream and removes the temporary file.
  void Discard();

  const std::string& GetTemporaryPath() const { return temporary_; }

 private:
  std::string path_;
  std::string temporary_;
  FILE* stream_ = nullptr;
};

// True when a finished file may take `path`: nothing stands there, or a
// regular file or a link does. A pipe, a device or a folder is never replaced.
bool MayTakeName(const std::string& path);

}  // namespace rastello

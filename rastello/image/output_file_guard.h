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
  // The errno value of the first step of the system's that failed for the
  // file (its creation, a write of the stream, whoever made it, its close,
  // taking its name), or 0.
  int SystemError() const { return file_.error; }

  // The file under the stream: its descriptor, and the first error of a
  // write or of the close, noted by the stream's functions (a write of the
  // stream may come from another thread).
  struct File {
    int fd = -1;
    int error = 0;
  };

 private:
  void NoteError(int error);

  std::string path_;
  std::string temporary_;
  FILE* stream_ = nullptr;
  File file_;
};

// True when a finished file may take `path`: nothing stands there, or a
// regular file or a link does. A pipe, a device or a folder is never replaced.
bool MayTakeName(const std::string& path);

}  // namespace rastello

// What stood at an output path before a page was written there, so that a
// page whose writing failed leaves no empty or partial file behind.
#pragma once

#include <sys/stat.h>

#include <string>

namespace rastello {

class OutputFileGuard {
 public:
  explicit OutputFileGuard(const std::string& path);

  // After a failed write: removes the file at the path when the write made
  // it or changed it. A file the write never touched (it could not be
  // opened) stays as it was.
  void DiscardFailedWrite() const;

 private:
  std::string path_;
  bool existed_ = false;
  struct stat before_ {};
};

}  // namespace rastello

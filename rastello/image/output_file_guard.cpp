#include "rastello/image/output_file_guard.h"

#include <unistd.h>

namespace rastello {

OutputFileGuard::OutputFileGuard(const std::string& path) : path_(path) {
  existed_ = !path_.empty() && lstat(path_.c_str(), &before_) == 0;
}

void OutputFileGuard::DiscardFailedWrite() const {
  struct stat now;
  if (path_.empty() || lstat(path_.c_str(), &now) != 0 || !S_ISREG(now.st_mode)) return;
  const bool touched = !existed_ || now.st_ino != before_.st_ino || now.st_dev != before_.st_dev ||
                       now.st_size != before_.st_size ||
                       now.st_mtim.tv_sec != before_.st_mtim.tv_sec ||
                       now.st_mtim.tv_nsec != before_.st_mtim.tv_nsec;
  if (touched) unlink(path_.c_str());
}

}  // namespace rastello

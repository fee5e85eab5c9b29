#include "rastello/image/output_file_guard.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <utility>

namespace rastello {

namespace {

constexpr int kSuffixChars = 6;
constexpr int kCreateAttempts = 100;

// Six letters or digits, from the kernel's random source; should that fail,
// from the clock, the process and a counter (the name is created
// exclusively, so a guessed name only costs another attempt).
std::string RandomSuffix() {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::atomic<uint64_t> counter{0};
  uint64_t bits = 0;
  if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    bits = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30) ^
           (static_cast<uint64_t>(getpid()) << 20) ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  }
  std::string suffix;
  for (int i = 0; i < kSuffixChars; ++i) {
    suffix += kChars[bits % (sizeof kChars - 1)];
    bits /= sizeof kChars - 1;
  }
  return suffix;
}

// ".<name>.<suffix>" beside `path`; the name is shortened where the hidden
// one would not fit a folder entry.
std::string TemporaryName(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t room = NAME_MAX - 2 - kSuffixChars;
  if (name.size() > room) name.resize(room);
  return folder + "." + name + "." + RandomSuffix();
}

}  // namespace

bool MayTakeName(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return errno == ENOENT;
  return S_ISREG(info.st_mode) || S_ISLNK(info.st_mode);
}

OutputFileGuard::OutputFileGuard(std::string path) : path_(std::move(path)) {}

OutputFileGuard::~OutputFileGuard() { Discard(); }

FILE* OutputFileGuard::Open(bool readable) {
  if (stream_ != nullptr || path_.empty() || !MayTakeName(path_)) return nullptr;
  // A new file, never reached through a link, and opened without waiting on
  // whatever stands at the name; its mode is what the umask leaves of 0666,
  // as for any file the library writes.
  const int flags =
      (readable ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    const std::string candidate = TemporaryName(path_);
    const int fd = ::open(candidate.c_str(), flags, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return nullptr;
    stream_ = fdopen(fd, readable ? "w+b" : "wb");
    if (stream_ == nullptr) {
      ::close(fd);
      ::unlink(candidate.c_str());
      return nullptr;
    }
    temporary_ = candidate;
    return stream_;
  }
  return nullptr;
}

bool OutputFileGuard::Commit(bool complete) {
  if (stream_ == nullptr) return false;
  const bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  // The name is looked at again: something may have taken it meanwhile.
  if (complete && closed && MayTakeName(path_) &&
      std::rename(temporary_.c_str(), path_.c_str()) == 0) {
    temporary_.clear();
    return true;
  }
  Discard();
  return false;
}

void OutputFileGuard::Discard() {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace rastello

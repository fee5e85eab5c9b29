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

// The stream's functions over OutputFileGuard::File: the descriptor's, with
// the first failure of a write or of the close noted, so that the reason of
// a file that could not be written (a full disk) is known wherever in an
// encoder the write failed.
ssize_t StreamRead(void* cookie, char* buffer, size_t size) {
  auto* file = static_cast<OutputFileGuard::File*>(cookie);
  ssize_t got;
  while ((got = ::read(file->fd, buffer, size)) < 0 && errno == EINTR) {
  }
  return got;
}

ssize_t StreamWrite(void* cookie, const char* bytes, size_t size) {
  auto* file = static_cast<OutputFileGuard::File*>(cookie);
  size_t done = 0;
  while (done < size) {
    const ssize_t written = ::write(file->fd, bytes + done, size - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      const int error = written < 0 ? errno : EIO;
      if (file->error == 0) file->error = error;
      // A partial write counts as none, as the stream then reports an error.
      errno = error;
      return -1;
    }
    done += static_cast<size_t>(written);
  }
  return static_cast<ssize_t>(size);
}

int StreamSeek(void* cookie, off64_t* offset, int whence) {
  auto* file = static_cast<OutputFileGuard::File*>(cookie);
  const off64_t at = ::lseek64(file->fd, *offset, whence);
  if (at < 0) return -1;
  *offset = at;
  return 0;
}

int StreamClose(void* cookie) {
  auto* file = static_cast<OutputFileGuard::File*>(cookie);
  const int closed = ::close(file->fd);
  if (closed != 0 && file->error == 0) file->error = errno;
  file->fd = -1;
  return closed;
}

constexpr cookie_io_functions_t kFileFunctions = {StreamRead, StreamWrite, StreamSeek, StreamClose};

// MayTakeName, with the errno value of a name that could not be looked at
// in *error (0 otherwise).
bool LookAtName(const std::string& path, int* error) {
  *error = 0;
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return true;
    *error = errno;
    return false;
  }
  return S_ISREG(info.st_mode) || S_ISLNK(info.st_mode);
}

}  // namespace

bool MayTakeName(const std::string& path) {
  int ignored;
  return LookAtName(path, &ignored);
}

OutputFileGuard::OutputFileGuard(std::string path) : path_(std::move(path)) {}

OutputFileGuard::~OutputFileGuard() { Discard(); }

FILE* OutputFileGuard::Open(bool readable) {
  if (stream_ != nullptr || path_.empty()) return nullptr;
  int error = 0;
  if (!LookAtName(path_, &error)) {
    // Something that stands at the name is no failure of the system's; a
    // folder that cannot be looked into is.
    if (error != 0) NoteError(error);
    return nullptr;
  }
  // A new file, never reached through a link, and opened without waiting on
  // whatever stands at the name; its mode is what the umask leaves of 0666,
  // as for any file the library writes.
  const int flags =
      (readable ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    const std::string candidate = TemporaryName(path_);
    const int fd = ::open(candidate.c_str(), flags, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      NoteError(errno);
      return nullptr;
    }
    file_.fd = fd;
    stream_ = fopencookie(&file_, readable ? "w+b" : "wb", kFileFunctions);
    if (stream_ == nullptr) {
      NoteError(errno);
      ::close(fd);
      file_.fd = -1;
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
  if (complete && closed && MayTakeName(path_)) {
    if (std::rename(temporary_.c_str(), path_.c_str()) == 0) {
      temporary_.clear();
      return true;
    }
    NoteError(errno);
  }
  Discard();
  return false;
}

void OutputFileGuard::NoteError(int error) {
  if (file_.error == 0) file_.error = error;
}

void OutputFileGuard::Discard() {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace rastello

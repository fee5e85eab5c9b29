// The helper the program starts to run the front end in a process of its
// own, under limits of memory and processor time that no real document
// reaches, so that a document that crashes, spins or exhausts GhostPDL takes
// only this process down.
//
//   brackenfold-frontend <memory bytes> <processor seconds per document>
//                        <largest file in bytes, 0 for no limit>
//
// It serves the documents that come over its channel (descriptor
// kFrontEndChannelDescriptor) one at a time, answers each with one of the
// kFrontEnd... answers of engine/front_end_channel.h, and exits when the
// program closes the channel.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/front_end_channel.h"
#include "engine/frontend/front_end.h"
#include "platform/heap_tuning.h"

namespace {

constexpr int kArguments = 4;

// Set when an allocation of GhostPDL's (or of ours) was refused. The link
// routes the calls of the code linked into this program (GhostPDL's
// allocator among them) through the wrappers below.
std::atomic<bool> gAllocationRefused{false};

void* Noted(void* block, size_t size) {
  if (block == nullptr && size != 0) gAllocationRefused.store(true, std::memory_order_relaxed);
  return block;
}

// The errno value of the last write of the document's files that the file
// system refused for want of room, or 0. GhostPDL reports such a write
// inside and may still finish "successfully" with a broken PDF; the link
// routes its calls of the stdio functions that write through the wrappers
// below, which note the refusal.
std::atomic<int> gSpaceRefused{0};

void NoteWriteFailure() {
  const int error = errno;
  if (error == ENOSPC || error == EDQUOT || error == EFBIG) {
    gSpaceRefused.store(error, std::memory_order_relaxed);
  }
  errno = error;
}

bool ParseNumber(const char* text, unsigned long long* value) {
  char* end = nullptr;
  errno = 0;
  *value = std::strtoull(text, &end, 10);
  return errno == 0 && end != text && *end == '\0' && text[0] != '-';
}

bool ParseCount(const char* text, unsigned long long* value) {
  return ParseNumber(text, value) && *value > 0;
}

bool SetLimit(int resource, rlim_t soft, rlim_t hard) {
  const rlimit limit{soft, hard};
  return setrlimit(resource, &limit) == 0;
}

bool LimitMemory(unsigned long long memoryBytes) {
  // A crash must not leave a core file the size of the memory limit.
  if (!SetLimit(RLIMIT_CORE, 0, 0)) return false;
#if !defined(__SANITIZE_ADDRESS__)
  // The sanitizer's shadow memory is far beyond any such limit: the parent
  // gives a sanitizer build its memory limit through the sanitizer instead.
  if (!SetLimit(RLIMIT_AS, memoryBytes, memoryBytes)) return false;
#endif
  return true;
}

// A file that would grow beyond `fileBytes` (0: no limit) is refused as a
// full disk refuses it, with an error of the write (EFBIG), never with the
// signal that would end the helper.
bool LimitFiles(unsigned long long fileBytes) {
  if (signal(SIGXFSZ, SIG_IGN) == SIG_ERR) return false;
  return fileBytes == 0 || SetLimit(RLIMIT_FSIZE, fileBytes, fileBytes);
}

// Gives the next document `seconds` of processor time from now: SIGXCPU
// ends this process once it has used what it used so far, rounded up to a
// whole second (the unit of the limit), and `seconds` more. The hard limit
// stays as inherited, normally unlimited; the parent's wall clock ends a
// helper that would outlive its soft limit.
bool LimitProcessorTime(unsigned long long seconds) {
  timespec used;
  rlimit limit;
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used) != 0 || getrlimit(RLIMIT_CPU, &limit) != 0) {
    return false;
  }
  rlim_t soft = static_cast<rlim_t>(used.tv_sec) + (used.tv_nsec > 0 ? 1 : 0) + seconds;
  if (limit.rlim_max != RLIM_INFINITY && soft > limit.rlim_max) soft = limit.rlim_max;
  return SetLimit(RLIMIT_CPU, soft, limit.rlim_max);
}

// Installs the received descriptor `fd` as `target`.
bool Install(int fd, int target) {
  if (fd == target) return true;
  if (dup2(fd, target) < 0) return false;
  close(fd);
  return true;
}

// Receives one request into `buffer`: its length, 0 at the end of the
// channel, -1 for a request that cannot be taken. The document's descriptor
// ends up as kFrontEndSourceDescriptor, the output's, when the request has
// one (*withOutput), as kFrontEndOutputDescriptor.
ssize_t ReceiveRequest(std::vector<char>& buffer, bool* withOutput) {
  engine::FrontEndRequestMessage request(buffer.data(), buffer.size());
  msghdr* message = request.message();
  ssize_t length;
  while ((length = recvmsg(engine::kFrontEndChannelDescriptor, message, MSG_CMSG_CLOEXEC)) < 0 &&
         errno == EINTR) {
  }
  if (length <= 0) return length;
  const cmsghdr* header = CMSG_FIRSTHDR(message);
  if (header == nullptr || header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS ||
      header->cmsg_len < CMSG_LEN(sizeof(int))) {
    return -1;
  }
  const size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
  if (count > engine::kFrontEndRequestDescriptors) return -1;
  int received[engine::kFrontEndRequestDescriptors] = {-1, -1};
  std::memcpy(received, CMSG_DATA(header), count * sizeof(int));
  // Either may have been given the other's number: both are moved out of
  // the way first.
  for (int& fd : received) {
    if (fd < 0 || fd > engine::kFrontEndOutputDescriptor) continue;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, engine::kFrontEndOutputDescriptor + 1);
    if (moved < 0) return -1;
    close(fd);
    fd = moved;
  }
  if (!Install(received[0], engine::kFrontEndSourceDescriptor)) return -1;
  *withOutput = received[1] >= 0;
  if (*withOutput && !Install(received[1], engine::kFrontEndOutputDescriptor)) return -1;
  if ((message->msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0) return -1;
  return length;
}

// The argument vector of a request: NUL-terminated strings, at least one.
bool SplitArguments(std::vector<char>& buffer, size_t length, std::vector<char*>* argv) {
  if (length == 0 || buffer[length - 1] != '\0') return false;
  argv->clear();
  for (size_t start = 0; start < length; start += std::strlen(&buffer[start]) + 1) {
    argv->push_back(&buffer[start]);
  }
  return true;
}

// Runs the document; the answer's bytes and their number.
size_t Convert(std::vector<char*>& argv, char (&answer)[engine::kFrontEndAnswerLimit]) {
  gAllocationRefused.store(false);
  gSpaceRefused.store(0);
  const int result = RunFrontEnd(static_cast<int>(argv.size()), argv.data(), nullptr, nullptr);
  if (gAllocationRefused.load()) {
    answer[0] = engine::kFrontEndAnswerOutOfMemory;
  } else if (const int error = gSpaceRefused.load(); error != 0) {
    answer[0] = engine::kFrontEndAnswerNoSpace;
    answer[1] = static_cast<char>(error);
    return 2;
  } else {
    answer[0] = result == 0 ? engine::kFrontEndAnswerConverted : engine::kFrontEndAnswerFailed;
  }
  return 1;
}

}  // namespace

extern "C" {
void* __real_malloc(size_t size);
void* __real_realloc(void* block, size_t size);
void* __real_calloc(size_t count, size_t size);
void* __wrap_malloc(size_t size) { return Noted(__real_malloc(size), size); }
void* __wrap_realloc(void* block, size_t size) { return Noted(__real_realloc(block, size), size); }
void* __wrap_calloc(size_t count, size_t size) {
  return Noted(__real_calloc(count, size), count * size);
}

size_t __real_fwrite(const void* data, size_t size, size_t count, FILE* file);
int __real_fputc(int c, FILE* file);
int __real_fflush(FILE* file);
int __real_fclose(FILE* file);
FILE* __real_fopen64(const char* path, const char* mode);
int __real_mkstemp64(char* name);
size_t __wrap_fwrite(const void* data, size_t size, size_t count, FILE* file) {
  const size_t written = __real_fwrite(data, size, count, file);
  if (written < count && size != 0) NoteWriteFailure();
  return written;
}
int __wrap_fputc(int c, FILE* file) {
  const int result = __real_fputc(c, file);
  if (result == EOF) NoteWriteFailure();
  return result;
}
int __wrap_fflush(FILE* file) {
  const int result = __real_fflush(file);
  if (result == EOF) NoteWriteFailure();
  return result;
}
int __wrap_fclose(FILE* file) {
  const int result = __real_fclose(file);
  if (result == EOF) NoteWriteFailure();
  return result;
}
FILE* __wrap_fopen64(const char* path, const char* mode) {
  FILE* file = __real_fopen64(path, mode);
  if (file == nullptr) NoteWriteFailure();
  return file;
}
int __wrap_mkstemp64(char* name) {
  const int fd = __real_mkstemp64(name);
  if (fd < 0) NoteWriteFailure();
  return fd;
}
}

int main(int argc, char** argv) {
  // Should the program die, its front end goes too.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The next document reuses the heap the last one faulted in.
  platform::KeepLargeBlocksOnTheHeap();
  unsigned long long memoryBytes = 0;
  unsigned long long cpuSeconds = 0;
  unsigned long long fileBytes = 0;
  if (argc != kArguments || !ParseCount(argv[1], &memoryBytes) ||
      !ParseCount(argv[2], &cpuSeconds) || !ParseNumber(argv[3], &fileBytes) ||
      !LimitMemory(memoryBytes) || !LimitFiles(fileBytes) ||
      fcntl(engine::kFrontEndChannelDescriptor, F_SETFD, FD_CLOEXEC) != 0) {
    _exit(engine::kFrontEndHelperUnusable);
  }
  std::vector<char> buffer(engine::kFrontEndRequestLimit);
  std::vector<char*> arguments;
  while (true) {
    bool withOutput = false;
    const ssize_t length = ReceiveRequest(buffer, &withOutput);
    // At once: nothing of the process is needed any more.
    if (length == 0) _exit(0);
    if (length < 0 || !SplitArguments(buffer, static_cast<size_t>(length), &arguments) ||
        !LimitProcessorTime(cpuSeconds)) {
      _exit(engine::kFrontEndHelperUnusable);
    }
    char answer[engine::kFrontEndAnswerLimit] = {};
    const size_t answered = Convert(arguments, answer);
    close(engine::kFrontEndSourceDescriptor);
    if (withOutput) close(engine::kFrontEndOutputDescriptor);
    if (send(engine::kFrontEndChannelDescriptor, answer, answered, MSG_NOSIGNAL) !=
        static_cast<ssize_t>(answered)) {
      _exit(engine::kFrontEndHelperUnusable);
    }
  }
}

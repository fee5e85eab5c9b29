#include "engine/front_end_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/paths.h"
#include "platform/temp_folder.h"

extern char** environ;

namespace engine {
namespace {

// How often the waiting parent looks at the stop flag and the clock.
constexpr int kPollMilliseconds = 100;
// How long a helper told to end may take to exit before it is killed.
constexpr int kEndMilliseconds = 1000;
// The helper's end of the channel is moved above the descriptors the helper
// gets before the hand-over, so that no hand-over overwrites it.
constexpr int kFirstFreeDescriptor = 10;
// The start of the name of each helper's folder in the temporary folder.
constexpr char kHelperFolderPrefix[] = "frontend-";

// Moves `fd` above the helper's fixed descriptors, keeping close-on-exec.
int MoveUp(int fd) {
  if (fd < 0 || fd >= kFirstFreeDescriptor) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, kFirstFreeDescriptor);
  close(fd);
  return moved;
}

// The document, open for reading: a regular file (or a link to one), opened
// without waiting for a writer should it be a pipe.
int OpenSource(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

int64_t MonotonicMilliseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// The helper's environment: the program's own, with `folder` as TMPDIR, so
// that GhostPDL's work files go where the helper's end removes them, and no
// end of the helper leaves them in the shared temporary folder.
// AddressSanitizer reserves far more address space than any limit, so a
// sanitizer build's helper cannot limit its address space; the sanitizer's
// own memory limits stand in.
std::vector<std::string> HelperEnvironment(const FrontEndLimits& limits,
                                           const std::string& folder) {
  std::vector<std::string> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "TMPDIR=", 7) != 0) environment.emplace_back(*entry);
  }
  environment.push_back("TMPDIR=" + folder);
#if defined(__SANITIZE_ADDRESS__)
  const std::string megabytes = std::to_string(limits.memoryBytes >> 20);
  const std::string options = "hard_rss_limit_mb=" + megabytes +
                              ":max_allocation_size_mb=" + megabytes +
                              ":allocator_may_return_null=1";
  bool found = false;
  for (std::string& entry : environment) {
    if (entry.rfind("ASAN_OPTIONS=", 0) == 0) {
      entry += ":" + options;
      found = true;
    }
  }
  if (!found) environment.push_back("ASAN_OPTIONS=" + options);
#endif
  return environment;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Starts the helper with `channel` as kFrontEndChannelDescriptor and
// `folder` as its temporary folder; 0 with *pid set, or an errno value.
int Spawn(const std::string& helper, std::vector<std::string>& arguments,
          const FrontEndLimits& limits, const std::string& folder, int channel, pid_t* pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // Each request's document replaces this one.
  posix_spawn_file_actions_addopen(&actions, kFrontEndSourceDescriptor, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, channel, kFrontEndChannelDescriptor);
  // Nothing else of the program's reaches the helper.
  posix_spawn_file_actions_addclosefrom_np(&actions, kFrontEndChannelDescriptor + 1);

  // Default signal handling and no blocked signal whatever the calling
  // thread has, so the processor-time limit ends the helper; a group of its
  // own, so a signal meant for the program's group is not the helper's.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all;
  sigset_t none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

  std::vector<std::string> environment = HelperEnvironment(limits, folder);
  std::vector<char*> argv = Pointers(arguments);
  std::vector<char*> envp = Pointers(environment);
  const int error =
      posix_spawn(pid, helper.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error;
}

// The argument vector as the helper reads it: each string NUL-terminated.
std::string RequestOf(const std::vector<std::string>& argv) {
  std::string request;
  for (const std::string& argument : argv) {
    request += argument;
    request += '\0';
  }
  return request;
}

// Sends `request` with `source` attached, and `output` after it unless it
// is -1; 0 or an errno value. A helper that has gone gives EPIPE instead of
// a signal.
int SendRequest(int channel, const std::string& request, int source, int output) {
  FrontEndRequestMessage message(const_cast<char*>(request.data()), request.size());
  const int descriptors[kFrontEndRequestDescriptors] = {source, output};
  const size_t count = output < 0 ? 1 : 2;
  message.message()->msg_controllen = CMSG_SPACE(count * sizeof(int));
  cmsghdr* header = CMSG_FIRSTHDR(message.message());
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(count * sizeof(int));
  std::memcpy(CMSG_DATA(header), descriptors, count * sizeof(int));
  while (sendmsg(channel, message.message(), MSG_NOSIGNAL) < 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

bool SameLimits(const FrontEndLimits& a, const FrontEndLimits& b) {
  return a.memoryBytes == b.memoryBytes && a.cpuSeconds == b.cpuSeconds &&
         a.fileBytes == b.fileBytes;
}

std::string MemoryReason(const FrontEndLimits& limits) {
  return "The front end needed more than its " + std::to_string(limits.memoryBytes >> 20) +
         " MiB of memory";
}

// Why a document failed whose files the file system refused room (the
// errno value `error`) in the helper's `folder`: the folder named is the
// program's temporary folder, the one the helper's folder lies in.
std::string NoSpaceReason(const std::string& folder, unsigned char error) {
  std::string temporary = folder;
  while (!temporary.empty() && temporary.back() == '/') temporary.pop_back();
  temporary.erase(temporary.rfind('/') + 1);
  return "The temporary folder " + temporary + " has no space left (" + std::strerror(error) + ")";
}

// How a helper that ended during a document ended it.
FrontEndOutcome DeathOf(int status, const FrontEndLimits& limits) {
  if (WIFEXITED(status)) return {FrontEndEnd::kFailed, ""};
  if (!WIFSIGNALED(status)) return {FrontEndEnd::kFailed, "The front end ended in an unknown way"};
  const int signal = WTERMSIG(status);
  // SIGXCPU at the soft processor-time limit of the document.
  if (signal == SIGXCPU) {
    return {FrontEndEnd::kFailed, "The front end used up its " + std::to_string(limits.cpuSeconds) +
                                      " s of processor time"};
  }
  return {FrontEndEnd::kFailed, "The front end ended with signal " + std::to_string(signal) + " (" +
                                    strsignal(signal) + ")"};
}

}  // namespace

std::string DefaultFrontEndHelperPath() {
  return platform::ExecutableFolder() + kFrontEndHelperFile;
}

FrontEndHelper::FrontEndHelper(std::string path) : path_(std::move(path)) {}

FrontEndHelper::~FrontEndHelper() { End(); }

FrontEndOutcome FrontEndHelper::Run(const std::vector<std::string>& argv, const std::string& source,
                                    const FrontEndLimits& limits, const std::atomic<int>& stop,
                                    int output) {
  if (stop.load() != 0) return {FrontEndEnd::kStopped, ""};
  const int sourceFd = OpenSource(source);
  const FrontEndOutcome outcome = Run(argv, sourceFd, limits, stop, output);
  if (sourceFd >= 0) close(sourceFd);
  return outcome;
}

FrontEndOutcome FrontEndHelper::Run(const std::vector<std::string>& argv, int source,
                                    const FrontEndLimits& limits, const std::atomic<int>& stop,
                                    int output) {
  if (stop.load() != 0) return {FrontEndEnd::kStopped, ""};
  const std::string request = RequestOf(argv);
  if (request.size() > kFrontEndRequestLimit) return {FrontEndEnd::kFailed, ""};
  // A document that cannot be opened fails as the front end fails on it.
  if (source < 0) return {FrontEndEnd::kFailed, ""};
  FrontEndOutcome outcome;
  // The helper gets its own copies of the descriptors.
  if (!Deliver(request, source, output, limits, &outcome)) return outcome;
  return Await(limits, stop);
}

bool FrontEndHelper::Deliver(const std::string& request, int source, int output,
                             const FrontEndLimits& limits, FrontEndOutcome* outcome) {
  if (pid_ != 0 && !SameLimits(limits_, limits)) End();
  int error = 0;
  // A helper that died while it waited (killed from outside) is replaced
  // once; the document goes to the new one.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (pid_ == 0) {
      const std::string refusal = Start(limits);
      if (!refusal.empty()) {
        *outcome = {FrontEndEnd::kFailed, refusal};
        return false;
      }
    }
    error = SendRequest(channel_, request, source, output);
    if (error == 0) return true;
    Kill();
  }
  *outcome = {FrontEndEnd::kFailed,
              std::string("The front end could not be reached: ") + std::strerror(error)};
  return false;
}

std::string FrontEndHelper::Start(const FrontEndLimits& limits) {
  std::string refusal;
  const std::string folder = platform::MakeUserTempSubfolder(kHelperFolderPrefix, &refusal);
  if (folder.empty()) return refusal;
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
    const int error = errno;
    platform::RemoveUserTempSubfolder(folder);
    return std::string("The front end could not be started: ") + std::strerror(error);
  }
  const int helperEnd = MoveUp(ends[1]);
  std::vector<std::string> arguments{path_, std::to_string(limits.memoryBytes),
                                     std::to_string(limits.cpuSeconds),
                                     std::to_string(limits.fileBytes)};
  pid_t pid = 0;
  const int error =
      helperEnd < 0 ? EMFILE : Spawn(path_, arguments, limits, folder, helperEnd, &pid);
  if (helperEnd >= 0) close(helperEnd);
  if (error != 0) {
    close(ends[0]);
    platform::RemoveUserTempSubfolder(folder);
    return "The front end " + path_ + " could not be started: " + std::strerror(error);
  }
  pid_ = pid;
  channel_ = ends[0];
  limits_ = limits;
  folder_ = folder;
  return std::string();
}

FrontEndOutcome FrontEndHelper::Await(const FrontEndLimits& limits, const std::atomic<int>& stop) {
  const int64_t deadline = MonotonicMilliseconds() + int64_t{limits.wallSeconds} * 1000;
  while (true) {
    // An answer, or the end of the channel when the helper dies.
    pollfd answer{channel_, POLLIN, 0};
    if (poll(&answer, 1, kPollMilliseconds) > 0) return TakeAnswer(limits);
    if (stop.load() != 0) {
      Kill();
      return {FrontEndEnd::kStopped, ""};
    }
    if (MonotonicMilliseconds() >= deadline) {
      Kill();
      return {FrontEndEnd::kFailed,
              "The front end ran longer than " + std::to_string(limits.wallSeconds) + " s"};
    }
  }
}

FrontEndOutcome FrontEndHelper::TakeAnswer(const FrontEndLimits& limits) {
  char answer[kFrontEndAnswerLimit] = {kFrontEndAnswerFailed};
  ssize_t length;
  while ((length = recv(channel_, answer, sizeof answer, 0)) < 0 && errno == EINTR) {
  }
  if (length < 1) return DeathOf(Reap(), limits);
  if (answer[0] == kFrontEndAnswerConverted) return {FrontEndEnd::kConverted, ""};
  // Named before the helper's folder goes with it.
  const std::string noSpace =
      answer[0] == kFrontEndAnswerNoSpace && length == 2 ? NoSpaceReason(folder_, answer[1]) : "";
  // Whatever the failing document left in GhostPDL goes with its helper.
  Kill();
  if (answer[0] == kFrontEndAnswerOutOfMemory) {
    return {FrontEndEnd::kFailed, MemoryReason(limits)};
  }
  return {FrontEndEnd::kFailed, noSpace};
}

void FrontEndHelper::End() {
  if (pid_ == 0) return;
  // The helper reads the end of its requests and exits; its end of the
  // channel closes as it does.
  shutdown(channel_, SHUT_WR);
  pollfd ended{channel_, POLLIN, 0};
  char ignored;
  if (poll(&ended, 1, kEndMilliseconds) > 0 && recv(channel_, &ignored, 1, 0) == 0) {
    Reap();
  } else {
    Kill();
  }
}

int FrontEndHelper::Kill() {
  if (pid_ == 0) return 0;
  kill(pid_, SIGKILL);
  return Reap();
}

int FrontEndHelper::Reap() {
  const int status = WaitFor(pid_);
  close(channel_);
  // Whatever GhostPDL left there, however the helper ended.
  platform::RemoveUserTempSubfolder(folder_);
  pid_ = 0;
  channel_ = -1;
  folder_.clear();
  return status;
}

}  // namespace engine

// The helper the program starts for each document: it runs the front end in
// a process of its own, under limits of memory and processor time that no
// real document reaches, so that a document that crashes, spins or exhausts
// GhostPDL takes only this process down.
//
//   brackenfold-frontend <memory bytes> <processor seconds> <RunFrontEnd's argv...>
//
// Its exit status is one of the kFrontEndHelper... values of
// engine/front_end_process.h.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

#include "engine/front_end_process.h"
#include "engine/frontend/front_end.h"

namespace {

constexpr int kArgumentsBeforeVector = 3;

// Set when an allocation of GhostPDL's (or of ours) was refused. The link
// routes the calls of the code linked into this program (GhostPDL's
// allocator among them) through the wrappers below.
std::atomic<bool> gAllocationRefused{false};

void* Noted(void* block, size_t size) {
  if (block == nullptr && size != 0) gAllocationRefused.store(true, std::memory_order_relaxed);
  return block;
}

bool ParseCount(const char* text, unsigned long long* value) {
  char* end = nullptr;
  errno = 0;
  *value = std::strtoull(text, &end, 10);
  return errno == 0 && end != text && *end == '\0' && *value > 0;
}

bool SetLimit(int resource, rlim_t soft, rlim_t hard) {
  const rlimit limit{soft, hard};
  return setrlimit(resource, &limit) == 0;
}

bool LimitResources(unsigned long long memoryBytes, unsigned long long cpuSeconds) {
  // A crash must not leave a core file the size of the memory limit.
  if (!SetLimit(RLIMIT_CORE, 0, 0)) return false;
  // SIGXCPU at the limit, SIGKILL a second later should it be caught.
  if (!SetLimit(RLIMIT_CPU, cpuSeconds, cpuSeconds + 1)) return false;
#if !defined(__SANITIZE_ADDRESS__)
  // The sanitizer's shadow memory is far beyond any such limit: the parent
  // gives a sanitizer build its memory limit through the sanitizer instead.
  if (!SetLimit(RLIMIT_AS, memoryBytes, memoryBytes)) return false;
#endif
  return true;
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
}

int main(int argc, char** argv) {
  // Should the program die, its front end goes too.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  unsigned long long memoryBytes = 0;
  unsigned long long cpuSeconds = 0;
  if (argc <= kArgumentsBeforeVector || !ParseCount(argv[1], &memoryBytes) ||
      !ParseCount(argv[2], &cpuSeconds) || !LimitResources(memoryBytes, cpuSeconds)) {
    _exit(engine::kFrontEndHelperUnusable);
  }
  const int result =
      RunFrontEnd(argc - kArgumentsBeforeVector, argv + kArgumentsBeforeVector, nullptr, nullptr);
  // At once: nothing of the process is needed any more.
  if (gAllocationRefused.load()) _exit(engine::kFrontEndHelperOutOfMemory);
  _exit(result == 0 ? engine::kFrontEndHelperConverted : engine::kFrontEndHelperFailed);
}

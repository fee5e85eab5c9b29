/*
 * Replaces every global operator new and delete with versions built on malloc and free, so that
 * one chosen allocation can be made to fail. Each new goes through CountsAndFails. When armed, it
 * counts the allocations of the chosen threads, keeps the sizes of the first 100000, and fails the
 * nth: by throwing std::bad_alloc, or by returning null for the nothrow forms. Arm clears the
 * state with counting off, then publishes the mode with a release store that CountsAndFails reads
 * with acquire. On the arming thread it also records the first allocation made after the process
 * gained a thread.
 */
#include "tests/library/failing_allocator.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace failingalloc {
namespace {

enum Mode { kOff, kArmingThread, kOtherThreads };

std::atomic<int> gMode{kOff};
pthread_t gArming;
std::atomic<long> gNth{0};
std::atomic<long> gCount{0};
std::atomic<size_t> gFailedSize{0};
std::atomic<long> gFirstAfterThreadStart{0};
int gThreadsAtArm = 0;
constexpr long kSizesKept = 100000;
size_t gSizes[kSizesKept];

// The threads of the process, as the kernel counts them; read without
// allocating.
int ThreadCount() {
  // This is called from inside operator new, so it uses a stack buffer and raw open and read.
  // Anything that allocated here would recurse. Only the first 4095 bytes are read.
  char text[4096];
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  const ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (got <= 0) return -1;
  text[got] = '\0';
  const char* line = std::strstr(text, "\nThreads:");
  // Adding 9 skips "\nThreads:", and atoi skips the whitespace before the number.
  return line != nullptr ? std::atoi(line + 9) : -1;
}

// Counts an allocation of `size` when it is one of those counted; true
// when it is the one to fail.
bool CountsAndFails(size_t size) {
  const int mode = gMode.load(std::memory_order_acquire);
  if (mode == kOff) return false;
  const bool arming = pthread_equal(pthread_self(), gArming) != 0;
  // In kArmingThread mode only the arming thread is counted; in kOtherThreads mode only the other
  // threads are.
  if ((mode == kArmingThread) != arming) return false;
  const long index = gCount.fetch_add(1) + 1;
  if (index <= kSizesKept) gSizes[index - 1] = size;
  // This is checked only on the arming thread and only until the first hit. Each check reads
  // /proc.
  if (arming && gFirstAfterThreadStart.load() == 0 && ThreadCount() > gThreadsAtArm) {
    gFirstAfterThreadStart = index;
  }
  // Indexes start at 1, so an nth of 0 never matches and only counts.
  if (index != gNth.load()) return false;
  gFailedSize = size;
  return true;
}

void* Allocate(size_t size) {
  if (CountsAndFails(size)) throw std::bad_alloc();
  // malloc(0) may return null, so at least one byte is requested to keep every new non-null.
  void* block = std::malloc(size != 0 ? size : 1);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void* AllocateOrNull(size_t size) noexcept {
  if (CountsAndFails(size)) return nullptr;
  return std::malloc(size != 0 ? size : 1);
}

}  // namespace

void Arm(Counted counted, long nth) {
  // Counting is switched off first, so allocations on other threads are not counted against
  // half-reset fields.
  gMode = kOff;
  gArming = pthread_self();
  gCount = 0;
  gNth = nth;
  gFailedSize = 0;
  gFirstAfterThreadStart = 0;
  gThreadsAtArm = ThreadCount();
  gMode.store(counted == Counted::kThisThread ? kArmingThread : kOtherThreads,
              std::memory_order_release);
}

void Disarm() { gMode = kOff; }

long Count() { return gCount.load(); }
size_t FailedSize() { return gFailedSize.load(); }
size_t SizeOf(long nth) {
  // Returns 0 past the 100000 sizes kept, or past the allocations counted so far.
  return nth >= 1 && nth <= kSizesKept && nth <= Count() ? gSizes[nth - 1] : 0;
}
long FirstAfterThreadStart() { return gFirstAfterThreadStart.load(); }

}  // namespace failingalloc

void* operator new(size_t size) { return failingalloc::Allocate(size); }
void* operator new[](size_t size) { return failingalloc::Allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return failingalloc::AllocateOrNull(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return failingalloc::AllocateOrNull(size);
}
// Every form of new allocates with malloc, so every form of delete frees.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

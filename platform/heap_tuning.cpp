#include "platform/heap_tuning.h"

#include <malloc.h>

namespace platform {

namespace {

constexpr int kMapThresholdBytes = 32 * 1024 * 1024;
constexpr int kTrimThresholdBytes = 1024 * 1024 * 1024;

}  // namespace

void KeepLargeBlocksOnTheHeap() {
  // Either setting failing leaves glibc's defaults: slower, not wrong.
  mallopt(M_MMAP_THRESHOLD, kMapThresholdBytes);
  mallopt(M_TRIM_THRESHOLD, kTrimThresholdBytes);
  // Two heaps: the thread that writes pages and the library's render-ahead
  // thread draw at the same time, and the engine allocates and frees small
  // blocks all the while. Sharing one heap, they waited on its lock
  // thousands of times a page; with one each, they do not. The second heap
  // keeps its freed memory as the first does (a page at 300 dpi fits the
  // 64 MiB a thread's heap may hold), and further threads share the two.
  mallopt(M_ARENA_MAX, 2);
}

}  // namespace platform

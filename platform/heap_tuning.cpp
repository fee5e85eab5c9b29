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
  // At most two heaps ("arenas"). glibc gives the main thread the first,
  // and the first other thread that allocates makes the second. Any later
  // thread takes a heap that no living thread holds, when there is one,
  // and otherwise the two in turn (passing over one whose lock is taken at
  // that moment), and keeps it for its life. So two threads that draw at
  // once often share a heap and take turns at its lock: in the program Qt's
  // own threads hold one, and the library's render-ahead thread, new for
  // each document, shares the heap of the thread that writes pages for
  // every other document. Not more heaps: each keeps its freed memory as
  // the first does (a block of up to 64 MiB, such as a page at 300 dpi,
  // fits a thread's heap), so every further heap would add to what the
  // process keeps.
  mallopt(M_ARENA_MAX, 2);
}

}  // namespace platform

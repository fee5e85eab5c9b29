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
  // Every thread allocates from the one heap: a thread's heap of its own
  // holds at most 64 MiB, too little for two pages at 300 dpi, and the
  // library's render-ahead thread would fault a new one in for every page.
  mallopt(M_ARENA_MAX, 1);
}

}  // namespace platform

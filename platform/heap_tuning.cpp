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
}

}  // namespace platform

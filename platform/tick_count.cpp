/*
 * Reads the monotonic clock as milliseconds and keeps only the low 32 bits of the count.
 */
#include "platform/tick_count.h"

#include <time.h>

namespace platform {

uint32_t TickCount() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t ms =
      static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  // Dropping the high bits makes the count wrap every 2^32 ms, about 49.7 days.
  return static_cast<uint32_t>(ms);
}

}  // namespace platform

#pragma once

#include <cstdint>

namespace platform {

// Milliseconds of the monotonic clock, wrapping at 2^32 like a system tick count.
uint32_t TickCount();

}  // namespace platform

// A replacement of the global operator new for the whole test process
// (librastello.so and poppler included) that fails one chosen call with
// std::bad_alloc, as memory running out would.
#pragma once

#include <cstddef>

namespace failingalloc {

// Whose allocations are counted: those of the thread that arms, or those
// of every other thread.
enum class Counted { kThisThread, kOtherThreads };

// From now on counts the allocations of `counted` and fails the `nth` one
// (from 1); 0 fails none and only counts. On the arming thread it also
// notes when another thread appears in the process.
void Arm(Counted counted, long nth);
// Stops counting and failing.
void Disarm();

// The allocations counted since Arm.
long Count();
// The size asked for by the allocation that failed; 0 when none did.
size_t FailedSize();
// The size of the `nth` allocation counted (up to the first 100,000); 0
// when there was none.
size_t SizeOf(long nth);
// The first allocation of the arming thread (counted from 1) at which the
// process had more threads than at Arm: the thread appeared just before it.
// 0 when none appeared.
long FirstAfterThreadStart();

}  // namespace failingalloc

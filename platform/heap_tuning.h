// How this process's allocator treats the large blocks of a conversion.
#pragma once

namespace platform {

// Blocks up to 32 MiB (a page bitmap at the usual resolutions, encoder
// buffers, the front end's working memory) come from the heap instead of
// fresh mappings of their own, and freed heap memory stays with the process
// up to 1 GiB: the next page or document reuses memory that is already
// mapped instead of faulting every 4 KiB of a new mapping in again. Larger
// blocks (a page at 600 dpi) are still mapped and returned when freed, so
// the peak of a large page is unchanged. The process has at most two
// heaps, which glibc shares out among its threads (heap_tuning.cpp says
// how): two threads drawing at once may share one.
// Call once at the start of main, before any other thread starts.
void KeepLargeBlocksOnTheHeap();

}  // namespace platform

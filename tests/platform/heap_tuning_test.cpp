// The allocator settings of the program, checked through glibc's own counts.
#include "platform/heap_tuning.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>

namespace {

// A page bitmap at 150 to 300 dpi comes from the heap and stays there once
// freed; a 600 dpi page is still a mapping of its own, returned when freed.
TEST(HeapTuningTest, KeepsPageSizedBlocksOnTheHeapAndMapsLargerOnes) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer brings an allocator of its own";
#endif
  platform::KeepLargeBlocksOnTheHeap();
  const size_t mappedBefore = mallinfo2().hblkhd;

  const size_t pageBytes = 24u << 20;
  void* page = std::malloc(pageBytes);
  ASSERT_NE(page, nullptr);
  std::memset(page, 1, pageBytes);
  EXPECT_EQ(mallinfo2().hblkhd, mappedBefore);
  const size_t heapWithPage = mallinfo2().arena;
  std::free(page);
  EXPECT_EQ(mallinfo2().arena, heapWithPage);

  const size_t largeBytes = 104u << 20;
  void* large = std::malloc(largeBytes);
  ASSERT_NE(large, nullptr);
  EXPECT_GE(mallinfo2().hblkhd, mappedBefore + largeBytes);
  std::free(large);
  EXPECT_EQ(mallinfo2().hblkhd, mappedBefore);
}

}  // namespace

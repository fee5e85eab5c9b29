// The allocator settings of the program, checked through glibc's own counts.
#include "platform/heap_tuning.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// A 24 MiB page bitmap, drawn into and freed, comes from the heap of the
// calling thread and leaves that heap as large as it was with the page.
void ExpectAPageStaysOnTheHeap() {
  const size_t mappedBefore = mallinfo2().hblkhd;
  const size_t pageBytes = 24u << 20;
  void* page = std::malloc(pageBytes);
  ASSERT_NE(page, nullptr);
  std::memset(page, 1, pageBytes);
  EXPECT_EQ(mallinfo2().hblkhd, mappedBefore);
  const size_t heapWithPage = mallinfo2().arena;
  std::free(page);
  EXPECT_EQ(mallinfo2().arena, heapWithPage);
}

// A page bitmap at 150 to 300 dpi comes from the heap and stays there once
// freed; a 600 dpi page is still a mapping of its own, returned when freed.
TEST(HeapTuningTest, KeepsPageSizedBlocksOnTheHeapAndMapsLargerOnes) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer brings an allocator of its own";
#endif
  platform::KeepLargeBlocksOnTheHeap();
  const size_t mappedBefore = mallinfo2().hblkhd;

  ExpectAPageStaysOnTheHeap();

  const size_t largeBytes = 104u << 20;
  void* large = std::malloc(largeBytes);
  ASSERT_NE(large, nullptr);
  EXPECT_GE(mallinfo2().hblkhd, mappedBefore + largeBytes);
  std::free(large);
  EXPECT_EQ(mallinfo2().hblkhd, mappedBefore);
}

// The heaps glibc has made so far, read from its own report.
int HeapCount() {
  char* text = nullptr;
  size_t size = 0;
  FILE* report = open_memstream(&text, &size);
  if (report == nullptr) return -1;
  malloc_info(0, report);
  std::fclose(report);
  int heaps = 0;
  for (const char* at = text; (at = std::strstr(at, "<heap nr=")) != nullptr; ++at) ++heaps;
  std::free(text);
  return heaps;
}

// Threads that allocate at once share two heaps, and a page-sized block a
// second thread frees stays in its heap for its next page.
TEST(HeapTuningTest, ThreadsAllocateFromTwoHeapsThatKeepTheirPages) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer brings an allocator of its own";
#endif
  platform::KeepLargeBlocksOnTheHeap();
  constexpr int kThreads = 4;
  std::barrier together(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&together] {
      together.arrive_and_wait();
      std::vector<void*> blocks;
      for (int i = 0; i < 1000; ++i) blocks.push_back(std::malloc(64));
      together.arrive_and_wait();
      for (void* block : blocks) std::free(block);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(HeapCount(), 2);

  std::thread pages([] {
    for (int page = 0; page < 3; ++page) ExpectAPageStaysOnTheHeap();
  });
  pages.join();
}

}  // namespace

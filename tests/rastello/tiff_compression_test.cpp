// The compression chosen for each request at each depth of the file.
#include <gtest/gtest.h>

#include "rastello/image/tiff_compression.h"

namespace {

TEST(TiffCompression, EverySelectorAtEveryDepth) {
  // Rows: selectors 0..7 and -1; columns: 1, 4, 8 and 24 bits.
  struct Row {
    int selector;
    uint32_t codes[4];
  };
  const Row table[] = {
      {0, {1, 1, 1, 1}},         {1, {5, 5, 5, 5}},
      {2, {4, 5, 19999, 19999}}, {3, {4, 32773, 32773, 32773}},
      {4, {4, 5, 5, 5}},         {5, {3, 5, 5, 5}},
      {6, {2, 5, 5, 5}},         {7, {4, 5, 5, 5}},
      {-1, {4, 5, 5, 5}},        {1000, {4, 5, 5, 5}},
  };
  const int depths[] = {1, 4, 8, 24};
  for (const Row& row : table) {
    for (int d = 0; d < 4; ++d) {
      EXPECT_EQ(rastello::ResolveTiffCompression(row.selector, depths[d]), row.codes[d])
          << "selector " << row.selector << " at " << depths[d] << " bits";
    }
  }
}

}  // namespace

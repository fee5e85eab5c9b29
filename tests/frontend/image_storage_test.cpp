// The choice our hook makes for each image the PDF writer stores, as the
// writer asks for it: as it is, or compressed.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine/frontend/ghostpdl_hooks.h"

namespace {

// Samples of a picture `width` pixels wide in RGB.
enum class Content { Grain, Gradient };

std::vector<unsigned char> Samples(Content content, int width, int height) {
  std::vector<unsigned char> samples(static_cast<size_t>(3) * width * height);
  uint32_t random = 7;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (content == Content::Grain) {
      // A photograph's grain: 48 levels around a middle grey.
      random = random * 1664525u + 1013904223u;
      samples[i] = static_cast<unsigned char>(104 + (random >> 8) % 48);
    } else {
      samples[i] = static_cast<unsigned char>(i / 3 % width * 255 / (width - 1));
    }
  }
  return samples;
}

struct StorageCase {
  const char* name;
  Content content;
  // Room for pictures that Flate barely shrinks, beyond what the budget's
  // first image takes.
  long long roomBeyond;
  // How the interpreter shows the picture to the hook.
  enum Shown { Drawn, OtherSize, NoLonger } shown;
  bool storedAsItIs;
};

void PrintTo(const StorageCase& c, std::ostream* out) { *out << c.name; }

class ImageStorageTest : public testing::TestWithParam<StorageCase> {};

// The budget is nearly spent by a first image; the picture after it is
// stored as it is only when Flate would barely shrink it (which the samples
// the interpreter shows tell) and there is room for it.
TEST_P(ImageStorageTest, StoresAsItIsOnlyWhatFlateBarelyShrinksAndHasRoom) {
  const StorageCase& c = GetParam();
  const int width = 1200, height = 1000;
  const long long bytes = 3LL * width * height;
  const long long first = kUnencodedImageBudget - bytes / 2;  // leaves half of the picture
  brk_start_image_budget(first + c.roomBeyond);

  int level = -1, strategy = -1;
  // A grey image of `first` bytes, one row of samples a pixel; nothing shown.
  ASSERT_EQ(brk_image_compression(1, static_cast<int>(first), 1, 8, &level, &strategy), 0);

  std::vector<unsigned char> samples = Samples(c.content, width, height);
  const int shownWidth = c.shown == StorageCase::OtherSize ? width + 1 : width;
  brk_note_image_samples(samples.data(), shownWidth, height, 3 * shownWidth);
  if (c.shown == StorageCase::NoLonger) brk_note_image_samples(nullptr, 0, 0, 0);
  const int compress = brk_image_compression(width, height, 3, 8, &level, &strategy);
  brk_note_image_samples(nullptr, 0, 0, 0);

  EXPECT_EQ(compress, c.storedAsItIs ? 0 : 1);
  if (compress) {
    EXPECT_EQ(level, 1);
    EXPECT_EQ(strategy, Z_RLE);
  }
  // What was stored as it is counts against the room: the same picture
  // again has none left.
  if (!compress) {
    brk_note_image_samples(samples.data(), width, height, 3 * width);
    EXPECT_EQ(brk_image_compression(width, height, 3, 8, &level, &strategy), 1);
    brk_note_image_samples(nullptr, 0, 0, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, ImageStorageTest,
    testing::Values(
        StorageCase{"GrainWithRoom", Content::Grain, 3600000, StorageCase::Drawn, true},
        StorageCase{"GrainWithRoomForAllButAByte", Content::Grain, 3600000 - 1, StorageCase::Drawn,
                    false},
        StorageCase{"GrainWithoutRoom", Content::Grain, 0, StorageCase::Drawn, false},
        StorageCase{"GradientWithRoom", Content::Gradient, 3600000, StorageCase::Drawn, false},
        // Samples of another image tell nothing of this one.
        StorageCase{"GrainOfAnotherSize", Content::Grain, 3600000, StorageCase::OtherSize, false},
        StorageCase{"GrainNoLongerShown", Content::Grain, 3600000, StorageCase::NoLonger, false}),
    [](const testing::TestParamInfo<StorageCase>& param) { return std::string(param.param.name); });

// Each run starts with the whole budget and no samples shown, whatever
// the run before left.
TEST(ImageStorage, EachRunStartsAfresh) {
  int level = -1, strategy = -1;
  const long long first = kUnencodedImageBudget - 1000;
  std::vector<unsigned char> samples = Samples(Content::Grain, 1200, 1000);
  brk_start_image_budget(1LL << 40);
  ASSERT_EQ(brk_image_compression(1, static_cast<int>(first), 1, 8, &level, &strategy), 0);
  brk_note_image_samples(samples.data(), 1200, 1000, 3600);

  brk_start_image_budget(1LL << 40);
  EXPECT_EQ(brk_image_compression(1, static_cast<int>(first), 1, 8, &level, &strategy), 0);
  EXPECT_EQ(brk_image_compression(1200, 1000, 3, 8, &level, &strategy), 1);
}

}  // namespace

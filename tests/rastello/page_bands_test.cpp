// Drawing a page in two bands on two renderers of one document, each band
// at once, and copying the lower band's rows over the upper's: the page
// comes out byte for byte as one renderer draws it whole, at every row the
// bands meet, with and without a page rotation.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "rastello/render/page_renderer.h"
#include "tests/support/band_fixture.h"
#include "tests/support/pdf_maker.h"
#include "tests/support/test_files.h"

namespace {

using rastello::OpenResult;
using rastello::PageRenderer;
using rastello::RenderParams;

std::string Rows(const rastello::BmpImage& image) {
  return std::string(reinterpret_cast<const char*>(image.rows), image.size - image.kHeaderSize);
}

class PageBandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_ / "bands.pdf";
    testsupport::WriteFile(
        path_, testsupport::MakePdf(
                   {testsupport::BandFixturePage(0), testsupport::BandFixturePage(90),
                    testsupport::BandFixturePage(180), testsupport::BandFixturePage(270)}));
    for (PageRenderer* renderer : {&whole_, &upper_, &lower_}) {
      ASSERT_EQ(renderer->Open(path_.c_str(), nullptr, nullptr), OpenResult::Opened);
      ASSERT_TRUE(
          renderer->SetParam(RenderParams{.zoom = 100, .resolutionX = 150, .resolutionY = 150}));
    }
  }

  testsupport::TempDir dir_;
  std::string path_;
  PageRenderer whole_;
  PageRenderer upper_;
  PageRenderer lower_;
};

TEST_F(PageBandsTest, TwoBandsMakeThePageOneRendererDraws) {
  for (int page : {1, 2, 3, 4}) {
    SCOPED_TRACE("page " + std::to_string(page));
    int width = 0;
    int height = 0;
    ASSERT_TRUE(whole_.PagePixelSize(page, &width, &height));
    ASSERT_TRUE(whole_.RenderPage(page));
    const std::string expected = Rows(whole_.GetBmpImage());
    for (int middle : {1, height / 3, height / 2, height - 1}) {
      SCOPED_TRACE("bands meet at row " + std::to_string(middle));
      bool lowerDrawn = false;
      std::thread worker([&] { lowerDrawn = lower_.RenderPageRows(page, middle, height); });
      const bool upperDrawn = upper_.RenderPageRows(page, 0, middle);
      worker.join();
      ASSERT_TRUE(upperDrawn);
      ASSERT_TRUE(lowerDrawn);
      // The upper half alone is not the page.
      if (middle == height / 2) {
        EXPECT_FALSE(Rows(upper_.GetBmpImage()) == expected);
      }
      ASSERT_TRUE(upper_.CopyRowsFrom(lower_, middle, height));
      EXPECT_TRUE(Rows(upper_.GetBmpImage()) == expected);
    }
  }
}

TEST_F(PageBandsTest, RowsBeyondTheBandAndItsNeighboursArePaper) {
  int width = 0;
  int height = 0;
  ASSERT_TRUE(upper_.PagePixelSize(1, &width, &height));
  const int middle = height / 2;
  ASSERT_TRUE(upper_.RenderPageRows(1, middle, height));
  const std::string rows = Rows(upper_.GetBmpImage());
  const size_t rowBytes = rows.size() / height;
  // Bottom-up: the page's rows above middle - 1 come last in memory.
  const size_t drawn = rowBytes * (height - middle + 1);
  EXPECT_EQ(rows.find_first_not_of('\xff', drawn), std::string::npos);
  EXPECT_NE(rows.substr(0, drawn).find_first_not_of('\xff'), std::string::npos);
}

TEST_F(PageBandsTest, RowsAreCopiedOnlyBetweenPagesOfOneSize) {
  int width = 0;
  int height = 0;
  ASSERT_TRUE(upper_.PagePixelSize(1, &width, &height));
  ASSERT_TRUE(upper_.RenderPage(1));
  // No page drawn yet.
  EXPECT_FALSE(upper_.CopyRowsFrom(lower_, 0, height));
  ASSERT_TRUE(lower_.SetParam(RenderParams{.zoom = 100, .resolutionX = 150, .resolutionY = 151}));
  ASSERT_TRUE(lower_.RenderPage(1));
  EXPECT_FALSE(upper_.CopyRowsFrom(lower_, 0, height));
  ASSERT_TRUE(lower_.SetParam(RenderParams{.zoom = 100, .resolutionX = 150, .resolutionY = 150}));
  ASSERT_TRUE(lower_.RenderPage(1));
  const struct {
    int first;
    int end;
    bool copied;
  } cases[] = {{0, height, true}, {-1, 4, false}, {0, height + 1, false}, {5, 5, false}};
  for (const auto& range : cases) {
    EXPECT_EQ(upper_.CopyRowsFrom(lower_, range.first, range.end), range.copied)
        << range.first << ".." << range.end;
  }
  // A dropped page has nothing to give.
  lower_.DropPage();
  EXPECT_FALSE(upper_.CopyRowsFrom(lower_, 0, height));
}

}  // namespace

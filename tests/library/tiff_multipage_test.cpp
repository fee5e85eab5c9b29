// A multi-page TIFF through the library's entry table: one file for the
// document, complete after every page, ended by CloseDocument.
#include <gtest/gtest.h>

#include <string>

#include "tests/library/convert_fixture.h"
#include "tests/rastello/tiff_readers.h"

namespace librarytest {
namespace {

class TiffMultiPageTest : public ConvertTest {
 protected:
  // The file the pages go to until the document is closed: the one hidden
  // entry of the output folder. The file takes its name only then.
  std::string OpenFile() const {
    for (const std::string& name : FolderEntries(out_)) {
      if (name[0] == '.') return out_ + name;
    }
    return std::string();
  }
};

TEST_F(TiffMultiPageTest, ThreePagesThreeDirectoriesReadableAfterEachPage) {
  SetText(OptionBaseName, "doc");
  Set(OptionOutputType, OutputTiff);
  Set(OptionMultiPage, 1);
  Set(OptionBitDepth, 1);
  Set(OptionCompression, 4);
  const std::string path = out_ + "doc.tif";
  for (int page = 1; page <= 3; ++page) {
    ASSERT_EQ(Library().ConvertPage(handle_, page, "ignored"), ResultOk);
    EXPECT_FALSE(testsupport::FileExists(path));
    const std::string open = OpenFile();
    int status = -1;
    const auto dirs = tifftest::DumpTiff(open, &status);
    ASSERT_EQ(status, 0) << "after page " << page;
    ASSERT_EQ(dirs.size(), static_cast<size_t>(page));
    const auto& last = dirs.back();
    EXPECT_EQ(last.Number(254), 2);
    EXPECT_EQ(last.Value(297), std::to_string(page) + " " + std::to_string(page));
    EXPECT_EQ(last.Value(285), "Page " + std::to_string(page) + "\\0");
    EXPECT_EQ(last.Number(259), 4);
    EXPECT_EQ(last.Number(256), PageSize(page).width);
    EXPECT_EQ(TiffPageCount(open), page);
  }
  EXPECT_FALSE(testsupport::FileExists(out_ + "ignored.tif"));
  EXPECT_EQ(Close(), ResultOk);
  EXPECT_EQ(FolderEntries(out_), std::vector<std::string>{"doc.tif"});
  const auto images = tifftest::DecodeTiff(path);
  ASSERT_EQ(images.size(), 3u);
  for (int page = 1; page <= 3; ++page) EXPECT_EQ(images[page - 1].width, PageSize(page).width);
}

TEST_F(TiffMultiPageTest, PageSetOfColourJpegPages) {
  SetText(OptionBaseName, "colour");
  Set(OptionOutputType, OutputTiff);
  Set(OptionMultiPage, 1);
  Set(OptionCompression, 2);
  ASSERT_EQ(Library().ConvertPageSet(handle_), ResultOk);
  EXPECT_EQ(Close(), ResultOk);
  const auto dirs = tifftest::DumpTiff(out_ + "colour.tif");
  ASSERT_EQ(dirs.size(), 3u);
  for (const auto& d : dirs) {
    EXPECT_EQ(d.Number(259), 7);
    EXPECT_EQ(d.Number(262), 6);
  }
  EXPECT_EQ(FolderEntries(out_), std::vector<std::string>{"colour.tif"});
}

}  // namespace
}  // namespace librarytest

// Page conversion through the exports: names, folders, progress, cancel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>

#include "tests/library/convert_fixture.h"
#include "tests/support/pdf_maker.h"
#include "tests/support/test_files.h"

namespace librarytest {
namespace {

using testsupport::FileExists;
using testsupport::TempDir;

// Names are the base name, a five-digit page number and the type's extension. Progress after page
// p of 3 is the truncated p / 3.0 * 100.0: 33.3 gives 33, 66.7 gives 66 and 3/3 gives 100. Each
// report passes the second value given with the callback.
TEST_F(ConvertTest, PageSetWritesNumberedFilesAndReportsProgress) {
  // A user value wider than an int reaches the callback unchanged.
  const intptr_t userData = static_cast<intptr_t>(0x7ead12345678LL);
  SetText(OptionBaseName, "doc");
  Set(OptionOutputType, OutputJpeg);
  Set(OptionProgressCallback, Pointer(OnProgress), userData);

  EXPECT_EQ(Library().ConvertPageSet(handle_), ResultOk);

  EXPECT_EQ(FolderEntries(out_),
            (std::vector<std::string>{"doc00001.jpg", "doc00002.jpg", "doc00003.jpg"}));
  for (int page = 1; page <= 3; ++page) {
    // Prefixing "doc0000" to the page number builds the name correctly only for pages 1 to 9.
    EXPECT_EQ(ReadImageSize(out_ + "doc0000" + std::to_string(page) + ".jpg"), PageSize(page));
  }
  EXPECT_EQ(calls.progress, (std::vector<std::pair<intptr_t, int>>{
                                {userData, 33}, {userData, 66}, {userData, 100}}));
}

// No output type is set here, yet the file is .jpg, so JPEG is the default. The query is asked
// after a page is written. Its first answer of 2 stops the set with page 1 on disk, calls notify
// once with 0, and leaves the progress list empty.
TEST_F(ConvertTest, CancelAfterFirstPageStopsThePageSet) {
  SetText(OptionBaseName, "doc");
  Set(OptionProgressCallback, Pointer(OnProgress), 5);
  Set(OptionCancelNotify, Pointer(OnNotify));
  Set(OptionCancelQuery, Pointer(OnQuery));
  // This is set after the options and counts from the reset in SetUp, so the very first query
  // cancels.
  calls.cancelOnQuery = 1;

  EXPECT_EQ(Library().ConvertPageSet(handle_), ErrorCancelled);

  EXPECT_EQ(FolderEntries(out_), std::vector<std::string>{"doc00001.jpg"});
  EXPECT_EQ(ReadImageSize(out_ + "doc00001.jpg"), PageSize(1));
  EXPECT_EQ(calls.queries, 1);
  EXPECT_EQ(calls.notifies, std::vector<int>{0});
  EXPECT_TRUE(calls.progress.empty());
}

// One query is asked per page, so three pages give three queries on each run. None of these
// answers cancels, so notify is never called.
TEST_F(ConvertTest, QueryAnswersOtherThanTwoLetTheConversionGoOn) {
  Set(OptionCancelNotify, Pointer(OnNotify));
  Set(OptionCancelQuery, Pointer(OnQuery));
  for (const int answer : {0, 1, 3, -2}) {
    // Only the recorded calls are reset here. The callbacks stay set on the handle across the
    // rounds.
    calls = Calls();
    calls.otherAnswer = answer;
    EXPECT_EQ(Library().ConvertPageSet(handle_), ResultOk) << answer;
    EXPECT_EQ(calls.queries, 3) << answer;
    EXPECT_TRUE(calls.notifies.empty()) << answer;
  }
  // Each round rewrites the same three default names, so four runs still leave three files.
  EXPECT_EQ(FolderEntries(out_).size(), 3u);
}

// With no notify callback set, the query is skipped for both the page set and a single page. The
// set writes three files and "single" adds a fourth.
TEST_F(ConvertTest, QueryWithoutNotifyIsNeverAsked) {
  Set(OptionCancelQuery, Pointer(OnQuery));
  calls.cancelOnQuery = 1;
  EXPECT_EQ(Library().ConvertPageSet(handle_), ResultOk);
  EXPECT_EQ(Library().ConvertPage(handle_, 2, "single"), ResultOk);
  EXPECT_EQ(calls.queries, 0);
  EXPECT_EQ(FolderEntries(out_).size(), 4u);
}

// A single page is written before the query is asked, so its file remains after the cancel.
TEST_F(ConvertTest, CancelledSinglePageKeepsItsFile) {
  Set(OptionCancelNotify, Pointer(OnNotify));
  Set(OptionCancelQuery, Pointer(OnQuery));
  calls.cancelOnQuery = 1;
  EXPECT_EQ(Library().ConvertPage(handle_, 2, "second"), ErrorCancelled);
  EXPECT_EQ(ReadImageSize(out_ + "second.jpg"), PageSize(2));
  EXPECT_EQ(calls.notifies, std::vector<int>{0});
}

// SetUp only names the output folder. The test expects that folder still not to exist, so a page
// number outside 1..3 is refused before the folder is made and before any query.
TEST_F(ConvertTest, PageOutOfRangeIsRefusedBeforeAnythingIsCreated) {
  Set(OptionCancelNotify, Pointer(OnNotify));
  Set(OptionCancelQuery, Pointer(OnQuery));
  for (const int page : {0, 4, -1, 1000}) {
    EXPECT_EQ(Library().ConvertPage(handle_, page, "page"), ErrorPageRange) << page;
  }
  EXPECT_FALSE(FileExists(out_));
  EXPECT_EQ(calls.queries, 0);
}

// Both missing levels of the folder are created on the first conversion.
TEST_F(ConvertTest, MissingOutputFoldersAreCreated) {
  const std::string deeper = dir_ / "new/deeper/";
  SetText(OptionOutputFolder, deeper.c_str());
  Set(OptionOutputType, OutputBmp);
  EXPECT_EQ(Library().ConvertPage(handle_, 1, "page"), ResultOk);
  EXPECT_EQ(ReadImageSize(deeper + "page.bmp"), PageSize(1));
}

// The relative folder is resolved against the directory current when the option is set. Moving
// back before converting shows it is not resolved later, and the separator missing at the end is
// supplied.
TEST_F(ConvertTest, RelativeOutputFolderIsTakenFromTheCurrentDirectory) {
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  SetText(OptionOutputFolder, "rel/sub");  // no trailing separator
  ASSERT_EQ(chdir(saved), 0);              // the folder was made full when it was set
  EXPECT_EQ(Library().ConvertPage(handle_, 1, "page"), ResultOk);
  EXPECT_EQ(ReadImageSize(dir_ / "rel/sub/page.jpg"), PageSize(1));
}

// One progress call is made per page. The first is 1/50 of 100, giving 2.
TEST(ConvertProgress, PercentIsTheTruncatedDoubleQuotient) {
  // Page 29 of 50 reports 57, not 58: 29 / 50.0 * 100.0 falls just short.
  std::vector<testsupport::PdfPage> pages(50);
  for (auto& page : pages) {
    page.width = 18;
    page.height = 18;
  }
  TempDir dir;
  testsupport::WriteFile(dir / "fifty.pdf", testsupport::MakePdf(pages));
  const int handle = Library().OpenDocument((dir / "fifty.pdf").c_str(), nullptr, nullptr);
  ASSERT_GT(handle, 0);
  // No output folder is set, so the files go next to the PDF.
  Library().SetOption(handle, OptionOutputType, nullptr, OutputBmp, 0);
  calls = Calls();
  Library().SetOption(handle, OptionProgressCallback, nullptr, Pointer(OnProgress), 3);
  EXPECT_EQ(Library().ConvertPageSet(handle), ResultOk);
  EXPECT_EQ(Library().CloseDocument(handle), ResultOk);
  ASSERT_EQ(calls.progress.size(), 50u);
  EXPECT_EQ(calls.progress[0].second, 2);
  EXPECT_EQ(calls.progress[28].second, 57);
  EXPECT_EQ(calls.progress[49].second, 100);
}

// A crop box with zero height leaves page 2 nothing to draw.
TEST(ConvertEmptyPage, PageWithAnEmptyCropBoxGetsNoFileAndFailsTheSet) {
  // Page 2 has nothing to draw; its file would otherwise hold page 1's picture.
  // It is reported as not written; the set goes on and fails.
  testsupport::PdfPage first;
  first.width = 36;
  first.height = 36;
  testsupport::PdfPage empty = first;
  empty.cropBox = std::array<double, 4>{0, 0, 36, 0};
  testsupport::PdfPage third = first;
  third.width = 108;
  TempDir dir;
  testsupport::WriteFile(dir / "gap.pdf", testsupport::MakePdf({first, empty, third}));
  const int handle = Library().OpenDocument((dir / "gap.pdf").c_str(), nullptr, nullptr);
  ASSERT_GT(handle, 0);
  Library().SetOption(handle, OptionOutputType, nullptr, OutputPng, 0);
  calls = Calls();
  Library().SetOption(handle, OptionProgressCallback, nullptr, Pointer(OnProgress), 1);
  // The failure of page 2 does not stop the set: page 3 is still written, and the set then returns
  // ErrorWriteFailed.
  EXPECT_EQ(Library().ConvertPageSet(handle), ErrorWriteFailed);
  // With no folder or base name set, both come from the PDF's path: gap.pdf gives gap00001.png
  // beside it.
  EXPECT_EQ(FolderEntries(dir.path()),
            (std::vector<std::string>{"gap.pdf", "gap00001.png", "gap00003.png"}));
  // Only the pages written report their progress.
  EXPECT_EQ(calls.progress, (std::vector<std::pair<intptr_t, int>>{{1, 33}, {1, 100}}));
  // Asked for on their own, the empty page fails and the next one is written.
  EXPECT_EQ(Library().ConvertPage(handle, 2, "two"), ErrorWriteFailed);
  EXPECT_EQ(Library().ConvertPage(handle, 3, "three"), ResultOk);
  EXPECT_EQ(Library().CloseDocument(handle), ResultOk);
  EXPECT_EQ(FolderEntries(dir.path()),
            (std::vector<std::string>{"gap.pdf", "gap00001.png", "gap00003.png", "three.png"}));
  // Page 3 is 108 by 36 points, giving 180 by 60 pixels at the default 120 dpi.
  EXPECT_EQ(ReadImageSize(dir / "three.png"), PageSize(3));
}

struct TypeCase {
  int type;
  const char* extension;
  // False for EMF and WMF, which are checked by rendering them with a metafile reader.
  bool raster;  // an independent reader checks the picture's size
};

// Types 0 and 9 are outside the named types. Both still write a file with a .bmp extension.
TEST_F(ConvertTest, EveryOutputTypeWritesItsFile) {
  const TypeCase cases[] = {
      {OutputBmp, "bmp", true},  {OutputEmf, "emf", false}, {OutputWmf, "wmf", false},
      {OutputJpeg, "jpg", true}, {OutputPng, "png", true},  {OutputGif, "gif", true},
      {OutputTiff, "tif", true}, {OutputPcx, "pcx", true},  {0, "bmp", true},
      {9, "bmp", true},
  };
  for (const TypeCase& c : cases) {
    Set(OptionOutputType, c.type);
    const std::string name = "type" + std::to_string(c.type);
    EXPECT_EQ(Library().ConvertPage(handle_, 2, name.c_str()), ResultOk) << c.type;
    const std::string path = out_ + name + "." + c.extension;
    if (c.raster) {
      EXPECT_EQ(ReadImageSize(path), PageSize(2)) << path;
    } else {
      EXPECT_TRUE(MetafileReaderAccepts(path)) << path;
    }
  }
  // Each case uses its own name, so every case leaves exactly one file.
  EXPECT_EQ(FolderEntries(out_).size(), std::size(cases));
}

TEST_F(ConvertTest, OptionsApplyFromTheNextPageOn) {
  Set(OptionOutputType, OutputPng);
  Library().ConvertPage(handle_, 1, "first");
  Set(OptionOutputType, OutputGif);
  // Options set between pages apply to the next page. At 144 by 72 dpi, page 1's 36 points become
  // 72 by 36 pixels.
  Set(OptionDpiX, 144);
  Set(OptionDpiY, 72);
  Library().ConvertPage(handle_, 1, "second");
  EXPECT_EQ(ReadImageSize(out_ + "first.png"), PageSize(1));
  EXPECT_EQ(ReadImageSize(out_ + "second.gif"), (ImageSize{72, 36}));
}

struct ResolutionCase {
  std::vector<std::pair<int, int>> options;  // set in order after the defaults
  ImageSize size;                            // of page 1 (36 x 36 points)
};

// DPI is clamped to 72..1200, so 71 and -5 give 36 pixels and 1201 gives 600. Zoom is clamped to
// 10..200 percent and applied after that clamp: 9 or -100 gives 72 dpi, and 50 percent of 72 gives
// 36 dpi, or 18 pixels.
TEST_F(ConvertTest, ResolutionAndZoomAreClamped) {
  const ResolutionCase cases[] = {
      {{{OptionDpiX, 71}}, {36, 60}},
      {{{OptionDpiX, 1201}}, {600, 60}},
      {{{OptionDpiX, -5}}, {36, 60}},
      {{{OptionDpiY, 71}}, {60, 36}},
      {{{OptionDpiY, 1201}}, {60, 600}},
      // Zoom scales the resolution: 10% of 720 dpi, 200% of 600 dpi.
      {{{OptionDpiX, 720}, {OptionDpiY, 720}, {OptionZoom, 9}}, {36, 36}},
      {{{OptionDpiX, 720}, {OptionDpiY, 720}, {OptionZoom, -100}}, {36, 36}},
      {{{OptionDpiX, 600}, {OptionDpiY, 600}, {OptionZoom, 201}}, {600, 600}},
      {{{OptionDpiX, 72}, {OptionDpiY, 72}, {OptionZoom, 50}}, {18, 18}},
  };
  Set(OptionOutputType, OutputPng);
  int index = 0;
  for (const ResolutionCase& c : cases) {
    // Options persist on the handle, so each case starts again from 120 dpi at 100 percent.
    Set(OptionDpiX, 120);
    Set(OptionDpiY, 120);
    Set(OptionZoom, 100);
    // Out-of-range values still return ResultOk: they are clamped, not refused.
    for (const auto& [option, value] : c.options) EXPECT_EQ(Set(option, value), ResultOk);
    const std::string name = "case" + std::to_string(index++);
    Library().ConvertPage(handle_, 1, name.c_str());
    EXPECT_EQ(ReadImageSize(out_ + name + ".png"), c.size) << name;
  }
}

}  // namespace
}  // namespace librarytest

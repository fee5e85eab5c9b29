// The option table seen through its effects on the written files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "tests/library/convert_fixture.h"

namespace librarytest {
namespace {

using OptionTest = ConvertTest;

// The ids sit just outside the accepted ranges checked below (1 to 15, 40, 91 to 93), plus 0, a
// negative and a far value; each must give ErrorUnknownOption.
TEST_F(OptionTest, IdentifiersOutsideTheTableAreRefused) {
  for (const int id : {16, 0, -1, 39, 41, 90, 94, 1000}) {
    EXPECT_EQ(Library().SetOption(handle_, id, "x", 5, 5), ErrorUnknownOption) << id;
  }
  // None of it moved an option: 120 dpi JPEG into the folder set first.
  EXPECT_EQ(Library().ConvertPage(handle_, 1, "page"), ResultOk);
  EXPECT_EQ(ReadImageSize(out_ + "page.jpg"), PageSize(1));
  // Every id in the table takes a null text and zero values without an error.
  for (const int id : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 40, 91, 92, 93}) {
    // Also when the setter ignores what it was given.
    EXPECT_EQ(Library().SetOption(handle_, id, nullptr, 0, 0), ResultOk) << id;
  }
}

TEST_F(OptionTest, EmptyTextsKeepTheFolderAndBaseName) {
  SetText(OptionBaseName, "keep");
  SetText(OptionBaseName, "");
  SetText(OptionBaseName, nullptr);
  SetText(OptionOutputFolder, "");
  SetText(OptionOutputFolder, nullptr);
  EXPECT_EQ(Library().ConvertPageSet(handle_), ResultOk);
  // Numbered names are the base name followed by the page number padded to five digits, so page 2
  // with base name "keep" gives keep00002.jpg.
  EXPECT_EQ(FolderEntries(out_),
            (std::vector<std::string>{"keep00001.jpg", "keep00002.jpg", "keep00003.jpg"}));
}

TEST_F(OptionTest, NullCallbacksKeepTheCallbacksSetBefore) {
  Set(OptionProgressCallback, Pointer(OnProgress), 7);
  Set(OptionProgressCallback, 0, 9);  // keeps the callback and its user data
  Set(OptionCancelNotify, Pointer(OnNotify));
  Set(OptionCancelQuery, Pointer(OnQuery));
  Set(OptionCancelNotify, 0);
  Set(OptionCancelQuery, 0);
  // The second cancel query cancels; one progress call arrives first, with the user data 7 kept
  // rather than 9, and two files are on disk when the set stops.
  calls.cancelOnQuery = 2;
  EXPECT_EQ(Library().ConvertPageSet(handle_), ErrorCancelled);
  EXPECT_EQ(calls.progress, (std::vector<std::pair<intptr_t, int>>{{7, 33}}));
  EXPECT_EQ(calls.notifies, std::vector<int>{0});
  EXPECT_EQ(FolderEntries(out_).size(), 2u);
}

// One step of the target-size test: the options set before converting page 2, and the size the
// written file must have.
struct TargetCase {
  std::vector<std::pair<int, int>> options;
  ImageSize size;  // of page 2, rendered at 120 x 60 pixels
};

// Traced: width 500 alone leaves the native 120 x 60; height 40 then completes the pair, giving
// 500 x 40 with no kept aspect; 0 and -3 change nothing; width 50 gives 50 x 40.
TEST_F(OptionTest, TargetSizeAppliesOnlyWhenBothSidesAreSet) {
  // The cases run in order on one document: stored sides carry over.
  const TargetCase cases[] = {
      {{{OptionTargetWidth, 500}}, {120, 60}},
      {{{OptionTargetHeight, 40}}, {500, 40}},
      // 0 and negative values keep what was stored before.
      {{{OptionTargetWidth, 0}, {OptionTargetHeight, -3}}, {500, 40}},
      {{{OptionTargetWidth, 50}}, {50, 40}},
  };
  Set(OptionOutputType, OutputBmp);
  int index = 0;
  for (const TargetCase& c : cases) {
    for (const auto& [option, value] : c.options) Set(option, value);
    const std::string name = "target" + std::to_string(index++);
    // The result is not checked; only the size of the written file is.
    Library().ConvertPage(handle_, 2, name.c_str());
    EXPECT_EQ(ReadImageSize(out_ + name + ".bmp"), c.size) << name;
  }
}

// With the multi-page option on and a type other than TIFF, the set still writes numbered files
// and a single page still uses its given name.
TEST_F(OptionTest, MultiPageWithoutTiffWritesAFilePerPage) {
  Set(OptionMultiPage, 1);
  Set(OptionOutputType, OutputPng);
  SetText(OptionBaseName, "set");
  EXPECT_EQ(Library().ConvertPageSet(handle_), ResultOk);
  EXPECT_EQ(Library().ConvertPage(handle_, 3, "named"), ResultOk);
  EXPECT_EQ(FolderEntries(out_), (std::vector<std::string>{"named.png", "set00001.png",
                                                           "set00002.png", "set00003.png"}));
  EXPECT_EQ(ReadImageSize(out_ + "named.png"), PageSize(3));
}

// The widths of the pages of a TIFF file, in file order.
std::vector<int> TiffPageWidths(const std::string& path) {
  // Runs tiffinfo on the file and collects every "Image Width: " field in the order it prints
  // them.
  const std::string info = testsupport::RunCommand({"tiffinfo", path});
  std::vector<int> widths;
  for (size_t at = info.find("Image Width: "); at != std::string::npos;
       at = info.find("Image Width: ", at + 1)) {
    // "Image Width: " has 13 characters, so atoi reads the number right after the label; the
    // search then resumes one past this match.
    widths.push_back(std::atoi(info.c_str() + at + 13));
  }
  return widths;
}

// A value of 7 turns the multi-page option on as 1 does, and a null name is accepted here, unlike
// in NullNameWritesNoFile.
TEST_F(OptionTest, MultiPageTiffCollectsEveryPageUntilClose) {
  Set(OptionOutputType, OutputTiff);
  Set(OptionMultiPage, 7);
  SetText(OptionBaseName, "all");
  for (const int page : {1, 2, 3})
    EXPECT_EQ(Library().ConvertPage(handle_, page, nullptr), ResultOk);
  EXPECT_EQ(Close(), ResultOk);
  EXPECT_EQ(FolderEntries(out_), std::vector<std::string>{"all.tif"});
  // The widths 60, 120 and 180 are the three pages at the fixture's default resolution, page 2
  // being the 120 x 60 page.
  EXPECT_EQ(TiffPageWidths(out_ + "all.tif"), (std::vector<int>{60, 120, 180}));
}

TEST_F(OptionTest, MultiPageTiffFromThePageSet) {
  Set(OptionOutputType, OutputTiff);
  Set(OptionMultiPage, 1);
  EXPECT_EQ(Library().ConvertPageSet(handle_), ResultOk);
  EXPECT_EQ(Close(), ResultOk);
  // With no base name set, the single TIFF takes the document's default base name, here three.
  EXPECT_EQ(FolderEntries(out_), std::vector<std::string>{"three.tif"});
  EXPECT_EQ(TiffPageWidths(out_ + "three.tif"), (std::vector<int>{60, 120, 180}));
}

TEST_F(OptionTest, TwoDocumentsKeepTheirOwnOptions) {
  const std::string otherPdf = dir_ / "two.pdf";
  testsupport::WriteFile(otherPdf, NumberedPagesPdf(2));
  const int other = Library().OpenDocument(otherPdf.c_str(), nullptr, nullptr);
  ASSERT_GT(other, 0);
  ASSERT_NE(other, handle_);
  // This folder is not created by the test; the file found in it after the conversion shows it was
  // made by the conversion.
  const std::string otherOut = dir_ / "other/";
  Library().SetOption(other, OptionOutputFolder, otherOut.c_str(), 0, 0);
  Library().SetOption(other, OptionOutputType, nullptr, OutputGif, 0);
  Library().SetOption(other, OptionDpiX, nullptr, 72, 0);
  Library().SetOption(other, OptionDpiY, nullptr, 72, 0);
  Set(OptionOutputType, OutputPng);

  EXPECT_EQ(Library().GetPageCount(handle_), 3);
  EXPECT_EQ(Library().GetPageCount(other), 2);
  EXPECT_EQ(Library().ConvertPage(other, 1, "a"), ResultOk);
  EXPECT_EQ(Library().ConvertPage(handle_, 1, "a"), ResultOk);
  // Page 3 of a two-page document is out of range.
  EXPECT_EQ(Library().ConvertPage(other, 3, "b"), ErrorPageRange);
  EXPECT_EQ(Library().CloseDocument(other), ResultOk);
  // Closing the other document leaves handle_ and its options in use.
  EXPECT_EQ(Library().ConvertPage(handle_, 3, "b"), ResultOk);

  EXPECT_EQ(FolderEntries(otherOut), std::vector<std::string>{"a.gif"});
  EXPECT_EQ(ReadImageSize(otherOut + "a.gif"), PageSize(1, 72));
  EXPECT_EQ(FolderEntries(out_), (std::vector<std::string>{"a.png", "b.png"}));
  EXPECT_EQ(ReadImageSize(out_ + "b.png"), PageSize(3));
}

// A folder of the given full length (with its trailing '/'), made of
// components that each fit a file name.
std::string FolderOfLength(const std::string& base, size_t length) {
  // Components of 100 'f's plus '/' are added while a last one still fits; for a base of 20
  // characters and length 254, this gives 121, then 222, and the last component is 254 - 222 - 1 =
  // 31 'g's plus '/'.
  std::string folder = base;
  while (folder.size() + 101 < length) folder += std::string(100, 'f') + "/";
  folder += std::string(length - folder.size() - 1, 'g') + "/";
  return folder;
}

TEST_F(OptionTest, PathsThatDoNotFitTheirBufferAreNeverWritten) {
  Set(OptionOutputType, OutputBmp);
  // 259 characters is the longest path: "<folder>p.bmp" with a folder of 254.
  const std::string fits = FolderOfLength(dir_.path(), 254);
  SetText(OptionOutputFolder, fits.c_str());
  EXPECT_EQ(Library().ConvertPage(handle_, 1, "p"), ResultOk);
  EXPECT_EQ(ReadImageSize(fits + "p.bmp"), PageSize(1));
  // One more character in the name: not written, under no shorter name.
  EXPECT_EQ(Library().ConvertPage(handle_, 1, "pq"), ErrorWriteFailed);
  EXPECT_EQ(FolderEntries(fits), std::vector<std::string>{"p.bmp"});

  // A folder too long for any path: nothing is created for it.
  const std::string tooLong = FolderOfLength(dir_ / "long/", 300);
  SetText(OptionOutputFolder, tooLong.c_str());
  EXPECT_EQ(Library().ConvertPage(handle_, 1, "p"), ErrorWriteFailed);
  EXPECT_EQ(Library().ConvertPageSet(handle_), ErrorWriteFailed);
  // The folder is created only for a path that fits, so not even its first component appears.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "long"));

  // A base name too long for the numbered names.
  SetText(OptionOutputFolder, out_.c_str());
  // A 300-character base name makes every numbered name too long, so no page of the set is
  // written.
  SetText(OptionBaseName, std::string(300, 'b').c_str());
  EXPECT_EQ(Library().ConvertPageSet(handle_), ErrorWriteFailed);
  // out_ itself was never made, since nothing reached the point of creating the output folder.
  EXPECT_FALSE(std::filesystem::exists(out_));
}

TEST_F(OptionTest, NullNameWritesNoFile) {
  EXPECT_EQ(Library().ConvertPage(handle_, 1, nullptr), ErrorWriteFailed);
  // A null name is refused before the output folder is created.
  EXPECT_FALSE(std::filesystem::exists(out_));
}

// Switches the process's current directory for its lifetime and restores the saved one on
// destruction.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::string& folder) {
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(folder);
  }
  ~CurrentDirectory() { std::filesystem::current_path(saved_); }

 private:
  std::filesystem::path saved_;
};

TEST(DocumentDefaults, FolderAndBaseNameComeFromTheRelativePdfPath) {
  testsupport::TempDir dir;
  std::filesystem::create_directory(dir / "sub");
  testsupport::WriteFile(dir / "sub/report.final.pdf", NumberedPagesPdf(2));
  int handle = 0;
  {
    CurrentDirectory inside(dir.path());
    // A relative path with ".." is given while inside dir, and the block ends before any
    // conversion.
    handle = Library().OpenDocument("./sub/../sub/report.final.pdf", nullptr, nullptr);
  }
  ASSERT_GT(handle, 0);
  // The folder was made full at the open: the current directory no longer matters.
  EXPECT_EQ(Library().ConvertPageSet(handle), ResultOk);
  EXPECT_EQ(Library().ConvertPage(handle, 2, "named"), ResultOk);
  EXPECT_EQ(Library().CloseDocument(handle), ResultOk);
  // By default the folder is the PDF's own folder, and the base name is its file name without the
  // last extension, so "report.final" keeps its inner dot.
  EXPECT_EQ(FolderEntries(dir / "sub"),
            (std::vector<std::string>{"named.jpg", "report.final.pdf", "report.final00001.jpg",
                                      "report.final00002.jpg"}));
}

TEST(DocumentDefaults, PdfInTheCurrentDirectory) {
  testsupport::TempDir dir;
  // A file name with no extension becomes the base name unchanged, and a path with no folder puts
  // the output in the current directory.
  testsupport::WriteFile(dir / "plain", NumberedPagesPdf(1));
  CurrentDirectory inside(dir.path());
  const int handle = Library().OpenDocument("plain", nullptr, nullptr);
  ASSERT_GT(handle, 0);
  EXPECT_EQ(Library().ConvertPageSet(handle), ResultOk);
  EXPECT_EQ(Library().CloseDocument(handle), ResultOk);
  EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"plain", "plain00001.jpg"}));
}

}  // namespace
}  // namespace librarytest

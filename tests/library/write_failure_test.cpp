// Pages whose image is not written are reported, and leave no file behind.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "tests/library/convert_fixture.h"
#include "tests/support/pdf_maker.h"
#include "tests/support/test_files.h"

namespace librarytest {
namespace {

using testsupport::TempDir;

TEST_F(ConvertTest, AFolderThatCannotBeMadeFailsThePage) {
  // The folder would have to be made inside a file.
  testsupport::WriteFile(dir_ / "file", "x");
  SetText(OptionOutputFolder, (dir_ / "file/sub/").c_str());
  EXPECT_EQ(Library().ConvertPage(handle_, 1, "page"), ErrorWriteFailed);
  EXPECT_EQ(Library().ConvertPageSet(handle_), ErrorWriteFailed);
  EXPECT_EQ(testsupport::ReadFile(dir_ / "file"), "x");
}

TEST_F(ConvertTest, AFileThatCannotBeOpenedFailsThePageAndStaysAsItWas) {
  // A folder stands where the file would go.
  std::filesystem::create_directories(out_ + "page.jpg/inside");
  EXPECT_EQ(Library().ConvertPage(handle_, 1, "page"), ErrorWriteFailed);
  EXPECT_TRUE(std::filesystem::is_directory(out_ + "page.jpg/inside"));
  // The set fails as well, but goes on with the pages after its first one.
  Set(OptionOutputType, OutputJpeg);
  std::filesystem::create_directories(out_ + "three00001.jpg");
  EXPECT_EQ(Library().ConvertPageSet(handle_), ErrorWriteFailed);
  EXPECT_EQ(FolderEntries(out_), (std::vector<std::string>{"page.jpg", "three00001.jpg",
                                                           "three00002.jpg", "three00003.jpg"}));
}

TEST_F(ConvertTest, ASetConvertsThePagesAfterAFailedOneAndReportsTheFailure) {
  Set(OptionProgressCallback, Pointer(OnProgress), 9);
  std::filesystem::create_directories(out_ + "three00002.jpg");
  EXPECT_EQ(Library().ConvertPageSet(handle_), ErrorWriteFailed);
  EXPECT_TRUE(std::filesystem::is_directory(out_ + "three00002.jpg"));
  EXPECT_EQ(ReadImageSize(out_ + "three00001.jpg"), PageSize(1));
  EXPECT_EQ(ReadImageSize(out_ + "three00003.jpg"), PageSize(3));
  // The failed page reports no progress; the others report theirs.
  EXPECT_EQ(calls.progress, (std::vector<std::pair<intptr_t, int>>{{9, 33}, {9, 100}}));
}

TEST_F(ConvertTest, ACancelAfterAFailedPageEndsTheSet) {
  // A full disk fails every page quickly: the caller can still stop the set.
  Set(OptionCancelNotify, Pointer(OnNotify));
  Set(OptionCancelQuery, Pointer(OnQuery));
  calls.cancelOnQuery = 2;
  std::filesystem::create_directories(out_ + "three00002.jpg");
  EXPECT_EQ(Library().ConvertPageSet(handle_), ErrorCancelled);
  EXPECT_EQ(calls.queries, 2);
  EXPECT_EQ(calls.notifies, std::vector<int>{0});
  EXPECT_EQ(FolderEntries(out_), (std::vector<std::string>{"three00001.jpg", "three00002.jpg"}));
}

// In a child whose files cannot grow beyond `limit` bytes, as on a full
// disk: converts page 1 into "page" with the output type and returns the
// result of ConvertPage.
int ConvertWithFileLimit(const std::string& pdf, const std::string& folder, int type, long limit) {
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit fileLimit{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    setrlimit(RLIMIT_FSIZE, &fileLimit);
    const int handle = Library().OpenDocument(pdf.c_str(), nullptr, nullptr);
    Library().SetOption(handle, OptionOutputFolder, folder.c_str(), 0, 0);
    Library().SetOption(handle, OptionOutputType, nullptr, type, 0);
    const int result = Library().ConvertPage(handle, 1, "page");
    Library().CloseDocument(handle);
    _exit(result + 100);  // every result as a positive status
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 0;
  return WEXITSTATUS(status) - 100;
}

TEST(WriteFailure, AnEncoderThatCannotWriteFailsThePageAndLeavesNoPartialFile) {
  TempDir dir;
  std::vector<testsupport::PdfPage> pages(1);
  pages[0].width = 300;
  pages[0].height = 300;
  pages[0].content = "1 0 0 rg 10 10 200 200 re f\n";
  testsupport::WriteFile(dir / "page.pdf", testsupport::MakePdf(pages));
  const std::string out = dir / "out/";
  for (int type : {OutputBmp, OutputJpeg, OutputPng, OutputTiff, OutputEmf, OutputPcx}) {
    std::filesystem::remove_all(out);
    EXPECT_EQ(ConvertWithFileLimit(dir / "page.pdf", out, type, 200), ErrorWriteFailed) << type;
    EXPECT_EQ(FolderEntries(out), std::vector<std::string>{}) << type;
    // With room enough, the same page is written.
    EXPECT_EQ(ConvertWithFileLimit(dir / "page.pdf", out, type, 1 << 24), ResultOk) << type;
    EXPECT_EQ(FolderEntries(out).size(), 1u) << type;
  }
}

// A page that is not written leaves the system's reason in errno (0 when
// none of the system's steps failed), whatever errno held before: for
// every writer, on a full disk (a limit on the size of the files stands in
// for one, in a child) and in a folder that cannot be made.
struct ReasonCase {
  const char* name;
  int type;
  int multiPage;
  // Puts what the case needs in the way of the page "page" in `folder`.
  void (*prepare)(const std::string& folder);
  long fileLimit;  // 0: none
  int error;       // errno after the failed page
};

void PrintTo(const ReasonCase& c, std::ostream* out) { *out << c.name; }

class ReasonTest : public testing::TestWithParam<ReasonCase> {};

TEST_P(ReasonTest, IsLeftInErrno) {
  const ReasonCase& c = GetParam();
  TempDir dir;
  std::vector<testsupport::PdfPage> pages(1);
  pages[0].width = 300;
  pages[0].height = 300;
  pages[0].content = "1 0 0 rg 10 10 200 200 re f\n";
  testsupport::WriteFile(dir / "page.pdf", testsupport::MakePdf(pages));
  std::string out = dir / "out/";
  std::filesystem::create_directories(out);
  c.prepare(out);
  int answer[2];
  ASSERT_EQ(pipe(answer), 0);
  const pid_t child = fork();
  if (child == 0) {
    if (c.fileLimit > 0) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit fileLimit{static_cast<rlim_t>(c.fileLimit), static_cast<rlim_t>(c.fileLimit)};
      setrlimit(RLIMIT_FSIZE, &fileLimit);
    }
    const int handle = Library().OpenDocument((dir / "page.pdf").c_str(), nullptr, nullptr);
    Library().SetOption(handle, OptionOutputFolder, out.c_str(), 0, 0);
    Library().SetOption(handle, OptionOutputType, nullptr, c.type, 0);
    Library().SetOption(handle, OptionMultiPage, nullptr, c.multiPage, 0);
    errno = EINVAL;  // no reason of the page's
    const int outcome[2] = {Library().ConvertPage(handle, 1, "page"), errno};
    const ssize_t ignored = write(answer[1], outcome, sizeof outcome);
    (void)ignored;
    Library().CloseDocument(handle);
    _exit(0);
  }
  ASSERT_GT(child, 0);
  close(answer[1]);
  int outcome[2] = {0, -1};
  const ssize_t got = read(answer[0], outcome, sizeof outcome);
  close(answer[0]);
  waitpid(child, nullptr, 0);
  ASSERT_EQ(got, static_cast<ssize_t>(sizeof outcome));
  EXPECT_EQ(outcome[0], ErrorWriteFailed);
  EXPECT_EQ(outcome[1], c.error) << std::strerror(outcome[1]);
}

void Nothing(const std::string&) {}

INSTANTIATE_TEST_SUITE_P(
    Failures, ReasonTest,
    testing::Values(ReasonCase{"FullDiskBmp", OutputBmp, 0, Nothing, 200, EFBIG},
                    ReasonCase{"FullDiskPng", OutputPng, 0, Nothing, 200, EFBIG},
                    ReasonCase{"FullDiskJpeg", OutputJpeg, 0, Nothing, 200, EFBIG},
                    ReasonCase{"FullDiskGif", OutputGif, 0, Nothing, 200, EFBIG},
                    ReasonCase{"FullDiskPcx", OutputPcx, 0, Nothing, 200, EFBIG},
                    ReasonCase{"FullDiskTiff", OutputTiff, 0, Nothing, 200, EFBIG},
                    ReasonCase{"FullDiskMultiPageTiff", OutputTiff, 1, Nothing, 200, EFBIG},
                    ReasonCase{"FullDiskEmf", OutputEmf, 0, Nothing, 200, EFBIG},
                    ReasonCase{"FullDiskWmf", OutputWmf, 0, Nothing, 200, EFBIG},
                    // The output folder stands where a file is: it cannot be made.
                    ReasonCase{"FolderInsideAFile", OutputPng, 0,
                               [](const std::string& folder) {
                                 std::filesystem::remove(folder);
                                 testsupport::WriteFile(folder.substr(0, folder.size() - 1), "x");
                               },
                               0, ENOTDIR},
                    // A folder stands at the page's name: no step of the
                    // system's failed.
                    ReasonCase{"FolderAtTheName", OutputPng, 0,
                               [](const std::string& folder) {
                                 std::filesystem::create_directories(folder + "page.png");
                               },
                               0, 0}),
    [](const testing::TestParamInfo<ReasonCase>& param) { return std::string(param.param.name); });

TEST_F(ConvertTest, AnExistingFileTheWriteCouldNotTouchStays) {
  // Read-only to the writer only when not running as root: then the open
  // fails and the file must stay; as root it is simply overwritten.
  std::filesystem::create_directories(out_);
  testsupport::WriteFile(out_ + "page.jpg", "kept");
  chmod((out_ + "page.jpg").c_str(), 0444);
  const int result = Library().ConvertPage(handle_, 1, "page");
  if (geteuid() == 0) {
    EXPECT_EQ(result, ResultOk);
  } else {
    EXPECT_EQ(result, ErrorWriteFailed);
    EXPECT_EQ(testsupport::ReadFile(out_ + "page.jpg"), "kept");
  }
}

TEST(WriteFailure, APageTooLargeForTheImageObjectIsRefusedBeforeItIsRendered) {
  // 9500 points square at 72 dpi: 270 MB of 24-bit pixels, more than the
  // image object holds (the engine would draw it, and the file come out empty).
  TempDir dir;
  std::vector<testsupport::PdfPage> pages(1);
  pages[0].width = 9500;
  pages[0].height = 9500;
  testsupport::WriteFile(dir / "large.pdf", testsupport::MakePdf(pages));
  const int handle = Library().OpenDocument((dir / "large.pdf").c_str(), nullptr, nullptr);
  ASSERT_GT(handle, 0);
  Library().SetOption(handle, OptionDpiX, nullptr, 72, 0);
  Library().SetOption(handle, OptionDpiY, nullptr, 72, 0);
  Library().SetOption(handle, OptionOutputType, nullptr, OutputPng, 0);
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  EXPECT_EQ(Library().ConvertPage(handle, 1, "large"), ErrorWriteFailed);
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  EXPECT_EQ(Library().CloseDocument(handle), ResultOk);
  EXPECT_FALSE(testsupport::FileExists(dir / "large.png"));
  // Nothing near the page's size was ever allocated (ru_maxrss is in KiB).
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 100 * 1024);
}

TEST(WriteFailure, APageDroppedFromAMultiPageTiffIsReported) {
  // Page 2 has an empty crop box: nothing to draw, so no TIFF page for it.
  TempDir dir;
  std::vector<testsupport::PdfPage> pages(3);
  for (auto& page : pages) {
    page.width = 72;
    page.height = 36;
  }
  pages[1].cropBox = std::array<double, 4>{0, 0, 72, 0};
  testsupport::WriteFile(dir / "gap.pdf", testsupport::MakePdf(pages));
  for (const bool wholeSet : {true, false}) {
    const std::string out = dir / (wholeSet ? "set/" : "pages/");
    const int handle = Library().OpenDocument((dir / "gap.pdf").c_str(), nullptr, nullptr);
    ASSERT_GT(handle, 0);
    Library().SetOption(handle, OptionOutputFolder, out.c_str(), 0, 0);
    Library().SetOption(handle, OptionOutputType, nullptr, OutputTiff, 0);
    Library().SetOption(handle, OptionMultiPage, nullptr, 1, 0);
    if (wholeSet) {
      EXPECT_EQ(Library().ConvertPageSet(handle), ErrorWriteFailed);
    } else {
      EXPECT_EQ(Library().ConvertPage(handle, 1, nullptr), ResultOk);
      EXPECT_EQ(Library().ConvertPage(handle, 2, nullptr), ErrorWriteFailed);
      EXPECT_EQ(Library().ConvertPage(handle, 3, nullptr), ResultOk);
    }
    EXPECT_EQ(Library().CloseDocument(handle), ResultOk);
    // The pages before and after the failure are in the file.
    EXPECT_EQ(TiffPageCount(out + "gap.tif"), 2) << wholeSet;
    EXPECT_EQ(FolderEntries(out), std::vector<std::string>{"gap.tif"}) << wholeSet;
  }
}

}  // namespace
}  // namespace librarytest

// An image file appears under its name only once it is complete, and only
// in place of a regular file or a link.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "tests/library/convert_fixture.h"
#include "tests/support/test_files.h"

namespace librarytest {
namespace {

using testsupport::TempDir;
using Strings = std::vector<std::string>;

// What a child's conversion came to.
struct ChildEnd {
  bool blocked = false;  // still running after the time allowed: ended by the test
  int signal = 0;        // the signal that ended it, or 0
  int result = 0;        // the library's result when it ended by itself
};

// Runs `work` in a child process; its int result comes back as the exit
// status. A child that does not end within `seconds` is killed and counts
// as blocked.
template <typename Work>
ChildEnd InChild(Work work, int seconds = 20) {
  Library();  // bound before the fork, as the child uses it
  const pid_t child = fork();
  if (child == 0) _exit(work() + 100);  // every result as a positive status
  ChildEnd end;
  if (child < 0) {
    end.blocked = true;
    return end;
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      end.blocked = true;
      return end;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  if (WIFEXITED(status)) end.result = WEXITSTATUS(status) - 100;
  return end;
}

// Opens `pdf` with the output folder and type; the multi-page option on
// when `multiPage`.
int OpenFor(const std::string& pdf, const std::string& folder, int type, bool multiPage = false) {
  const int handle = Library().OpenDocument(pdf.c_str(), nullptr, nullptr);
  Library().SetOption(handle, OptionOutputFolder, folder.c_str(), 0, 0);
  Library().SetOption(handle, OptionOutputType, nullptr, type, 0);
  Library().SetOption(handle, OptionMultiPage, nullptr, multiPage ? 1 : 0, 0);
  return handle;
}

class OutputInPlaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::WriteFile(pdf_, NumberedPagesPdf(3));
    std::filesystem::create_directories(out_);
  }

  TempDir dir_;
  const std::string pdf_ = dir_ / "three.pdf";
  const std::string out_ = dir_ / "out/";
};

struct TypeCase {
  int type;
  const char* extension;
};
const TypeCase kTypes[] = {{OutputBmp, "bmp"},  {OutputEmf, "emf"}, {OutputWmf, "wmf"},
                           {OutputJpeg, "jpg"}, {OutputPng, "png"}, {OutputGif, "gif"},
                           {OutputTiff, "tif"}, {OutputPcx, "pcx"}};

TEST_F(OutputInPlaceTest, AWriteKilledMidwayLeavesNothingUnderTheFileName) {
  for (const TypeCase& c : kTypes) {
    std::filesystem::remove_all(out_);
    std::filesystem::create_directories(out_);
    // A file that grows beyond 64 bytes kills the process at that write,
    // as a kill would: the library gets no chance to tidy up.
    const ChildEnd end = InChild([&] {
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      signal(SIGXFSZ, SIG_DFL);
      const rlimit fileLimit{64, 64};
      setrlimit(RLIMIT_FSIZE, &fileLimit);
      return Library().ConvertPage(OpenFor(pdf_, out_, c.type), 3, "page");
    });
    EXPECT_EQ(end.signal, SIGXFSZ) << c.extension;
    EXPECT_FALSE(testsupport::FileExists(out_ + "page." + c.extension)) << c.extension;
    // What the kill left is hidden.
    for (const std::string& name : FolderEntries(out_)) EXPECT_EQ(name[0], '.') << name;

    // Written to the end, the file appears whole, with the mode a new file
    // gets from the umask; nothing else is left in the folder.
    const mode_t umaskBefore = umask(027);
    const int handle = OpenFor(pdf_, out_, c.type);
    EXPECT_EQ(Library().ConvertPage(handle, 3, "page"), ResultOk) << c.extension;
    EXPECT_EQ(Library().CloseDocument(handle), ResultOk);
    umask(umaskBefore);
    const std::string path = out_ + "page." + c.extension;
    struct stat info {};
    ASSERT_EQ(lstat(path.c_str(), &info), 0) << c.extension;
    EXPECT_EQ(info.st_mode & 0777, 0640u) << c.extension;
    if (c.type == OutputEmf || c.type == OutputWmf) {
      EXPECT_TRUE(MetafileReaderAccepts(path)) << c.extension;
    } else {
      EXPECT_EQ(ReadImageSize(path), PageSize(3)) << c.extension;
    }
  }
}

TEST_F(OutputInPlaceTest, AMultiPageTiffAppearsWhenItsDocumentIsClosed) {
  const int handle = OpenFor(pdf_, out_, OutputTiff, true);
  for (int page = 1; page <= 3; ++page)
    EXPECT_EQ(Library().ConvertPage(handle, page, nullptr), ResultOk);
  // Until then it has no name a reader could find half written.
  EXPECT_FALSE(testsupport::FileExists(out_ + "three.tif"));
  EXPECT_EQ(Library().CloseDocument(handle), ResultOk);
  EXPECT_EQ(FolderEntries(out_), Strings{"three.tif"});
  EXPECT_EQ(TiffPageCount(out_ + "three.tif"), 3);

  // A document killed before it is closed leaves no file under the name.
  std::filesystem::remove(out_ + "three.tif");
  const ChildEnd end = InChild([&] {
    const int killed = OpenFor(pdf_, out_, OutputTiff, true);
    for (int page = 1; page <= 3; ++page) Library().ConvertPage(killed, page, nullptr);
    raise(SIGKILL);
    return 0;
  });
  EXPECT_EQ(end.signal, SIGKILL);
  EXPECT_FALSE(testsupport::FileExists(out_ + "three.tif"));
}

TEST_F(OutputInPlaceTest, APipeStandingAtTheNameIsRefusedWithoutWaitingAndLeftAlone) {
  for (const bool multiPage : {false, true}) {
    std::filesystem::remove_all(out_);
    std::filesystem::create_directories(out_);
    const std::string name = multiPage ? "three.tif" : "page.tif";
    ASSERT_EQ(mkfifo((out_ + name).c_str(), 0600), 0);
    // No process reads the pipe: a writer that opened it would wait for ever.
    const ChildEnd end = InChild([&] {
      const int handle = OpenFor(pdf_, out_, OutputTiff, multiPage);
      if (!multiPage) return Library().ConvertPage(handle, 1, "page");
      // Refused at its first page, or when the document is closed at the
      // latest.
      for (int page = 1; page <= 3; ++page) {
        const int result = Library().ConvertPage(handle, page, nullptr);
        if (result != ResultOk) return result;
      }
      return Library().CloseDocument(handle);
    });
    EXPECT_FALSE(end.blocked) << multiPage;
    EXPECT_EQ(end.result, ErrorWriteFailed) << multiPage;
    struct stat info {};
    ASSERT_EQ(lstat((out_ + name).c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << multiPage;
    EXPECT_EQ(FolderEntries(out_), Strings{name}) << multiPage;
  }
}

TEST_F(OutputInPlaceTest, ALinkAtTheNameIsReplacedAndNeverWrittenThrough) {
  // A link to a file elsewhere, and one to a file that does not exist.
  testsupport::WriteFile(dir_ / "elsewhere", "not a picture");
  std::filesystem::create_symlink(dir_ / "elsewhere", out_ + "page.png");
  std::filesystem::create_symlink(dir_ / "missing", out_ + "other.png");
  const int handle = OpenFor(pdf_, out_, OutputPng);
  EXPECT_EQ(Library().ConvertPage(handle, 1, "page"), ResultOk);
  EXPECT_EQ(Library().ConvertPage(handle, 2, "other"), ResultOk);
  EXPECT_EQ(Library().CloseDocument(handle), ResultOk);
  EXPECT_EQ(testsupport::ReadFile(dir_ / "elsewhere"), "not a picture");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
  for (const char* name : {"page.png", "other.png"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(out_ + name)))
        << name;
  }
  EXPECT_EQ(ReadImageSize(out_ + "page.png"), PageSize(1));
  EXPECT_EQ(ReadImageSize(out_ + "other.png"), PageSize(2));
}

TEST_F(OutputInPlaceTest, AnExistingFileIsReplacedWhole) {
  // A file standing at the name, with another link to it: the name gets the
  // new picture, the other link keeps what the file held.
  testsupport::WriteFile(out_ + "page.bmp", "an older picture");
  ASSERT_EQ(link((out_ + "page.bmp").c_str(), (dir_ / "older").c_str()), 0);
  const int handle = OpenFor(pdf_, out_, OutputBmp);
  EXPECT_EQ(Library().ConvertPage(handle, 2, "page"), ResultOk);
  EXPECT_EQ(Library().CloseDocument(handle), ResultOk);
  EXPECT_EQ(ReadImageSize(out_ + "page.bmp"), PageSize(2));
  EXPECT_EQ(testsupport::ReadFile(dir_ / "older"), "an older picture");
  EXPECT_EQ(FolderEntries(out_), Strings{"page.bmp"});
}

}  // namespace
}  // namespace librarytest

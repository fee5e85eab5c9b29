#include "engine/temporary_pdf.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "engine/list_run.h"
#include "engine/monitor_run.h"
#include "engine/run_log.h"
#include "platform/temp_folder.h"
#include "tests/engine/run_fixture.h"
#include "tests/support/image_files.h"
#include "tests/support/test_files.h"

namespace {

using testsupport::FileExists;
using testsupport::FolderEntries;
using testsupport::ReadFile;
using Strings = std::vector<std::string>;

// Points the private temporary folder at a test folder under $TMPDIR for as
// long as it lives.
class TemporaryFolder {
 public:
  ~TemporaryFolder() { engine::RemoveTemporaryPdf(); }
  const testsupport::TempDir& dir() const { return dir_; }

 private:
  testsupport::TempDir dir_;
  testsupport::ScopedEnvironment runtime_{"XDG_RUNTIME_DIR", nullptr};
  testsupport::ScopedEnvironment temporary_{"TMPDIR", dir_.path().c_str()};
};

// "brackenfold-<pid>-" and six characters chosen by mkdtemp.
bool IsFolderOf(const std::string& name, pid_t pid) {
  const std::string prefix = "brackenfold-" + std::to_string(pid) + "-";
  return name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0;
}

TEST(TemporaryPdf, EachProcessHasItsOwnPrivateFolderRemovedAtTheEnd) {
  TemporaryFolder temporary;
  const std::string path = engine::TemporaryPdfPath();
  const Strings folders = FolderEntries(temporary.dir().path());
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_TRUE(IsFolderOf(folders[0], getpid())) << folders[0];
  const std::string mine = temporary.dir() / (folders[0] + "/");
  EXPECT_EQ(path, mine + "twk_temp.pdf");
  EXPECT_EQ(engine::TemporaryPdfPath(), path);  // found again
  struct stat info;
  ASSERT_EQ(lstat(mine.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // Another process gets another folder.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::string theirs = engine::TemporaryPdfPath();
    const ssize_t ignored = write(fds[1], theirs.data(), theirs.size());
    (void)ignored;
    engine::RemoveTemporaryPdf();
    _exit(0);
  }
  close(fds[1]);
  char buffer[512];
  const ssize_t got = read(fds[0], buffer, sizeof buffer);
  close(fds[0]);
  waitpid(child, nullptr, 0);
  ASSERT_GT(got, 0);
  const std::string theirs(buffer, static_cast<size_t>(got));
  const std::string theirFolder = std::filesystem::path(theirs).parent_path().filename();
  EXPECT_TRUE(IsFolderOf(theirFolder, child)) << theirs;
  EXPECT_EQ(FolderEntries(temporary.dir().path()), folders);  // the child's went with it

  // The folder goes with what is in it, the PDF and any other file.
  testsupport::WriteFile(path, "%PDF");
  testsupport::WriteFile(mine + "AP_1.bmp", "BM");
  engine::RemoveTemporaryPdf();
  EXPECT_FALSE(FileExists(mine));
  EXPECT_EQ(FolderEntries(temporary.dir().path()), Strings{});
}

TEST(TemporaryPdf, AFolderThatIsNotThisProcesssOwnIsNotUsed) {
  TemporaryFolder temporary;
  // A link named as this process's folder, and the old predictable folder.
  const std::string planted =
      temporary.dir() / ("brackenfold-" + std::to_string(getpid()) + "-AAAAAA");
  ASSERT_EQ(symlink(temporary.dir().path().c_str(), planted.c_str()), 0);
  ASSERT_EQ(symlink(temporary.dir().path().c_str(),
                    (temporary.dir() / ("brackenfold-" + std::to_string(getuid()))).c_str()),
            0);
  const std::string path = engine::TemporaryPdfPath();
  ASSERT_FALSE(path.empty());
  EXPECT_NE(path.rfind(planted, 0), 0u) << path;
  EXPECT_EQ(path.rfind(temporary.dir().path(), 0), 0u) << path;
}

// Another user who makes the old predictable folder first, or puts a link or
// a file there, no longer blocks any conversion.
class PlantedFolderTest : public enginetest::RunTest<enginetest::MonitorPage>,
                          public testing::WithParamInterface<const char*> {};

TEST_P(PlantedFolderTest, DoesNotBlockConversion) {
  TemporaryFolder temporary;
  const std::string old = temporary.dir() / ("brackenfold-" + std::to_string(getuid()));
  const std::string kind = GetParam();
  if (kind == "link") {
    ASSERT_EQ(symlink("/", old.c_str()), 0);
  } else if (kind == "file") {
    testsupport::WriteFile(old, "x");
  } else {
    ASSERT_EQ(mkdir(old.c_str(), 0777), 0);
    ASSERT_EQ(chown(old.c_str(), 65534, 65534), 0);
  }
  const std::string in = dir_ / "in/";
  std::filesystem::create_directories(in);
  testsupport::WriteFile(in + "a.xps", enginetest::InchPagesXps(1));
  page_.run.inputFolder = in;
  page_.run.outputFolder = in;
  page_.run.running = 1;
  page_.run.RunMonitorToEnd();
  EXPECT_EQ(FolderEntries(in), (Strings{"a.png", "a.xps"}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, PlantedFolderTest, testing::Values("link", "file", "others"));

// A list run over documents the test makes.
class ListDocumentsTest : public enginetest::RunTest<enginetest::ListPage> {
 protected:
  // Writes the document `name` of `pages` pages into dir_ and lists it.
  void Add(const std::string& name, int pages) {
    testsupport::WriteFile(dir_ / name, enginetest::InchPagesXps(pages));
    page_.run.records.push_back(engine::FileRecord{dir_ / name, "1 KB", 0});
  }
  void Batch() {
    page_.run.converting = 1;
    page_.run.RunBatch();
  }
  std::string Log() const {
    return ReadFile(enginetest::TodaysLog(logs_, engine::ListLogPrefix()));
  }
};

// A temporary folder that cannot be made fails every document with the
// reason in the log, before its "[State]".
struct RefusedFolder {
  const char* name;
  const char* reason;
};

class RefusedFolderTest : public ListDocumentsTest,
                          public testing::WithParamInterface<RefusedFolder> {};

TEST_P(RefusedFolderTest, IsReportedWithItsReason) {
  const std::string base = dir_ / "tmp";
  if (std::string(GetParam().name) == "File") testsupport::WriteFile(base, "x");
  testsupport::ScopedEnvironment environment("TMPDIR", base.c_str());
  Add("a.xps", 1);
  Batch();
  EXPECT_EQ(page_.view.Statuses(0).back(), "Failed");
  EXPECT_FALSE(FileExists(dir_ / "a.png"));
  const std::string log = Log();
  EXPECT_NE(log.find(enginetest::LoggedEntry("[Input]", dir_ / "a.xps") +
                     enginetest::LoggedEntry("[Note]", "The temporary folder cannot be made in " +
                                                           base + "/: " + GetParam().reason) +
                     enginetest::LoggedEntry("[State]", "Failed")),
            std::string::npos)
      << log;
}

INSTANTIATE_TEST_SUITE_P(Folders, RefusedFolderTest,
                         testing::Values(RefusedFolder{"File", "Not a directory"},
                                         RefusedFolder{"Missing", "No such file or directory"}),
                         [](const testing::TestParamInfo<RefusedFolder>& param) {
                           return std::string(param.param.name);
                         });

// The runtime folder plays no part: whatever stands there, the document
// converts through a folder under $TMPDIR and nothing is put in it.
class RuntimeFolderTest : public ListDocumentsTest,
                          public testing::WithParamInterface<const char*> {};

TEST_P(RuntimeFolderTest, IsNotUsed) {
  TemporaryFolder temporary;
  const std::string runtime = dir_ / "run";
  const std::string kind = GetParam();
  if (kind == "Link") {
    ASSERT_EQ(mkdir((dir_ / "elsewhere").c_str(), 0700), 0);
    ASSERT_EQ(symlink((dir_ / "elsewhere").c_str(), runtime.c_str()), 0);
  } else if (kind == "File") {
    testsupport::WriteFile(runtime, "x");
  } else if (kind != "Missing") {
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    if (kind == "OpenToOthers") {
      ASSERT_EQ(chmod(runtime.c_str(), 0755), 0);
    } else if (kind == "OtherUsers") {
      ASSERT_EQ(chown(runtime.c_str(), 65534, 65534), 0);
    }
  }
  testsupport::ScopedEnvironment environment("XDG_RUNTIME_DIR", runtime.c_str());
  EXPECT_EQ(engine::TemporaryPdfPath().rfind(temporary.dir() / "brackenfold-", 0), 0u);
  Add("a.xps", 1);
  Batch();
  EXPECT_EQ(page_.view.Statuses(0).back(), "Completed");
  EXPECT_TRUE(FileExists(dir_ / "a.png"));
  if (kind == "Private" || kind == "OpenToOthers" || kind == "OtherUsers") {
    EXPECT_EQ(FolderEntries(runtime + "/"), Strings{});
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, RuntimeFolderTest,
                         testing::Values("Private", "Link", "File", "OpenToOthers", "OtherUsers",
                                         "Missing"));

// GhostPDL reads the name after "-sOutputFile=" as a format, and its
// arguments as UTF-8: whatever '%' the temporary folder's path holds, and
// whatever bytes that are not UTF-8 (a folder named in Latin-1), the PDF goes
// there and the document converts.
class FolderNameTest : public ListDocumentsTest, public testing::WithParamInterface<const char*> {};

TEST_P(FolderNameTest, ServesAsAnyOther) {
  const std::string base = dir_ / GetParam();
  ASSERT_EQ(mkdir(base.c_str(), 0700), 0);
  testsupport::ScopedEnvironment environment("TMPDIR", base.c_str());
  EXPECT_EQ(engine::TemporaryPdfPath().rfind(base + "/brackenfold-", 0), 0u);
  Add("a.xps", 2);
  Batch();
  EXPECT_EQ(page_.view.Statuses(0).back(), "Completed");
  for (const char* image : {"a0001.png", "a0002.png"}) {
    EXPECT_EQ(testsupport::ReadImageSize(dir_ / image), (testsupport::ImageSize{72, 72})) << image;
  }
  engine::RemoveTemporaryPdf();
  EXPECT_EQ(FolderEntries(base), Strings{});
}

INSTANTIATE_TEST_SUITE_P(Names, FolderNameTest,
                         testing::Values("t%d", "t%s", "t%%", "t%", "%stdout%", "t%08ld",
                                         "tmp-latin1-\xe9", "tmp-utf8-\xc3\xa9", "\xff\xfe%\x80"));

// A document that fails because the temporary folder is full says so in the
// log, and the next documents convert once there is room again. A limit on
// the size of the helper's files stands in for the full folder.
constexpr uint64_t kFullAfterBytes = 2048;

// The log's note of a full temporary folder, as a file-size limit makes it.
std::string FullFolderNote() {
  return enginetest::LoggedEntry("[Note]", "The temporary folder " + platform::UserTempFolder() +
                                               " has no space left (File too large)");
}

using FullFolderListTest = ListDocumentsTest;

TEST_F(FullFolderListTest, SaysSoAndTheNextDocumentConvertsOnceThereIsRoom) {
  TemporaryFolder temporary;
  Add("a.xps", 3);
  Add("b.xps", 3);
  page_.run.frontEndLimits.fileBytes = kFullAfterBytes;
  page_.view.onEvent = [&](const std::string& event) {
    if (event == "cell 1 2 1") page_.run.frontEndLimits.fileBytes = 0;
  };
  Batch();
  EXPECT_EQ(page_.view.Statuses(0).back(), "Failed");
  EXPECT_EQ(page_.view.Statuses(1).back(), "Completed");
  const std::string log = Log();
  EXPECT_NE(log.find(enginetest::LoggedEntry("[Input]", dir_ / "a.xps") + FullFolderNote() +
                     enginetest::LoggedEntry("[State]", "Failed") +
                     enginetest::LoggedEntry("[Input]", dir_ / "b.xps") +
                     enginetest::LoggedEntry("[Output]", dir_.path()) +
                     enginetest::LoggedEntry("[State]", "Succeed")),
            std::string::npos)
      << log;
  EXPECT_EQ(FolderEntries(dir_.path()),
            (Strings{"a.xps", "b.xps", "b0001.png", "b0002.png", "b0003.png", "logs"}));
}

class FullFolderMonitorTest : public enginetest::RunTest<enginetest::MonitorPage> {};

TEST_F(FullFolderMonitorTest, SaysSoAndTheNextPassConvertsOnceThereIsRoom) {
  TemporaryFolder temporary;
  const std::string in = dir_ / "in/";
  const std::string out = dir_ / "out/";
  std::filesystem::create_directories(in);
  std::filesystem::create_directories(out);
  testsupport::WriteFile(in + "a.xps", enginetest::InchPagesXps(3));
  page_.run.inputFolder = in;
  page_.run.outputFolder = out;
  page_.run.interval = 1;
  page_.run.intervalSeconds = 1;
  page_.run.stopInSleep = 2;  // after the second pass
  page_.run.running = 1;
  page_.run.frontEndLimits.fileBytes = kFullAfterBytes;
  page_.run.onSleep = [&] { page_.run.frontEndLimits.fileBytes = 0; };
  page_.run.RunMonitorToEnd();
  const std::string log = ReadFile(enginetest::TodaysLog(logs_, engine::kMonitorLogPrefix));
  EXPECT_NE(log.find(enginetest::LoggedEntry("[Input]", in + "a.xps") + FullFolderNote() +
                     enginetest::LoggedEntry("[State]", "Failed")),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(enginetest::LoggedEntry("[Input]", in + "a.xps") +
                     enginetest::LoggedEntry("[Output]", out) +
                     enginetest::LoggedEntry("[State]", "Succeed")),
            std::string::npos)
      << log;
  EXPECT_EQ(FolderEntries(out), (Strings{"a0001.png", "a0002.png", "a0003.png"}));
  EXPECT_TRUE(FileExists(in + "_converted/a.xps"));
}

}  // namespace

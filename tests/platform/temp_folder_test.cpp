#include "platform/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/test_files.h"

namespace {

using testsupport::FileExists;
using testsupport::FolderEntries;
using testsupport::WriteFile;
using Strings = std::vector<std::string>;

class UserTempFolderTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::RemoveUserTempFolder(); }

  // The name of a process's folder with a fixed end.
  static std::string FolderName(pid_t pid, const char* end = "abcdef") {
    return "brackenfold-" + std::to_string(pid) + "-" + end;
  }
  // The number of a process that has ended.
  static pid_t EndedProcess() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
  }

  testsupport::TempDir base_;
  testsupport::ScopedEnvironment runtime_{"XDG_RUNTIME_DIR", nullptr};
  testsupport::ScopedEnvironment temporary_{"TMPDIR", base_.path().c_str()};
};

TEST_F(UserTempFolderTest, MakesAPrivateFolderNoOneCanNameInAdvance) {
  const std::string folder = platform::UserTempFolder();
  const Strings made = FolderEntries(base_.path());
  ASSERT_EQ(made.size(), 1u);
  const std::string prefix = "brackenfold-" + std::to_string(getpid()) + "-";
  EXPECT_EQ(made[0].compare(0, prefix.size(), prefix), 0) << made[0];
  EXPECT_EQ(made[0].size(), prefix.size() + 6);
  EXPECT_EQ(folder, base_ / (made[0] + "/"));
  struct stat info;
  ASSERT_EQ(lstat(folder.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(info.st_uid, getuid());
  EXPECT_EQ(platform::UserTempFolder(), folder);  // a second call finds it again

  // Removed with the files in it and its helpers' folders; the next call
  // makes a new one.
  WriteFile(folder + "twk_temp.pdf", "%PDF");
  const std::string helpers = platform::MakeUserTempSubfolder("frontend-");
  EXPECT_EQ(helpers.rfind(folder + "frontend-", 0), 0u) << helpers;
  WriteFile(helpers + "gs_abcdef", "x");
  platform::RemoveUserTempFolder();
  EXPECT_EQ(FolderEntries(base_.path()), Strings{});
  EXPECT_EQ(platform::UserTempFolder().rfind(base_ / prefix, 0), 0u);
}

TEST_F(UserTempFolderTest, GoesUnderTmpdirEvenWhenThereIsARuntimeFolder) {
  // The runtime folder is a small tmpfs on a desktop: never the place.
  const std::string runtime = base_ / "run";
  ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  testsupport::ScopedEnvironment environment("XDG_RUNTIME_DIR", runtime.c_str());
  std::string refusal = "unchanged";
  const std::string folder = platform::UserTempFolder(&refusal);
  EXPECT_EQ(folder.rfind(base_ / ("brackenfold-" + std::to_string(getpid()) + "-"), 0), 0u)
      << folder;
  EXPECT_EQ(refusal, "unchanged");
  EXPECT_EQ(FolderEntries(runtime + "/"), Strings{});
}

TEST_F(UserTempFolderTest, WithoutTmpdirGoesUnderSlashTmp) {
  testsupport::ScopedEnvironment environment("TMPDIR", nullptr);
  const std::string folder = platform::UserTempFolder();
  EXPECT_EQ(folder.rfind("/tmp/brackenfold-" + std::to_string(getpid()) + "-", 0), 0u) << folder;
  platform::RemoveUserTempFolder();
  EXPECT_FALSE(FileExists(folder));
}

TEST_F(UserTempFolderTest, IgnoresWhatOthersPutAtNamesTheyCanGuess) {
  // The old fixed folder, a link and another user's folder named as this
  // process's folder: none of them is used.
  ASSERT_EQ(symlink("/", (base_ / ("brackenfold-" + std::to_string(getuid()))).c_str()), 0);
  ASSERT_EQ(symlink(base_.path().c_str(), (base_ / FolderName(getpid(), "linked")).c_str()), 0);
  const std::string others = base_ / FolderName(getpid(), "others");
  ASSERT_EQ(mkdir(others.c_str(), 0700), 0);
  ASSERT_EQ(chown(others.c_str(), 65534, 65534), 0);
  const std::string folder = platform::UserTempFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(FolderEntries(base_.path()).size(), 4u);
  for (const char* planted : {"linked/", "others/"})
    EXPECT_NE(folder, base_ / FolderName(getpid(), planted));
}

TEST_F(UserTempFolderTest, AHelpersFolderGoesWithItsFilesAndNothingElse) {
  const std::string helpers = platform::MakeUserTempSubfolder("frontend-");
  ASSERT_FALSE(helpers.empty());
  struct stat info;
  ASSERT_EQ(lstat(helpers.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  const std::string target = base_ / "target/";
  ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
  WriteFile(target + "kept", "x");
  WriteFile(helpers + "gs_abcdef", "x");
  ASSERT_EQ(symlink(target.c_str(), (helpers + "linked").c_str()), 0);
  platform::RemoveUserTempSubfolder(helpers);
  EXPECT_FALSE(FileExists(helpers));
  EXPECT_TRUE(FileExists(target + "kept"));
  EXPECT_TRUE(FileExists(platform::UserTempFolder()));
}

TEST_F(UserTempFolderTest, ReportsWhyAFolderCannotBeMade) {
  testsupport::ScopedEnvironment environment("TMPDIR", (base_ / "missing").c_str());
  std::string refusal;
  EXPECT_EQ(platform::UserTempFolder(&refusal), "");
  EXPECT_EQ(refusal, "The temporary folder cannot be made in " + base_ / "missing/" +
                         ": No such file or directory");
}

TEST_F(UserTempFolderTest, RemovesOnlyTheStaleFoldersOfThisUser) {
  const pid_t ended = EndedProcess();
  // An ended process's folder of this user, with a file: removed.
  const std::string stale = base_ / FolderName(ended);
  ASSERT_EQ(mkdir(stale.c_str(), 0700), 0);
  WriteFile(stale + "/twk_temp.pdf", "%PDF");
  // With what its helper, killed with it, left in its own folder.
  ASSERT_EQ(mkdir((stale + "/frontend-abcdef").c_str(), 0700), 0);
  WriteFile(stale + "/frontend-abcdef/gs_abcdef", "x");
  // A running process's folder, this process's own, another user's of an
  // ended process, a link named as an ended process's folder and whatever
  // else lies there: all kept, and what the link points to too.
  const std::string running = base_ / FolderName(getppid());
  ASSERT_EQ(mkdir(running.c_str(), 0700), 0);
  const std::string own = platform::UserTempFolder();
  const std::string others = base_ / FolderName(ended, "others");
  ASSERT_EQ(mkdir(others.c_str(), 0700), 0);
  ASSERT_EQ(chown(others.c_str(), 65534, 65534), 0);
  const std::string target = base_ / "target";
  ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
  WriteFile(target + "/kept", "x");
  const std::string link = base_ / FolderName(ended, "linked");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  const std::string unrelated = base_ / "brackenfold-notes";
  ASSERT_EQ(mkdir(unrelated.c_str(), 0700), 0);

  platform::RemoveStaleTempFolders();
  EXPECT_FALSE(FileExists(stale));
  for (const std::string& kept : {running, own, others, link, target + "/kept", unrelated}) {
    EXPECT_TRUE(FileExists(kept)) << kept;
  }
}

// Earlier versions made their folders in the runtime folder: the clean-up
// at start still removes what they left there, with the same care.
TEST_F(UserTempFolderTest, RemovesTheStaleFoldersOfEarlierVersionsInTheRuntimeFolder) {
  const pid_t ended = EndedProcess();
  const std::string runtime = base_ / "run/";
  ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  const std::string stale = runtime + FolderName(ended);
  ASSERT_EQ(mkdir(stale.c_str(), 0700), 0);
  WriteFile(stale + "/twk_temp.pdf", "%PDF");
  const std::string running = runtime + FolderName(getppid());
  ASSERT_EQ(mkdir(running.c_str(), 0700), 0);
  const std::string others = runtime + FolderName(ended, "others");
  ASSERT_EQ(mkdir(others.c_str(), 0700), 0);
  ASSERT_EQ(chown(others.c_str(), 65534, 65534), 0);
  const std::string unrelated = runtime + "bus";
  WriteFile(unrelated, "x");
  testsupport::ScopedEnvironment environment("XDG_RUNTIME_DIR", runtime.c_str());
  platform::RemoveStaleTempFolders();
  EXPECT_FALSE(FileExists(stale));
  for (const std::string& kept : {running, others, unrelated}) {
    EXPECT_TRUE(FileExists(kept)) << kept;
  }
}

TEST_F(UserTempFolderTest, RemovesNothingThroughARefusedRuntimeFolder) {
  // The runtime folder is a link to a folder holding an ended process's
  // folder, or a folder open to others: refused, and nothing in it is
  // touched.
  const pid_t ended = EndedProcess();
  const std::string target = base_ / "target";
  ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
  const std::string stale = target + "/" + FolderName(ended);
  ASSERT_EQ(mkdir(stale.c_str(), 0700), 0);
  ASSERT_EQ(symlink(target.c_str(), (base_ / "run").c_str()), 0);
  {
    testsupport::ScopedEnvironment environment("XDG_RUNTIME_DIR", (base_ / "run").c_str());
    platform::RemoveStaleTempFolders();
    EXPECT_TRUE(FileExists(stale));
  }
  ASSERT_EQ(chmod(target.c_str(), 0755), 0);
  testsupport::ScopedEnvironment environment("XDG_RUNTIME_DIR", target.c_str());
  platform::RemoveStaleTempFolders();
  EXPECT_TRUE(FileExists(stale));
}

}  // namespace

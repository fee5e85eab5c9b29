/*
 * Tests OutputFileGuard, which hands out a stream on a hidden temporary file in the target's
 * folder and puts that file under the real name only when Commit is called with true. An
 * incomplete commit, a guard destroyed without committing, or a guard never opened leaves the
 * folder as it was. Commit replaces only a regular file or a symbolic link. It refuses when a
 * folder or a pipe holds the name, including a folder that appears while the file is being
 * written. The committed file's mode follows the umask, and a 255-character name still works.
 */
#include "rastello/image/output_file_guard.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/test_files.h"

namespace {

using rastello::OutputFileGuard;
using testsupport::FileExists;
using testsupport::FolderEntries;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
using Strings = std::vector<std::string>;

// Writes `bytes` through a guard for `path` and commits with `complete`.
bool WriteThrough(const std::string& path, const std::string& bytes, bool complete = true) {
  // Returns false when Open gives no stream, otherwise whatever Commit returns.
  OutputFileGuard output(path);
  FILE* stream = output.Open();
  if (stream == nullptr) return false;
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
  return output.Commit(complete);
}

TEST(OutputFileGuard, TheFileHasAHiddenNameInItsFolderUntilItIsComplete) {
  TempDir dir;
  OutputFileGuard output(dir / "page.png");
  FILE* stream = output.Open();
  ASSERT_NE(stream, nullptr);
  std::fputs("picture", stream);
  // The temporary must sit in the target's folder and begin with a dot, the target name and
  // another dot, so it stays hidden until the commit.
  const std::string temporary = output.GetTemporaryPath();
  EXPECT_EQ(std::filesystem::path(temporary).parent_path(),
            std::filesystem::path(dir / "page.png").parent_path());
  EXPECT_EQ(std::filesystem::path(temporary).filename().string().rfind(".page.png.", 0), 0u)
      << temporary;
  // Before the commit the target name does not exist at all.
  EXPECT_FALSE(FileExists(dir / "page.png"));
  EXPECT_TRUE(output.Commit(true));
  EXPECT_EQ(ReadFile(dir / "page.png"), "picture");
  // After the commit only the target remains, so the temporary was renamed and not left behind.
  EXPECT_EQ(FolderEntries(dir.path()), Strings{"page.png"});
}

TEST(OutputFileGuard, AnIncompleteOrAbandonedFileLeavesNothing) {
  TempDir dir;
  WriteFile(dir / "old.png", "old picture");
  // Not complete: the old file stays as it was.
  EXPECT_FALSE(WriteThrough(dir / "old.png", "part", false));
  EXPECT_FALSE(WriteThrough(dir / "new.png", "part", false));
  {
    // Destroyed at the closing brace without a commit, this guard must remove its temporary.
    OutputFileGuard abandoned(dir / "abandoned.png");
    ASSERT_NE(abandoned.Open(), nullptr);
  }
  // None of the three failed writes left a file or a temporary behind.
  EXPECT_EQ(FolderEntries(dir.path()), Strings{"old.png"});
  EXPECT_EQ(ReadFile(dir / "old.png"), "old picture");
  // A guard that was never opened commits nothing.
  OutputFileGuard unopened(dir / "unopened.png");
  EXPECT_FALSE(unopened.Commit(true));
  EXPECT_EQ(FolderEntries(dir.path()), Strings{"old.png"});
}

TEST(OutputFileGuard, OnlyAFileOrALinkIsReplaced) {
  TempDir dir;
  WriteFile(dir / "target", "target");
  WriteFile(dir / "file.png", "old");
  std::filesystem::create_symlink(dir / "target", dir / "link.png");
  std::filesystem::create_directory(dir / "folder.png");
  ASSERT_EQ(mkfifo((dir / "pipe.png").c_str(), 0600), 0);
  EXPECT_TRUE(WriteThrough(dir / "file.png", "new"));
  EXPECT_TRUE(WriteThrough(dir / "link.png", "new"));
  EXPECT_FALSE(WriteThrough(dir / "folder.png", "new"));
  EXPECT_FALSE(WriteThrough(dir / "pipe.png", "new"));
  EXPECT_EQ(ReadFile(dir / "file.png"), "new");
  EXPECT_EQ(ReadFile(dir / "link.png"), "new");
  // The link itself is replaced by a regular file, and its target keeps its old content.
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "link.png"));
  EXPECT_EQ(ReadFile(dir / "target"), "target");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.png"));
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "pipe.png"));

  // Something that takes the name while the file is written is not replaced.
  OutputFileGuard late(dir / "late.png");
  ASSERT_NE(late.Open(), nullptr);
  // The name is taken after Open but before Commit.
  std::filesystem::create_directory(dir / "late.png");
  EXPECT_FALSE(late.Commit(true));
  // No temporaries remain after the refused writes or the refused commit.
  EXPECT_EQ(FolderEntries(dir.path()),
            (Strings{"file.png", "folder.png", "late.png", "link.png", "pipe.png", "target"}));
}

TEST(OutputFileGuard, TheModeIsWhatTheUmaskLeavesAndLongNamesFit) {
  TempDir dir;
  // The previous umask is restored afterwards so that other tests are unaffected.
  const mode_t before = umask(022);
  // The longest name a folder entry holds still gets a hidden companion.
  const std::string longName(255, 'n');
  EXPECT_TRUE(WriteThrough(dir / longName, "x"));
  EXPECT_TRUE(WriteThrough(dir / "page.png", "x"));
  umask(before);
  struct stat info {};
  ASSERT_EQ(stat((dir / "page.png").c_str(), &info), 0);
  // With umask 022 in force when the file was created, the committed mode is 0644.
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  EXPECT_EQ(FolderEntries(dir.path()), (Strings{longName, "page.png"}));
}

}  // namespace

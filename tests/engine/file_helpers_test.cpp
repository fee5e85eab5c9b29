/*
 * Tests CreateDirectories, IsDirectory and GetFileSizeKB against real files in temporary folders.
 * The tests cover which parts of a path become folders, the 259-byte limits on paths, and KB
 * rounding for sizes past 32 bits. They also cover what each function gives for missing, empty or
 * unmakeable paths. IsDirectoryTest moves the working directory into its folder so that relative
 * paths can be checked, and it moves back in TearDown.
 */
#include "engine/file_helpers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace {

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

struct ChainCase {
  const char* path;  // below the test's folder
  std::vector<const char*> made;
  std::vector<const char*> notMade;
};

TEST(CreateDirectories, MakesEveryFolderThatIsFollowedByASeparator) {
  // Only the parts followed by '/' become folders: "out/a/b" makes out and out/a but not b, and
  // the doubled separator in "two//deep/" adds no extra folder.
  const ChainCase cases[] = {
      {"out/a/b/", {"out", "out/a", "out/a/b"}, {}},
      {"out/a/b", {"out", "out/a"}, {"out/a/b"}},
      {"one", {}, {"one"}},
      {"two//deep/", {"two", "two/deep"}, {}},
  };
  for (const ChainCase& c : cases) {
    testsupport::TempDir dir;
    engine::CreateDirectories(dir / c.path);
    for (const char* folder : c.made)
      EXPECT_TRUE(IsFolder(dir / folder)) << c.path << ": " << folder;
    for (const char* path : c.notMade) {
      EXPECT_FALSE(testsupport::FileExists(dir / path)) << c.path << ": " << path;
    }
  }
}

TEST(CreateDirectories, LeavesAnExistingChainAndItsFilesAlone) {
  testsupport::TempDir dir;
  ASSERT_EQ(mkdir((dir / "out").c_str(), 0700), 0);
  testsupport::WriteFile(dir / "out/keep.txt", "kept");
  engine::CreateDirectories(dir / "out/");
  engine::CreateDirectories(dir / "out/new/");
  EXPECT_EQ(testsupport::ReadFile(dir / "out/keep.txt"), "kept");
  struct stat info;
  ASSERT_EQ(stat((dir / "out").c_str(), &info), 0);
  // The folder made with 0700 keeps that mode, which shows an existing folder is left as it is.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_TRUE(IsFolder(dir / "out/new"));
}

TEST(CreateDirectories, IgnoresWhatCannotBeMade) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "file", "x");
  // "file" is a regular file, so no folder can be made below it; the call must return without
  // touching the file.
  engine::CreateDirectories(dir / "file/below/");
  engine::CreateDirectories("");
  EXPECT_EQ(testsupport::ReadFile(dir / "file"), "x");
  EXPECT_FALSE(testsupport::FileExists(dir / "file/below"));
}

TEST(CreateDirectories, LooksAtTheFirst259BytesOnly) {
  testsupport::TempDir dir;
  // Two folders whose separators stand at byte 259 and at byte 260.
  const std::string first = dir.path() + std::string(258 - dir.path().size(), 'a');
  const std::string path = first + "/b/";
  // The first separator after the folder's path sits at index 258, inside the first 259 bytes,
  // while the one ending "b" sits at index 260, beyond them; so only the first folder is made.
  ASSERT_EQ(path.find('/', dir.path().size()), 258u);
  engine::CreateDirectories(path);
  EXPECT_TRUE(IsFolder(first));
  EXPECT_FALSE(testsupport::FileExists(first + "/b"));
}

class IsDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    ASSERT_EQ(mkdir("sub", 0700), 0);
    testsupport::WriteFile(dir_ / "file", "x");
  }
  void TearDown() override { std::filesystem::current_path(previous_); }
  testsupport::TempDir dir_;
  std::filesystem::path previous_;
};

TEST_F(IsDirectoryTest, TellsFoldersFromFilesAndMissingPaths) {
  const struct {
    std::string path;
    int expected;
  } cases[] = {
      {dir_ / "sub", 1}, {dir_ / "sub/", 1}, {dir_.path(), 1},   {"sub", 1},  {"sub/../sub", 1},
      {"", 1},           {".", 1},           {dir_ / "file", 0}, {"file", 0}, {dir_ / "missing", 0},
      {"missing/..", 1}, {"file/", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(engine::IsDirectory(c.path), c.expected) << "'" << c.path << "'";
  }
}

TEST_F(IsDirectoryTest, NeverMovesTheCurrentDirectory) {
  const std::string before = std::filesystem::current_path().string();
  // The check covers each path, including the ones that fail, because a failing lookup must leave
  // the working directory unchanged too.
  for (const char* path : {"sub", "/", "missing", "file", ""}) {
    engine::IsDirectory(path);
    EXPECT_EQ(std::filesystem::current_path().string(), before) << path;
  }
}

TEST_F(IsDirectoryTest, AFullPathLongerThan259BytesIsNoDirectory) {
  std::string deep = dir_.path();
  // Each level adds 41 bytes (40 'd's and a slash), and every level is really made until the path
  // passes 300 bytes.
  while (deep.size() < 300) {
    deep += std::string(40, 'd') + "/";
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  }
  ASSERT_TRUE(IsFolder(deep));
  EXPECT_EQ(engine::IsDirectory(deep), 0);
  const std::string fits = dir_.path() + std::string(40, 'd');
  EXPECT_EQ(engine::IsDirectory(fits), 1);
}

TEST_F(IsDirectoryTest, AFullPathOf259BytesFitsAndOneOf260DoesNot) {
  // One folder whose full path is 259 bytes; its trailing '/' makes 260.
  const std::string name(259 - dir_.path().size(), 'e');
  ASSERT_EQ(mkdir(name.c_str(), 0700), 0);
  const struct {
    std::string path;
    int expected;
  } cases[] = {
      {dir_ / name, 1}, {name, 1}, {"./" + name, 1}, {dir_ / name + "/", 0}, {name + "/", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(engine::IsDirectory(c.path), c.expected) << c.path.size() << " bytes: " << c.path;
  }
}

struct SizeCase {
  long long bytes;
  int kilobytes;
};

TEST(GetFileSizeKB, RoundsHalfUpAndGivesAtLeastOne) {
  // Worked cases: 1535 bytes is just under 1.5 KB and gives 1, 1536 is exactly 1.5 and gives 2,
  // and 0 bytes is raised to the minimum of 1.
  const SizeCase cases[] = {
      {0, 1},    {1, 1},    {1535, 1}, {1536, 2},       {2559, 2},
      {2560, 3}, {3583, 3}, {3584, 4}, {1048576, 1024},
  };
  testsupport::TempDir dir;
  for (const SizeCase& c : cases) {
    const std::string path = dir / ("f" + std::to_string(c.bytes));
    testsupport::WriteFile(path, std::string(static_cast<size_t>(c.bytes), 'x'));
    EXPECT_EQ(engine::GetFileSizeKB(path), c.kilobytes) << c.bytes << " bytes";
  }
}

TEST(GetFileSizeKB, ReadsSizesBeyondTheRangeOf32Bits) {
  // 4294967296 + 1536 bytes is 4194304 KB plus 1.5, which rounds up to 4194306; 5 GiB + 511 bytes
  // stays at 5242880.
  const SizeCase cases[] = {
      {2147483648LL, 2097152},         // 2 GiB
      {4294967296LL + 1536, 4194306},  // above 4 GiB, where 32 bits wrap
      {5368709120LL + 511, 5242880},   // 5 GiB and a little
  };
  testsupport::TempDir dir;
  for (const SizeCase& c : cases) {
    const std::string path = dir / "sparse";
    testsupport::WriteFile(path, "");
    // Extending with truncate writes no data blocks, so multi-gigabyte sizes cost no disk space.
    ASSERT_EQ(truncate(path.c_str(), c.bytes), 0);  // sparse: takes no space
    EXPECT_EQ(engine::GetFileSizeKB(path), c.kilobytes) << c.bytes << " bytes";
  }
}

TEST(GetFileSizeKB, GivesZeroWhenThereIsNoSuchFile) {
  testsupport::TempDir dir;
  // A missing file or an empty path gives 0, unlike an existing empty file, which gives 1.
  EXPECT_EQ(engine::GetFileSizeKB(dir / "missing.xps"), 0);
  EXPECT_EQ(engine::GetFileSizeKB(""), 0);
}

}  // namespace

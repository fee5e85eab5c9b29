/*
 * Checks the rastello file helpers: mapping an output type to a three-letter extension, creating
 * every directory level of a path, and telling folders, regular files and missing paths apart.
 * Each test works inside a fresh TempDir. The relative-path tests switch the current directory
 * through CurrentDirectory.
 */
#include "rastello/library_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/test_files.h"

namespace {

using rastello::CreateDirectoryChain;
using rastello::DirectoryExists;
using rastello::ExtensionForType;
using rastello::FileExists;
using testsupport::TempDir;

TEST(ExtensionForType, GivesTheExtensionOfEachOutputType) {
  // Types 1 to 8 each have their own extension, and 0, 9, negatives and large values all fall back
  // to bmp. The buffer starts as 'x' so that EXPECT_STREQ only passes if the call also writes the
  // terminating zero into the fourth byte.
  const std::pair<int, const char*> cases[] = {
      {1, "bmp"}, {2, "emf"}, {3, "wmf"}, {4, "jpg"}, {5, "png"},  {6, "gif"},
      {7, "tif"}, {8, "pcx"}, {0, "bmp"}, {9, "bmp"}, {-1, "bmp"}, {1000, "bmp"},
  };
  for (const auto& [type, extension] : cases) {
    char out[4] = {'x', 'x', 'x', 'x'};
    ExtensionForType(type, out);
    EXPECT_STREQ(out, extension) << type;
  }
  ExtensionForType(4, nullptr);  // nothing to write into: nothing happens
}

// Switches the process's current directory for the object's lifetime and restores the saved one in
// the destructor, so later tests do not run inside a temporary folder.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::string& folder) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~CurrentDirectory() { std::filesystem::current_path(saved_); }

 private:
  std::filesystem::path saved_;
};

TEST(CreateDirectoryChain, CreatesEveryLevelBeforeASeparator) {
  TempDir dir;
  std::filesystem::create_directory(dir / "a");  // an existing level does not stop the walk
  CreateDirectoryChain((dir / "a/b/c/").c_str());
  EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/c"));

  // The text after the last separator is a file name, not a level.
  CreateDirectoryChain((dir / "x/y").c_str());
  EXPECT_TRUE(std::filesystem::is_directory(dir / "x"));
  EXPECT_FALSE(std::filesystem::exists(dir / "x/y"));

  // A level that is an existing file fails; the walk goes on and fails below it.
  testsupport::WriteFile(dir / "file", "");
  CreateDirectoryChain((dir / "file/sub/").c_str());
  EXPECT_FALSE(std::filesystem::exists(dir / "file/sub"));

  // A null or an empty path must return without creating anything.
  CreateDirectoryChain(nullptr);
  CreateDirectoryChain("");
}

TEST(CreateDirectoryChain, RelativePathsStartAtTheCurrentDirectory) {
  TempDir dir;
  // Declared after dir so it is destroyed first, restoring the old directory before dir's
  // destructor runs.
  CurrentDirectory inside(dir.path());
  CreateDirectoryChain("rel/deeper/");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "rel/deeper"));
  // With no separator there is no level, so nothing is created.
  CreateDirectoryChain("nolevel");
  EXPECT_FALSE(std::filesystem::exists(dir / "nolevel"));
}

TEST(CreateDirectoryChain, LevelsBeyondThePathBufferAreNotCreated) {
  TempDir dir;
  std::string path = dir.path();
  std::string lastFitting;
  // Appends 51-character levels until the path reaches 400 characters. lastFitting keeps the
  // longest prefix whose length without its trailing separator is below kPathBufferSize, which is
  // the deepest level expected to exist afterwards.
  while (path.size() < 400) {
    path += std::string(50, 'l') + "/";
    if (path.size() - 1 < rastello::kPathBufferSize) lastFitting = path;
  }
  CreateDirectoryChain(path.c_str());
  EXPECT_TRUE(std::filesystem::is_directory(lastFitting));
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(DirectoryAndFileTests, TellFoldersFilesAndMissingPathsApart) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder");
  testsupport::WriteFile(dir / "file.pdf", "%PDF");
  // A named pipe is not a file, and asking must not wait for a writer.
  ASSERT_EQ(mkfifo((dir / "pipe.pdf").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir / "file.pdf", dir / "link.pdf");
  struct Case {
    std::string path;
    int directory;
    int file;
  };
  // The columns are the expected DirectoryExists and FileExists results. A trailing separator
  // still names the folder, a path through a regular file is neither, the parent step resolves,
  // and the link counts as the file it points to.
  const Case cases[] = {
      {dir / "folder", 1, 0},   {dir / "folder/", 1, 0},    {dir / "file.pdf", 0, 1},
      {dir / "missing", 0, 0},  {dir / "file.pdf/x", 0, 0}, {dir / "folder/../file.pdf", 0, 1},
      {dir / "pipe.pdf", 0, 0}, {dir / "link.pdf", 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DirectoryExists(c.path.c_str()), c.directory) << c.path;
    EXPECT_EQ(FileExists(c.path.c_str()), c.file) << c.path;
  }
  EXPECT_EQ(DirectoryExists(nullptr), 0);
  EXPECT_EQ(FileExists(nullptr), 0);
}

TEST(DirectoryAndFileTests, RelativePathsLeaveTheCurrentDirectoryAsItWas) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder");
  testsupport::WriteFile(dir / "folder/file", "x");
  CurrentDirectory inside(dir.path());
  // The relative paths resolve against the current directory, and before shows that the calls
  // leave it unchanged.
  const auto before = std::filesystem::current_path();
  EXPECT_EQ(DirectoryExists("folder"), 1);
  EXPECT_EQ(FileExists("folder/file"), 1);
  EXPECT_EQ(FileExists("file"), 0);
  EXPECT_EQ(std::filesystem::current_path(), before);
}

TEST(DirectoryAndFileTests, PathsLongerThanTheBufferAreNotFound) {
  TempDir dir;
  std::string folder = dir.path();
  while (folder.size() < 300) folder += std::string(60, 'd') + "/";
  std::filesystem::create_directories(folder);
  testsupport::WriteFile(folder + "f", "x");
  EXPECT_EQ(DirectoryExists(folder.c_str()), 0);
  EXPECT_EQ(FileExists((folder + "f").c_str()), 0);
}

}  // namespace

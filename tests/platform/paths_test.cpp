/*
 * Tests the path helpers: splitting a path into its parts, making a path absolute by folding it as
 * text, finding the running program's folder, and a wrapping tick counter. Each expectation
 * compares with a fixed string, except where the working directory or /proc decides the answer.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/tick_count.h"
#include "tests/support/test_files.h"

namespace {

struct SplitCase {
  const char* path;
  const char* folder;
  const char* name;
  const char* extension;
};

// The drive part is empty for every case. The extension starts at the last dot of the name only:
// "u.d" in the folder adds none, and "/.hidden" gives an empty name with ".hidden" as its
// extension.
TEST(SplitPath, GivesFolderNameAndExtensionLikeTheRuntimeSplitter) {
  const SplitCase cases[] = {
      {"/home/u/report.final.pdf", "/home/u/", "report.final", ".pdf"},
      {"/home/u/report", "/home/u/", "report", ""},
      {"report.pdf", "", "report", ".pdf"},
      {"/home/u.d/noext", "/home/u.d/", "noext", ""},
      {"/out/", "/out/", "", ""},
      {"/.hidden", "/", "", ".hidden"},
      {"", "", "", ""},
  };
  for (const SplitCase& c : cases) {
    const platform::PathParts parts = platform::SplitPath(c.path);
    EXPECT_EQ(parts.drive, "") << c.path;
    EXPECT_EQ(parts.folder, c.folder) << c.path;
    EXPECT_EQ(parts.name, c.name) << c.path;
    EXPECT_EQ(parts.extension, c.extension) << c.path;
  }
}

// Folding works on the text alone: ".." at the root stays at the root, doubled separators
// collapse, and a trailing separator is kept whenever the input has one.
TEST(FullPath, FoldsDotsLexicallyAndKeepsTrailingSeparator) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"/a/b/../c", "/a/c"}, {"/a/./b//c/", "/a/b/c/"}, {"/../x", "/x"}, {"/", "/"},
      {"/a/b/..", "/a"},     {"/a/b/../", "/a/"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::FullPath(c.in), c.out) << c.in;
}

TEST(FullPath, ResolvesRelativePathsAgainstTheCurrentDirectory) {
  testsupport::TempDir dir;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  // The expected prefix is the working directory as the system reports it after the change, not
  // the spelling of the temporary folder's path.
  const std::string cwd = std::filesystem::current_path().string();
  EXPECT_EQ(platform::FullPath("doc.pdf"), cwd + "/doc.pdf");
  EXPECT_EQ(platform::FullPath("sub/../doc.pdf"), cwd + "/doc.pdf");
  EXPECT_EQ(platform::FullPath("out/"), cwd + "/out/");
  std::filesystem::current_path(previous);
}

TEST(ExecutableFolder, IsTheFolderOfTheRunningProgram) {
  const std::string folder = platform::ExecutableFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  // The expected folder is the resolved target of /proc/self/exe, with a trailing '/'.
  EXPECT_EQ(folder, std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/");
}

TEST(TickCount, DoesNotGoBackwards) {
  const uint32_t first = platform::TickCount();
  usleep(20000);
  const uint32_t second = platform::TickCount();
  // Unsigned subtraction stays right across a wrap of the counter: a first read of 0xFFFFFFF0 and
  // a second of 0x10 give 32.
  EXPECT_GE(static_cast<uint32_t>(second - first), 15u);
}

}  // namespace

#include "rastello/image/output_file_guard.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/test_files.h"

namespace {

using rastello::OutputFileGuard;
using testsupport::FileExists;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(OutputFileGuard, DiscardsOnlyWhatTheFailedWriteMadeOrChanged) {
  TempDir dir;
  // Made by the write: removed.
  const OutputFileGuard fresh(dir / "new.png");
  WriteFile(dir / "new.png", "part");
  fresh.DiscardFailedWrite();
  EXPECT_FALSE(FileExists(dir / "new.png"));

  // There before and rewritten: removed, it no longer holds what it held.
  WriteFile(dir / "old.png", "old picture");
  const OutputFileGuard rewritten(dir / "old.png");
  WriteFile(dir / "old.png", "");
  rewritten.DiscardFailedWrite();
  EXPECT_FALSE(FileExists(dir / "old.png"));

  // There before and never opened: kept as it was.
  WriteFile(dir / "kept.png", "kept picture");
  const OutputFileGuard untouched(dir / "kept.png");
  untouched.DiscardFailedWrite();
  EXPECT_EQ(testsupport::ReadFile(dir / "kept.png"), "kept picture");

  // Nothing made at all, or a folder in the way: nothing happens.
  const OutputFileGuard nothing(dir / "none.png");
  nothing.DiscardFailedWrite();
  std::filesystem::create_directory(dir / "folder.png");
  const OutputFileGuard folder(dir / "folder.png");
  folder.DiscardFailedWrite();
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.png"));
  const OutputFileGuard emptyPath("");
  emptyPath.DiscardFailedWrite();
}

}  // namespace

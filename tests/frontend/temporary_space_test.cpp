// The room a front-end run reckons with for the files it writes.
#include "engine/frontend/temporary_space.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <string>

#include "tests/support/test_files.h"

namespace {

long long FolderFreeBytes(const std::string& folder) {
  struct statvfs info;
  if (statvfs(folder.c_str(), &info) != 0) return -1;
  return static_cast<long long>(info.f_bavail) * static_cast<long long>(info.f_frsize);
}

TEST(TemporarySpace, AnOutputHandedOverAsADescriptorIsMeasuredWhereItsFileIs) {
  testsupport::TempDir dir;
  const std::string pdf = dir / "out.pdf";
  const int fd = open(pdf.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const char* tmpdir = getenv("TMPDIR");
  const std::string previous = tmpdir != nullptr ? tmpdir : "";
  setenv("TMPDIR", dir.path().c_str(), 1);
  // /dev/fd is no file system of the PDF's: its own free space is none.
  const long long byName = FreeTemporaryBytes(pdf.c_str());
  const long long byDescriptor = FreeTemporaryBytes(("/dev/fd/" + std::to_string(fd)).c_str());
  close(fd);
  if (tmpdir != nullptr) {
    setenv("TMPDIR", previous.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  ASSERT_GT(FolderFreeBytes(dir.path()), 0);
  EXPECT_GT(byName, 0);
  EXPECT_GT(byDescriptor, 0);
  // The same file system, asked twice: equal but for what others wrote
  // between the two questions.
  EXPECT_NEAR(static_cast<double>(byDescriptor), static_cast<double>(byName), 64.0 * (1 << 20));
}

}  // namespace

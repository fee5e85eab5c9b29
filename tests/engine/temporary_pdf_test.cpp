#include "engine/temporary_pdf.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/test_files.h"

namespace {

// Points the private temporary folder at a test folder for as long as it lives.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    const char* saved = std::getenv("TMPDIR");
    hadSaved_ = saved != nullptr;
    if (hadSaved_) saved_ = saved;
    setenv("TMPDIR", dir_.path().c_str(), 1);
  }
  ~TemporaryFolder() {
    engine::RemoveTemporaryPdf();
    if (hadSaved_) {
      setenv("TMPDIR", saved_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  const testsupport::TempDir& dir() const { return dir_; }

 private:
  testsupport::TempDir dir_;
  std::string saved_;
  bool hadSaved_ = false;
};

TEST(TemporaryPdf, EachProcessHasItsOwnPrivateFolderRemovedAtTheEnd) {
  TemporaryFolder temporary;
  const std::string shared = temporary.dir() / ("brackenfold-" + std::to_string(getuid()) + "/");
  const std::string mine = shared + std::to_string(getpid()) + "/";
  EXPECT_EQ(engine::TemporaryPdfPath(), mine + "twk_temp.pdf");
  struct stat info;
  ASSERT_EQ(lstat(mine.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // Another process gets another file.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::string path = engine::TemporaryPdfPath();
    const ssize_t ignored = write(fds[1], path.data(), path.size());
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
  EXPECT_EQ(theirs, shared + std::to_string(child) + "/twk_temp.pdf");
  EXPECT_FALSE(testsupport::FileExists(shared + std::to_string(child)));

  testsupport::WriteFile(engine::TemporaryPdfPath(), "%PDF");
  engine::RemoveTemporaryPdf();
  EXPECT_FALSE(testsupport::FileExists(mine));
  EXPECT_TRUE(testsupport::FileExists(shared));
}

TEST(TemporaryPdf, AFolderThatIsNotThisProcesssOwnIsNotUsed) {
  TemporaryFolder temporary;
  const std::string shared = temporary.dir() / ("brackenfold-" + std::to_string(getuid()) + "/");
  ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
  // A link planted where this process's folder goes.
  ASSERT_EQ(symlink(temporary.dir().path().c_str(), (shared + std::to_string(getpid())).c_str()), 0);
  EXPECT_EQ(engine::TemporaryPdfPath(), "");
}

}  // namespace

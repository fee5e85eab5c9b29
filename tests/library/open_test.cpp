// Opening and closing documents, and what a handle may name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>

#include "tests/library/library_binding.h"
#include "tests/support/test_files.h"

namespace {

using librarytest::Library;
using testsupport::TempDir;

// Each test gets a two-page plain PDF and a copy encrypted by qpdf with a user and an owner
// password.
class OpenDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plain_ = dir_ / "plain.pdf";
    testsupport::WriteFile(plain_, librarytest::NumberedPagesPdf(2));
    encrypted_ = dir_ / "locked.pdf";
    int status = -1;
    testsupport::RunCommand(
        {"qpdf", "--encrypt", "userpw", "ownerpw", "256", "--", plain_, encrypted_}, &status);
    ASSERT_EQ(status, 0) << "qpdf could not encrypt the fixture";
  }

  TempDir dir_;
  std::string plain_;
  std::string encrypted_;
};

struct OpenCase {
  const char* label;
  std::string path;  // "" stands for a null path
  const char* owner;
  const char* user;
  int expected;  // 1 stands for "a handle"
};

// Unusable paths give ErrorFileNotFound, readable files that are not PDFs give ErrorOpenFailed,
// and missing passwords give ErrorEncrypted. Either correct password opens the encrypted copy.
TEST_F(OpenDocumentTest, ResultsTellTheCausesApart) {
  testsupport::WriteFile(dir_ / "text.pdf", "This is not a PDF file at all.\n");
  testsupport::WriteFile(dir_ / "empty.pdf", "");
  std::filesystem::create_directory(dir_ / "folder.pdf");
  // Nothing ever writes into this pipe: an open that waited would hang.
  ASSERT_EQ(mkfifo((dir_ / "pipe.pdf").c_str(), 0600), 0);
  // A real PDF whose full path does not fit a 260-byte buffer.
  std::string deep = dir_.path();
  while (deep.size() < 270) deep += std::string(40, 'd') + "/";
  std::filesystem::create_directories(deep);
  std::filesystem::copy_file(plain_, deep + "deep.pdf");

  const OpenCase cases[] = {
      {"null path", "", nullptr, nullptr, ErrorFileNotFound},
      {"missing file", dir_ / "missing.pdf", nullptr, nullptr, ErrorFileNotFound},
      {"a folder", dir_ / "folder.pdf", nullptr, nullptr, ErrorFileNotFound},
      {"a named pipe", dir_ / "pipe.pdf", nullptr, nullptr, ErrorFileNotFound},
      {"path too long", deep + "deep.pdf", nullptr, nullptr, ErrorFileNotFound},
      {"not a PDF", dir_ / "text.pdf", nullptr, nullptr, ErrorOpenFailed},
      {"empty file", dir_ / "empty.pdf", nullptr, nullptr, ErrorOpenFailed},
      {"plain PDF", plain_, nullptr, nullptr, 1},
      {"plain PDF, passwords given", plain_, "x", "y", 1},
      {"encrypted, no passwords", encrypted_, nullptr, nullptr, ErrorEncrypted},
      {"encrypted, wrong passwords", encrypted_, "wrong", "wrong", ErrorEncrypted},
      {"encrypted, user password", encrypted_, nullptr, "userpw", 1},
      {"encrypted, owner password", encrypted_, "ownerpw", nullptr, 1},
  };
  for (const OpenCase& c : cases) {
    // An empty path stands for null.
    const int result =
        Library().OpenDocument(c.path.empty() ? nullptr : c.path.c_str(), c.owner, c.user);
    // Any positive result counts as a handle. It must show two pages and close cleanly.
    if (c.expected == 1) {
      EXPECT_GT(result, 0) << c.label;
      if (result > 0) {
        EXPECT_EQ(Library().GetPageCount(result), 2) << c.label;
        EXPECT_EQ(Library().CloseDocument(result), ResultOk) << c.label;
      }
    } else {
      EXPECT_EQ(result, c.expected) << c.label;
    }
  }
}

// Zero, negatives, the int extremes, a closed handle and one never handed out are all refused by
// every entry.
TEST_F(OpenDocumentTest, HandleZeroAndHandlesOfNoDocumentAreRefused) {
  const int open = Library().OpenDocument(plain_.c_str(), nullptr, nullptr);
  ASSERT_GT(open, 0);
  const int closed = Library().OpenDocument(plain_.c_str(), nullptr, nullptr);
  ASSERT_GT(closed, 0);
  ASSERT_EQ(Library().CloseDocument(closed), ResultOk);

  for (const int handle : {0, -1, INT_MIN, INT_MAX, closed, open + 1000}) {
    EXPECT_EQ(Library().GetPageCount(handle), ErrorNullHandle) << handle;
    EXPECT_EQ(Library().SetOption(handle, OptionZoom, nullptr, 50, 0), ErrorNullHandle) << handle;
    // The handle is refused with option 16 as with OptionZoom, so the handle error does not depend
    // on the option named.
    EXPECT_EQ(Library().SetOption(handle, 16, nullptr, 0, 0), ErrorNullHandle) << handle;
    EXPECT_EQ(Library().ConvertPageSet(handle), ErrorNullHandle) << handle;
    EXPECT_EQ(Library().ConvertPage(handle, 1, "x"), ErrorNullHandle) << handle;
    EXPECT_EQ(Library().CloseDocument(handle), ErrorNullHandle) << handle;
  }
  // The refusals touched nothing: the open document still works, and
  // nothing was written anywhere.
  EXPECT_EQ(Library().GetPageCount(open), 2);
  EXPECT_EQ(Library().CloseDocument(open), ResultOk);
  EXPECT_EQ(librarytest::FolderEntries(dir_.path()),
            (std::vector<std::string>{"locked.pdf", "plain.pdf"}));
}

// Handles are not reused even after the documents are closed. Four rounds of two opens give eight
// distinct values.
TEST_F(OpenDocumentTest, HandlesArePositiveAndNeverHandedOutTwice) {
  std::vector<int> seen;
  for (int round = 0; round < 4; ++round) {
    const int first = Library().OpenDocument(plain_.c_str(), nullptr, nullptr);
    const int second = Library().OpenDocument(encrypted_.c_str(), nullptr, "userpw");
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    for (const int handle : {first, second}) {
      EXPECT_EQ(std::count(seen.begin(), seen.end(), handle), 0) << handle;
      seen.push_back(handle);
    }
    EXPECT_EQ(Library().CloseDocument(first), ResultOk);
    EXPECT_EQ(Library().CloseDocument(second), ResultOk);
  }
}

TEST_F(OpenDocumentTest, FailedOpenLeavesNothingBehind) {
  const int result = Library().OpenDocument(encrypted_.c_str(), nullptr, nullptr);
  ASSERT_EQ(result, ErrorEncrypted);
  // A negative result is no handle: nothing answers to it.
  EXPECT_EQ(Library().CloseDocument(result), ErrorNullHandle);
  EXPECT_EQ(librarytest::FolderEntries(dir_.path()),
            (std::vector<std::string>{"locked.pdf", "plain.pdf"}));
}

}  // namespace

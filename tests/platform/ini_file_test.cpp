/*
 * Tests the settings-file functions (reading and writing integers and texts by section and key,
 * and judging a file's state) against real files in the fixture's temporary folder. Most tests
 * write a file's exact text, call one function and then compare either the returned value or the
 * whole file byte for byte, so they fix the layout a write produces as well as the values. The
 * failure cases are staged with chmod, symbolic links, a forked child with lowered rights or a
 * file-size limit. Each of those tests then checks that the old text, its mode and the folder
 * listing are unchanged.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "tests/support/ordinary_user.h"
#include "tests/support/test_files.h"

namespace {

using platform::IniReadInt;
using platform::IniReadString;
using platform::IniWriteInt;
using platform::IniWriteString;

// Gives the names in a folder as a set, so a test can prove that a write left no extra file
// behind, whatever the listing order.
std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Each test gets its own folder; dir_ must stay declared before file_, because members are built
// in declaration order and file_ is derived from dir_.
class IniFile : public ::testing::Test {
 protected:
  testsupport::TempDir dir_;
  const std::string file_ = dir_ / "Settings.ini";
};

// The third file has the key only in a later section, so a section's keys must end at the next
// header line.
TEST_F(IniFile, DefaultsWhenTheFileSectionOrKeyIsMissing) {
  EXPECT_EQ(IniReadInt(file_, "Settings", "exists", 2), 2);
  EXPECT_EQ(IniReadString(file_, "Settings", "second", "5", 32), "5");
  EXPECT_FALSE(testsupport::FileExists(file_)) << "reading must not create the file";

  testsupport::WriteFile(file_, "[Other]\nexists=1\nsecond=9\n");
  EXPECT_EQ(IniReadInt(file_, "Settings", "exists", 2), 2);
  EXPECT_EQ(IniReadString(file_, "Settings", "second", "5", 32), "5");

  testsupport::WriteFile(file_, "[Settings]\nlog=1\n[Other]\nexists=1\n");
  EXPECT_EQ(IniReadInt(file_, "Settings", "exists", 2), 2);
  EXPECT_EQ(IniReadInt(file_, "Settings", "log", 0), 1);
}

TEST_F(IniFile, KeysAndSectionsMatchWithoutRegardToCase) {
  // Surrounding spaces on the key and the value are trimmed on read, so the padded line reads as
  // "/home/u/a.xps".
  testsupport::WriteFile(file_, "[SETTINGS]\nOUTMODE=1\n  openfile = /home/u/a.xps  \n");
  EXPECT_EQ(IniReadInt(file_, "Settings", "outMode", 0), 1);
  EXPECT_EQ(IniReadString(file_, "settings", "OpenFile", "", 256), "/home/u/a.xps");

  // The matched line is rewritten with the key spelled as the caller passed it, while the header
  // keeps its own case and the untouched padded line stays byte for byte.
  ASSERT_TRUE(IniWriteInt(file_, "Settings", "outMode", 0));
  EXPECT_EQ(testsupport::ReadFile(file_), "[SETTINGS]\noutMode=0\n  openfile = /home/u/a.xps  \n");
}

// Reading takes leading spaces, one sign directly followed by decimal digits, and stops at the
// first other byte. A present key with no digits gives 0, not the default 5. "0x10" gives 0
// because only its '0' is read, and values beyond int are clamped to INT_MAX or INT_MIN.
TEST_F(IniFile, IntegersComeFromTheLeadingDigits) {
  const struct {
    const char* text;
    int value;
  } cases[] = {
      {"42", 42},
      {"42abc", 42},
      {"  7  ", 7},
      {"abc", 0},
      {"", 0},
      {"-1", -1},
      {"+3", 3},
      {"0x10", 0},
      {"1 2", 1},
      {"- 4", 0},
      {"99999999999", INT_MAX},
      {"-99999999999", INT_MIN},
  };
  for (const auto& c : cases) {
    // The whole file is rewritten for each case, so no case sees another's key.
    testsupport::WriteFile(file_, std::string("[Settings]\nafter=") + c.text + "\n");
    EXPECT_EQ(IniReadInt(file_, "Settings", "after", 5), c.value) << "'" << c.text << "'";
  }
}

TEST_F(IniFile, IntegersAreWrittenAsDecimalText) {
  // INT_MIN checks that the most negative value survives the trip to text and back.
  for (int value : {0, 6, -1, 150, INT_MIN}) {
    ASSERT_TRUE(IniWriteInt(file_, "Settings", "after", value));
    EXPECT_EQ(testsupport::ReadFile(file_), "[Settings]\nafter=" + std::to_string(value) + "\n");
    EXPECT_EQ(IniReadInt(file_, "Settings", "after", 0), value);
  }
}

// The buffer counts a terminating byte, as a C buffer does, so at most buffer minus one bytes come
// back, and the cut never splits a UTF-8 sequence. With 256, byte 255 would be the first half of
// the two-byte character, so only the 254 'q's return. With 257, all 256 bytes fit, including the
// whole character.
TEST_F(IniFile, TextsAreCutToTheirBuffer) {
  const std::string longText(300, 'p');
  // 254 bytes, then a two-byte character that a 255-byte cut would split.
  const std::string accented = std::string(254, 'q') + "\xC3\xA9" + "z";
  const struct {
    std::string stored;
    size_t buffer;
    std::string read;
  } cases[] = {
      {longText, 256, std::string(255, 'p')},
      {longText, 32, std::string(31, 'p')},
      {std::string(255, 'r'), 256, std::string(255, 'r')},
      {accented, 256, std::string(254, 'q')},
      {accented, 257, accented.substr(0, 256)},
  };
  for (const auto& c : cases) {
    testsupport::WriteFile(file_, "[Settings]\nlogpath=" + c.stored + "\n");
    EXPECT_EQ(IniReadString(file_, "Settings", "logpath", "", c.buffer), c.read)
        << c.stored.size() << " bytes into " << c.buffer;
  }
  // The default is cut the same way: 300 'p's into 32 gives 31.
  EXPECT_EQ(IniReadString(file_, "Settings", "missing", longText, 32), std::string(31, 'p'));
}

TEST_F(IniFile, AWriteCreatesTheFileAndTheSection) {
  // The first write to a missing file creates it with the section header, and a later new key is
  // appended after the section's last entry.
  ASSERT_TRUE(IniWriteString(file_, "Settings", "input", "/home/u/in"));
  EXPECT_EQ(testsupport::ReadFile(file_), "[Settings]\ninput=/home/u/in\n");
  ASSERT_TRUE(IniWriteString(file_, "Settings", "doutput", ""));
  EXPECT_EQ(testsupport::ReadFile(file_), "[Settings]\ninput=/home/u/in\ndoutput=\n");
  // An empty value is stored as "doutput=" and reads back as empty, not as the default.
  EXPECT_EQ(IniReadString(file_, "Settings", "doutput", "default", 256), "");
}

TEST_F(IniFile, AWriteReplacesTheKeysLineWhereItStands) {
  testsupport::WriteFile(file_, "[Settings]\nxdpi=150\nydpi=150\nafter=0\n");
  // Both the integer and the text write replace a line in place, so the key order in the file is
  // kept.
  ASSERT_TRUE(IniWriteInt(file_, "Settings", "ydpi", 300));
  ASSERT_TRUE(IniWriteString(file_, "Settings", "xdpi", "600"));
  EXPECT_EQ(testsupport::ReadFile(file_), "[Settings]\nxdpi=600\nydpi=300\nafter=0\n");
  EXPECT_EQ(IniReadInt(file_, "Settings", "ydpi", 0), 300);
}

// A file as another program might leave it: comments, other sections, blank
// lines, CR LF line ends, spaces around '=', no line end at the very end.
const char kForeignFile[] =
    "; written by hand\r\n"
    "[Other]\r\n"
    "after=9\r\n"
    "\r\n"
    "[Settings]\r\n"
    "; inside the section\r\n"
    "log=1\r\n"
    "after = 3\r\n"
    "xdpi=300\r\n"
    "\r\n"
    "; about the next section\r\n"
    "[Tail]\r\n"
    "z=1";

TEST_F(IniFile, AForeignFileKeepsEveryOtherLine) {
  testsupport::WriteFile(file_, kForeignFile);
  EXPECT_EQ(IniReadInt(file_, "Settings", "after", 0), 3);
  EXPECT_EQ(IniReadInt(file_, "Tail", "z", 0), 1);

  ASSERT_TRUE(IniWriteInt(file_, "Settings", "after", 5));
  std::string expected = kForeignFile;
  // "after = 3" is 9 bytes and its rewrite drops the spaces around '='; the CR LF and every other
  // line stay as they were.
  expected.replace(expected.find("after = 3"), 9, "after=5");
  EXPECT_EQ(testsupport::ReadFile(file_), expected);

  // A new key goes after the section's last entry, in the file's line ends.
  ASSERT_TRUE(IniWriteInt(file_, "Settings", "exists", 1));
  // 10 is the length of "xdpi=300\r\n", so the new key lands before the blank line and the comment
  // that precede the next section.
  expected.insert(expected.find("xdpi=300\r\n") + 10, "exists=1\r\n");
  EXPECT_EQ(testsupport::ReadFile(file_), expected);

  // A new section goes at the end, after the last line is ended.
  ASSERT_TRUE(IniWriteString(file_, "Extra", "k", "v"));
  // The file ended in "z=1" with no line end, so "\r\n" is added first, then the new section in
  // the file's CR LF style.
  expected += "\r\n[Extra]\r\nk=v\r\n";
  EXPECT_EQ(testsupport::ReadFile(file_), expected);
  EXPECT_EQ(IniReadInt(file_, "Other", "after", 0), 9);
}

TEST_F(IniFile, EveryReadSeesTheFileAsItIsNow) {
  ASSERT_TRUE(IniWriteInt(file_, "Settings", "after", 1));
  // No value is cached between calls: a rewrite from outside is seen at once, and after the file
  // is deleted the default comes back.
  EXPECT_EQ(IniReadInt(file_, "Settings", "after", 0), 1);
  testsupport::WriteFile(file_, "[Settings]\nafter=4\n");
  EXPECT_EQ(IniReadInt(file_, "Settings", "after", 0), 4);
  ASSERT_EQ(unlink(file_.c_str()), 0);
  EXPECT_EQ(IniReadInt(file_, "Settings", "after", 0), 0);
}

TEST_F(IniFile, ALineBreakInATextIsRefusedAndNothingChanges) {
  testsupport::WriteFile(file_, "[Settings]\nOpenFile=/home/u/a.xps\n");
  // A file name may hold a line break; written as it is, its tail would
  // become a line of its own and set another key.
  EXPECT_FALSE(IniWriteString(file_, "Settings", "OpenFile", "/home/u/x\nafter=1"));
  // A lone CR is refused just as a LF is; the file and the folder listing show that a refused
  // write touched nothing.
  EXPECT_FALSE(IniWriteString(file_, "Settings", "OpenFile", "/home/u/x\rafter=1"));
  EXPECT_EQ(testsupport::ReadFile(file_), "[Settings]\nOpenFile=/home/u/a.xps\n");
  EXPECT_EQ(FilesIn(dir_.path()), std::set<std::string>{"Settings.ini"});
}

TEST_F(IniFile, AWriteKeepsTheFilesModeAndLeavesNoTemporaryFile) {
  testsupport::WriteFile(file_, "[Settings]\n");
  ASSERT_EQ(chmod(file_.c_str(), 0640), 0);
  ASSERT_TRUE(IniWriteInt(file_, "Settings", "log", 1));
  struct stat info;
  ASSERT_EQ(stat(file_.c_str(), &info), 0);
  // Only the permission bits are compared, so a write must not let the process umask or a new
  // file's default mode change them.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(FilesIn(dir_.path()), std::set<std::string>{"Settings.ini"});
}

TEST_F(IniFile, AWriteThroughALinkKeepsTheLink) {
  const std::string real = dir_ / "real.ini";
  testsupport::WriteFile(real, "[Settings]\nlog=0\n");
  ASSERT_EQ(symlink(real.c_str(), file_.c_str()), 0);
  ASSERT_TRUE(IniWriteInt(file_, "Settings", "log", 1));
  struct stat info;
  // lstat checks the name itself: it is still a link, and the new text reached the file the link
  // points to.
  ASSERT_EQ(lstat(file_.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(testsupport::ReadFile(real), "[Settings]\nlog=1\n");
}

TEST_F(IniFile, AFolderInPlaceOfTheFileGivesDefaultsAndRefusesWrites) {
  ASSERT_EQ(mkdir(file_.c_str(), 0700), 0);
  EXPECT_EQ(IniReadInt(file_, "Settings", "exists", 2), 2);
  EXPECT_FALSE(IniWriteInt(file_, "Settings", "exists", 1));
  EXPECT_TRUE(std::filesystem::is_directory(file_));
  EXPECT_EQ(FilesIn(dir_.path()), std::set<std::string>{"Settings.ini"});
}

TEST_F(IniFile, AFileThatCannotBeReadIsToldApartAndNeverWrittenOver) {
  using platform::IniFileState;
  // The folder is opened to 0755 so that an ordinary user can reach the file in the permission
  // case.
  chmod(dir_.path().c_str(), 0755);
  // A non-empty text names why no ordinary user can be used; those cases are then passed over.
  const std::string noOrdinaryUser = testsupport::OrdinaryUserUnavailable();
  std::string wide = "\xFF\xFE";  // "[Settings]\r\nlog=1\r\n" as an editor's UTF-16
  // Each byte is followed by a zero byte, giving UTF-16 little-endian after the FF FE mark.
  for (const char c : std::string("[Settings]\r\nlog=1\r\n")) wide += std::string{c, '\0'};
  const char kUnreadableLine[] = " cannot be read as a section, a key or a comment";
  const struct {
    const char* what;
    std::function<void()> make;
    IniFileState state;
    std::string reason;
    bool written;               // whether a write of "log" goes through
    bool ordinaryUser = false;  // checked and written as an ordinary user
  } cases[] = {
      {"no file", [] {}, IniFileState::kMissing, "", true},
      {"an empty file", [&] { testsupport::WriteFile(file_, ""); }, IniFileState::kUsable, "",
       true},
      {"only another section", [&] { testsupport::WriteFile(file_, "[Other]\nx=1\n"); },
       IniFileState::kUsable, "", true},
      {"a section line without its ']'",
       [&] { testsupport::WriteFile(file_, "[Settings\nlog=1\n"); }, IniFileState::kUsable, "",
       true},
      {"a line that cannot be read inside the section",
       [&] { testsupport::WriteFile(file_, "[Settings]\nnonsense\nlog=1\n"); },
       IniFileState::kUsable, "", true},
      {"a section line that lost its '['",
       [&] { testsupport::WriteFile(file_, "Settings]\r\nlog=1\r\n"); }, IniFileState::kDamaged,
       std::string("line 1") + kUnreadableLine, false},
      {"a misspelt section line without its ']'",
       [&] { testsupport::WriteFile(file_, "; mine\n[Setings\nlog=1\n"); }, IniFileState::kDamaged,
       std::string("line 2") + kUnreadableLine, false},
      {"a file in UTF-16", [&] { testsupport::WriteFile(file_, wide); }, IniFileState::kDamaged,
       std::string("line 1") + kUnreadableLine, false},
      {"a folder in the file's place", [&] { mkdir(file_.c_str(), 0755); },
       IniFileState::kUnreadable, "Is a directory", false},
      {"a file that may not be read",
       [&] {
         testsupport::WriteFile(file_, "[Settings]\nlog=1\n");
         chmod(file_.c_str(), 0);
       },
       IniFileState::kUnreadable, "Permission denied", false, true},
  };
  // The skip is reported only after the other cases have run, so they are still checked on a
  // machine without an ordinary user.
  bool skipped = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.ordinaryUser && !noOrdinaryUser.empty()) {
      skipped = true;
      continue;
    }
    // Clears whatever the previous case left, file or folder alike.
    std::filesystem::remove_all(file_);
    c.make();
    const std::string before = testsupport::ReadFile(file_);
    platform::IniFileCheck check;
    bool written = false;
    {
      std::optional<testsupport::ScopedOrdinaryUser> user;
      if (c.ordinaryUser) user.emplace();
      ASSERT_TRUE(!user || user->active());
      check = platform::IniCheckFile(file_, "Settings");
      written = IniWriteInt(file_, "Settings", "log", 7);
    }
    EXPECT_EQ(check.state, c.state);
    EXPECT_EQ(check.reason, c.reason);
    EXPECT_EQ(written, c.written);
    if (written) {
      EXPECT_EQ(IniReadInt(file_, "Settings", "log", 0), 7);
    } else {
      EXPECT_EQ(testsupport::ReadFile(file_), before);
    }
    // Undoes the case that removed all permissions, so the next case can remove and recreate the
    // file.
    chmod(file_.c_str(), 0644);
  }
  if (skipped) GTEST_SKIP() << "the cases of an ordinary user: " << noOrdinaryUser;
}

// Runs `write` in a child process after `prepare`, and gives the child's
// exit code: 1 when the write succeeded, 0 when it failed.
template <typename Prepare>
int WriteInChild(Prepare prepare, const std::string& file, const std::string& value) {
  // Forking keeps the lowered user, file-size limit and signal setting out of the test process.
  // The parent gets 2 when prepare failed, and -1 when the child did not exit normally.
  const pid_t child = fork();
  if (child == 0) {
    if (!prepare()) _exit(2);
    _exit(IniWriteString(file, "Settings", "logpath", value) ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Shared by the failure tests below, which compare the file against it byte for byte.
const char kOldSettings[] = "; old\n[Settings]\nlogpath=/old/\nafter=2\n";

TEST_F(IniFile, AFolderThatCannotBeWrittenLeavesTheOldFile) {
  testsupport::WriteFile(file_, kOldSettings);
  ASSERT_EQ(chmod(file_.c_str(), 0644), 0);
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  // Folder permissions do not bind root, so the writer gives up root first;
  // anyone else is simply denied by the folder's mode.
  const bool root = geteuid() == 0;
  // Without root, a read-only folder stops the write. With root, the folder stays 0755 and owned
  // by root, and the child's change to user 65534 is what stops it.
  if (!root) {
    ASSERT_EQ(chmod(dir_.path().c_str(), 0555), 0);
  }
  const std::string file = file_;
  const int result = WriteInChild(
      [root, file] {
        // The group is changed before the user, because once root is given up the process can no
        // longer change its group.
        if (root && (setgid(65534) != 0 || setuid(65534) != 0)) return false;
        // The writer can read the file: only the folder stands in its way.
        return IniReadString(file, "Settings", "logpath", "", 256) == "/old/";
      },
      file_, "/new/");
  // The folder mode is restored right after the child returns, before any expectation is checked.
  chmod(dir_.path().c_str(), 0755);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(testsupport::ReadFile(file_), kOldSettings);
  EXPECT_EQ(FilesIn(dir_.path()), std::set<std::string>{"Settings.ini"});
}

TEST_F(IniFile, AWriteThatFailsHalfwayLeavesTheOldFile) {
  testsupport::WriteFile(file_, kOldSettings);
  // Files may not grow beyond 1 KiB in the child, so the new file, with a
  // long value, cannot be written completely (as on a full disk).
  const int result = WriteInChild(
      [] {
        // Ignoring SIGXFSZ makes an over-limit write fail with an error instead of killing the
        // child, so the write function itself must report the failure.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1024, 1024};
        return setrlimit(RLIMIT_FSIZE, &limit) == 0;
      },
      file_, std::string(4000, 'n'));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(testsupport::ReadFile(file_), kOldSettings);
  EXPECT_EQ(FilesIn(dir_.path()), std::set<std::string>{"Settings.ini"});
}

TEST_F(IniFile, ALastLineEndingInALoneCarriageReturnKeepsTheNextKeyApart) {
  // The last line ends in a bare CR. A write must end that line before adding a key, and a read
  // must drop the CR from the value.
  testsupport::WriteFile(file_, "[Settings]\ninput=/in/\r");
  ASSERT_TRUE(IniWriteInt(file_, "Settings", "log", 1));
  EXPECT_EQ(IniReadInt(file_, "Settings", "log", 0), 1);
  EXPECT_EQ(IniReadString(file_, "Settings", "input", "", 256), "/in/");
  // The CR gains a LF to end its line, and the new key uses LF; read back, "input" still gives
  // "/in/".
  EXPECT_EQ(testsupport::ReadFile(file_), "[Settings]\ninput=/in/\r\nlog=1\n");
}

TEST_F(IniFile, AFileTheUserMayNotWriteIsLeftAsItIs) {
  testsupport::WriteFile(file_, kOldSettings);
  ASSERT_EQ(chmod(file_.c_str(), 0444), 0);
  // The folder would let anyone rename a new file over it.
  ASSERT_EQ(chmod(dir_.path().c_str(), 0777), 0);
  // Root may write any file, so the writer gives up root first.
  const bool root = geteuid() == 0;
  const int result = WriteInChild(
      [root] { return !root || (setgid(65534) == 0 && setuid(65534) == 0); }, file_, "/new/");
  chmod(dir_.path().c_str(), 0755);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(testsupport::ReadFile(file_), kOldSettings);
  struct stat info;
  ASSERT_EQ(stat(file_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0444u);
  EXPECT_EQ(FilesIn(dir_.path()), std::set<std::string>{"Settings.ini"});
}

}  // namespace

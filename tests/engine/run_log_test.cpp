/*
 * Tests the run log: how times and daily file names are formatted, how entries are appended to a
 * text buffer, how a flush writes that buffer to a file, and which reasons come back when the file
 * cannot be written. AppendLogEntry and AppendTimeEntry only add to a caller-owned std::string.
 * FlushLog always empties that string, whether or not it wrote anything. Files are named for the
 * local day, so each check builds the expected name from Today().
 */
#include "engine/run_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "platform/paths.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/test_files.h"

namespace {

// Builds a local std::tm from calendar numbers; tm_year counts from 1900 and tm_mon from 0, and
// every field not set here stays zero.
std::tm Date(int year, int month, int day, int hour, int minute, int second) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  return local;
}

// Gives the current local date with the thread-safe localtime_r, so the expected log name matches
// the day the flush writes.
std::tm Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

TEST(RunLog, TimesAndFileNames) {
  // The hour has no leading zero; month, day, minute and second have two digits.
  EXPECT_EQ(engine::LogTimeText(Date(2024, 3, 5, 7, 4, 9)), "2024/03/05 7:04:09");
  // A two-digit hour and a zero second show the widest form: no padding is added and the seconds
  // keep their zero.
  EXPECT_EQ(engine::LogTimeText(Date(2024, 12, 31, 23, 59, 0)), "2024/12/31 23:59:00");
  EXPECT_EQ(engine::LogFileName(engine::kMonitorLogPrefix, Date(2024, 3, 5, 0, 0, 0)),
            "Monitor_2024_03_05.log");
  EXPECT_EQ(engine::LogFileName("quellixlog_", Date(2024, 3, 5, 0, 0, 0)),
            "quellixlog_2024_03_05.log");
}

TEST(RunLog, EntriesAreWholeAndSayWhetherTheyFit) {
  std::string buffer;
  // An entry that fits returns true and is appended as the tag, the value and a CRLF.
  EXPECT_TRUE(engine::AppendLogEntry(buffer, engine::kLogInputTag, "/in/a.xps"));
  EXPECT_EQ(buffer, "[Input]: /in/a.xps\r\n");
  // "[Input]: " and "\r\n" leave 244 bytes of the 255 for the value.
  buffer.clear();
  EXPECT_TRUE(engine::AppendLogEntry(buffer, engine::kLogInputTag, std::string(244, 'p')));
  // Each entry is appended whole even when it does not fit: 9 + 245 + 2 = 256 bytes land after the
  // first 255, and the false return is the only sign.
  EXPECT_FALSE(engine::AppendLogEntry(buffer, engine::kLogInputTag, std::string(245, 'p')));
  EXPECT_EQ(buffer.size(), 255u + 256u);
  buffer.clear();
  engine::AppendTimeEntry(buffer);
  // rfind with position 0 only matches at the start, so this checks that a time entry opens with a
  // CRLF before its tag.
  EXPECT_EQ(buffer.rfind("\r\n[Time]: ", 0), 0u);
}

TEST(RunLog, AFlushWritesTextModeLineEndsAndEmptiesTheBuffer) {
  testsupport::TempDir dir;
  std::string buffer = "\r\n[Time]: t\r\n[State]: Succeed\r\n";
  // The folder "a/b" does not exist yet, so the flush has to create both levels before it writes.
  engine::FlushLog("Test_", 1, dir / "a/b", buffer);
  EXPECT_TRUE(buffer.empty());
  const std::string file = dir / "a/b/" + engine::LogFileName("Test_", Today());
  // The file is written in text mode, where each "\n" becomes "\r\n", so every CRLF in the buffer
  // is stored as CR CR LF.
  EXPECT_EQ(testsupport::ReadFile(file), "\r\r\n[Time]: t\r\r\n[State]: Succeed\r\r\n");
  // A log folder whose path with the name does not fit gets nothing.
  buffer = "x\n";
  const std::string deep = dir / std::string(250, 'd');
  engine::FlushLog("Test_", 1, deep, buffer);
  // The buffer is emptied even though nothing was written.
  EXPECT_TRUE(buffer.empty());
  EXPECT_FALSE(testsupport::FileExists(deep));
}

TEST(RunLog, AFlushSaysWhyTheLogCouldNotBeWritten) {
  testsupport::TempDir dir;
  // Opens the temporary folder to other users so that the ordinary user of the last case can get
  // through it to "read-only".
  chmod(dir.path().c_str(), 0755);
  testsupport::WriteFile(dir / "a-file", "not a folder");
  std::filesystem::create_directories(dir / "read-only");
  chmod((dir / "read-only").c_str(), 0555);
  const std::string deep = dir / std::string(250, 'd') + "/";
  const std::string noOrdinaryUser = testsupport::OrdinaryUserUnavailable();
  const struct {
    const char* what;
    int logFlag;
    std::string folder;
    const char* reason;  // empty: nothing to say
    bool ordinaryUser = false;
  } cases[] = {
      {"logging off", 0, dir / "a-file/logs/", ""},
      {"a folder that can be made", 1, dir / "made/", ""},
      {"a folder that cannot be made", 1, dir / "a-file/logs/", "Not a directory"},
      {"a path that does not fit", 1, deep, "File name too long"},
      {"a folder that may not be written", 1, dir / "read-only/", "Permission denied", true},
  };
  bool skipped = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Cases that need an ordinary user are skipped when none is available; the other cases still
    // run, and the skip is reported once at the end.
    if (c.ordinaryUser && !noOrdinaryUser.empty()) {
      skipped = true;
      continue;
    }
    std::string buffer = "[State]: Succeed\r\n";
    std::string problem;
    {
      // The user switch lives inside this block, so the process is back to its own user before the
      // file checks below run.
      std::optional<testsupport::ScopedOrdinaryUser> user;
      if (c.ordinaryUser) user.emplace();
      ASSERT_TRUE(!user || user->active());
      problem = engine::FlushLog("Test_", c.logFlag, c.folder, buffer);
    }
    EXPECT_TRUE(buffer.empty());
    const std::string file = c.folder + engine::LogFileName("Test_", Today());
    // An empty reason means the flush must return empty text.
    if (c.reason[0] == '\0') {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_EQ(problem, "The log cannot be written to " + file + ": " + c.reason);
    }
    // A file is expected only when logging is on and no reason is given; with logging off, even a
    // folder that cannot be made produces neither a file nor a problem.
    EXPECT_EQ(testsupport::FileExists(file), c.logFlag == 1 && c.reason[0] == '\0');
  }
  if (skipped) GTEST_SKIP() << "the cases of an ordinary user: " << noOrdinaryUser;
}

TEST(RunLog, ControlCharactersAreEscapedSoAnEntryStaysOneLine) {
  struct Case {
    std::string value;
    std::string shown;
  };
  const Case cases[] = {
      {"a\nb", "a\\nb"},
      {"a\rb", "a\\rb"},
      {"a\tb", "a\\tb"},
      {"a\\nb", "a\\\\nb"},  // a backslash cannot pass for an escape
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x1b[31m", "\\x1B[31m"},
      {"\x7f", "\\x7F"},
      {"caf\xc3\xa9 \xe9", "caf\xc3\xa9 \xe9"},  // other bytes stay as they are
  };
  for (const Case& c : cases) {
    std::string buffer;
    EXPECT_TRUE(engine::AppendLogEntry(buffer, engine::kLogInputTag, c.value));
    EXPECT_EQ(buffer, "[Input]: " + c.shown + "\r\n");
  }
  // The buffer rule measures the value as it stands, not its escapes.
  std::string buffer;
  // 243 bytes plus "\n" make 244 raw bytes, which is exactly the limit; escaped they would be 245,
  // so the true result shows that the raw value is what gets measured.
  EXPECT_TRUE(engine::AppendLogEntry(buffer, engine::kLogInputTag, std::string(243, 'p') + "\n"));
}

TEST(RunLog, AnEmptyLogFolderIsTheExecutablesFolder) {
  const char kPrefix[] = "EmptyLogFolderTest_";
  const std::string name = engine::LogFileName(kPrefix, Today());
  std::string buffer = "[State]: Succeed\r\n";
  engine::FlushLog(kPrefix, 1, "", buffer);
  const std::string beside = platform::ExecutableFolder() + name;
  const bool written = testsupport::FileExists(beside);
  const std::string text = written ? testsupport::ReadFile(beside) : std::string();
  // Both files are removed before the expectations run, so a failed check still leaves nothing
  // behind.
  unlink(beside.c_str());
  unlink(("/" + name).c_str());  // where an empty folder must not lead
  EXPECT_TRUE(written) << beside;
  EXPECT_EQ(text, "[State]: Succeed\r\r\n");
}

}  // namespace

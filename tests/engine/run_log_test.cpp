#include "engine/run_log.h"

#include <gtest/gtest.h>

#include "tests/support/test_files.h"

namespace {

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

TEST(RunLog, TimesAndFileNames) {
  // The hour has no leading zero; month, day, minute and second have two digits.
  EXPECT_EQ(engine::LogTimeText(Date(2024, 3, 5, 7, 4, 9)), "2024/03/05 7:04:09");
  EXPECT_EQ(engine::LogTimeText(Date(2024, 12, 31, 23, 59, 0)), "2024/12/31 23:59:00");
  EXPECT_EQ(engine::LogFileName(engine::kMonitorLogPrefix, Date(2024, 3, 5, 0, 0, 0)),
            "Monitor_2024_03_05.log");
  EXPECT_EQ(engine::LogFileName("quellixlog_", Date(2024, 3, 5, 0, 0, 0)), "quellixlog_2024_03_05.log");
}

TEST(RunLog, EntriesAreWholeAndSayWhetherTheyFit) {
  std::string buffer;
  EXPECT_TRUE(engine::AppendLogEntry(buffer, engine::kLogInputTag, "/in/a.xps"));
  EXPECT_EQ(buffer, "[Input]: /in/a.xps\r\n");
  // "[Input]: " and "\r\n" leave 244 bytes of the 255 for the value.
  buffer.clear();
  EXPECT_TRUE(engine::AppendLogEntry(buffer, engine::kLogInputTag, std::string(244, 'p')));
  EXPECT_FALSE(engine::AppendLogEntry(buffer, engine::kLogInputTag, std::string(245, 'p')));
  EXPECT_EQ(buffer.size(), 255u + 256u);
  buffer.clear();
  engine::AppendTimeEntry(buffer);
  EXPECT_EQ(buffer.rfind("\r\n[Time]: ", 0), 0u);
}

TEST(RunLog, AFlushWritesTextModeLineEndsAndEmptiesTheBuffer) {
  testsupport::TempDir dir;
  std::string buffer = "\r\n[Time]: t\r\n[State]: Succeed\r\n";
  engine::FlushLog("Test_", 1, dir / "a/b", buffer);
  EXPECT_TRUE(buffer.empty());
  const std::string file = dir / "a/b/" + engine::LogFileName("Test_", [] {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
  }());
  EXPECT_EQ(testsupport::ReadFile(file), "\r\r\n[Time]: t\r\r\n[State]: Succeed\r\r\n");
  // A log folder whose path with the name does not fit gets nothing.
  buffer = "x\n";
  const std::string deep = dir / std::string(250, 'd');
  engine::FlushLog("Test_", 1, deep, buffer);
  EXPECT_TRUE(buffer.empty());
  EXPECT_FALSE(testsupport::FileExists(deep));
}

}  // namespace

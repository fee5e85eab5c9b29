// The front end in a process of its own: documents that crash, spin or
// exhaust GhostPDL end as failures of their own within the limits, Stop ends
// a running front end, and the front end reads exactly the file the run
// names, whatever bytes its name holds.
#include "engine/front_end_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/list_run.h"
#include "engine/monitor_run.h"
#include "engine/run_log.h"
#include "tests/engine/run_fixture.h"
#include "tests/support/image_files.h"
#include "tests/support/xps_maker.h"

namespace {

using enginetest::InchPagesXps;
using enginetest::LoggedEntry;
using testsupport::FileExists;
using testsupport::FolderEntries;
using testsupport::ReadFile;
using testsupport::WriteFile;
using Strings = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

const char kTrueTypeFont[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// Limits low enough for a test to reach them quickly and high enough for
// every ordinary test document.
engine::FrontEndLimits TestLimits() { return {uint64_t{768} << 20, 5, 60}; }

// A page that paints a 30000 x 30000 PNG: GhostPDL asks for 2.7 GB for its
// pixels and, given them, writes past its buffer.
std::string HugeImageXps() {
  return testsupport::MakeXps(
      {{816, 1056, testsupport::XpsImage("/Resources/huge.png", 30000, 30000)}},
      {{"Resources/huge.png", testsupport::InterlacedBlankPng(30000, 30000)}});
}

// Glyph indices that are not numbers: GhostPDL reads none of them and
// never gets past the first.
std::string EndlessGlyphsXps() {
  return testsupport::MakeXps(
      {{816, 1056,
        "<Glyphs Fill=\"#FF000000\" FontUri=\"/Resources/sans.ttf\" FontRenderingEmSize=\"24\" OriginX=\"96\" "
        "OriginY=\"200\" UnicodeString=\"AB\" Indices=\"NaN\"/>"}},
      {{"Resources/sans.ttf", ReadFile(kTrueTypeFont)}});
}

// The entries of the document `path` in a log: from its "[Input]" to the
// next one.
std::string EntriesOf(const std::string& log, const std::string& path) {
  const size_t start = log.find(LoggedEntry("[Input]", path));
  if (start == std::string::npos) return std::string();
  return log.substr(start, log.find("[Input]", start + 1) - start);
}

class IsolatedListTest : public enginetest::RunTest<enginetest::ListPage> {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    std::filesystem::create_directories(src_);
    page_.run.frontEndLimits = TestLimits();
  }
  void Add(const std::string& name, const std::string& bytes) {
    WriteFile(src_ + name, bytes);
    page_.run.records.push_back(engine::FileRecord{src_ + name, "1 KB", 0});
  }
  void Batch() {
    page_.run.converting = 1;
    page_.run.RunBatch();
  }
  std::string Log() const {
    return ReadFile(enginetest::TodaysLog(logs_, engine::ListLogPrefix()));
  }

  const std::string src_ = dir_ / "in/";
};

TEST_F(IsolatedListTest, HostileDocumentsFailWithinTheLimitsAndTheNextDocumentConverts) {
  ASSERT_FALSE(ReadFile(kTrueTypeFont).empty()) << kTrueTypeFont;
  Add("huge.xps", HugeImageXps());
  Add("endless.xps", EndlessGlyphsXps());
  Add("inflating.xps", testsupport::XpsWithInflatingPage(uint64_t{1} << 30));
  Add("good.xps", InchPagesXps(1));
  Batch();
  for (int row = 0; row < 3; ++row) EXPECT_EQ(page_.view.Statuses(row).back(), "Failed") << row;
  EXPECT_EQ(page_.view.Statuses(3).back(), "Completed");
  EXPECT_EQ(FolderEntries(src_),
            (Strings{"endless.xps", "good.png", "good.xps", "huge.xps", "inflating.xps"}));
  EXPECT_EQ(testsupport::ReadImageSize(src_ + "good.png"), (testsupport::ImageSize{72, 72}));
  const std::string log = Log();
  // A spinning front end is ended by its processor-time limit, and the log
  // says so; no "[Output]" for any of the three.
  EXPECT_NE(log.find(LoggedEntry("[Input]", src_ + "endless.xps") +
                     LoggedEntry("[Note]", "The front end used up its 5 s of processor time") +
                     LoggedEntry("[State]", "Failed")),
            std::string::npos)
      << log;
  // GhostPDL would leave out what it was refused memory for and finish a
  // PDF without it: the document fails instead.
  for (const char* name : {"huge.xps", "inflating.xps"}) {
    EXPECT_EQ(EntriesOf(log, src_ + name),
              LoggedEntry("[Input]", src_ + name) +
                  LoggedEntry("[Note]", "The front end needed more than its 768 MiB of memory") +
                  LoggedEntry("[State]", "Failed"))
        << log;
  }
  EXPECT_NE(log.find(LoggedEntry("[Input]", src_ + "good.xps") + LoggedEntry("[Output]", src_) +
                     LoggedEntry("[State]", "Succeed")),
            std::string::npos)
      << log;
}

TEST_F(IsolatedListTest, AFrontEndThatRunsTooLongIsEndedByTheWallClock) {
  page_.run.frontEndLimits = {uint64_t{768} << 20, 60, 1};
  Add("endless.xps", EndlessGlyphsXps());
  Batch();
  EXPECT_EQ(page_.view.Statuses(0).back(), "Failed");
  EXPECT_NE(Log().find(LoggedEntry("[Note]", "The front end ran longer than 1 s")),
            std::string::npos)
      << Log();
}

TEST_F(IsolatedListTest, StopEndsARunningFrontEndWithinASecond) {
  // The default limits: only Stop ends this document soon.
  page_.run.frontEndLimits = engine::FrontEndLimits{};
  Add("endless.xps", EndlessGlyphsXps());
  Add("good.xps", InchPagesXps(1));
  Clock::time_point stopped;
  std::thread presser;
  page_.view.onEvent = [&](const std::string& event) {
    if (event != "cell 0 2 1") return;
    presser = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      stopped = Clock::now();
      page_.run.stop = 1;
    });
  };
  Batch();
  const Clock::duration took = Clock::now() - stopped;
  presser.join();
  EXPECT_LT(took, std::chrono::seconds(1));
  EXPECT_EQ(page_.view.Statuses(0).back(), "Aborted");
  EXPECT_EQ(page_.run.records[0].processed, 0);
  EXPECT_TRUE(page_.view.Statuses(1).empty());
  EXPECT_FALSE(FileExists(src_ + "good.png"));
}

TEST(FrontEndProcess, AHelperThatCannotBeStartedFailsWithItsReason) {
  testsupport::TempDir dir;
  WriteFile(dir / "a.xps", InchPagesXps(1));
  const std::atomic<int> stop{0};
  const engine::FrontEndOutcome outcome = engine::RunFrontEndProcess(
      dir / "missing-helper", {"xps", "-sOutputFile=" + dir / "a.pdf", engine::kFrontEndSourcePath},
      dir / "a.xps", TestLimits(), stop);
  EXPECT_EQ(outcome.end, engine::FrontEndEnd::kFailed);
  EXPECT_EQ(outcome.reason, "The front end " + dir / "missing-helper" +
                                " could not be started: No such file or directory");
}

class IsolatedMonitorTest : public enginetest::RunTest<enginetest::MonitorPage> {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    std::filesystem::create_directories(in_);
    std::filesystem::create_directories(out_);
    page_.run.inputFolder = in_;
    page_.run.outputFolder = out_;
    page_.run.frontEndLimits = TestLimits();
    page_.run.running = 1;
  }

  const std::string in_ = dir_ / "in/";
  const std::string out_ = dir_ / "out/";
};

// GhostPDL drops a byte of a name that is not UTF-8 and would read another
// file; the run hands the front end the file it opened.
TEST_F(IsolatedMonitorTest, ANameThatIsNotUtf8ConvertsItsOwnFileBesideTheOneItLooksLike) {
  const std::string latin1 = "report\xe9";
  WriteFile(in_ + latin1 + ".xps", InchPagesXps(1));
  WriteFile(in_ + "report.xps", InchPagesXps(3));
  page_.run.deleteSource = 1;
  page_.run.RunMonitorToEnd();
  EXPECT_EQ(FolderEntries(out_),
            (Strings{"report0001.png", "report0002.png", "report0003.png", latin1 + ".png"}));
  // Both converted completely, so both were taken away.
  EXPECT_EQ(FolderEntries(in_), Strings{});
}

}  // namespace

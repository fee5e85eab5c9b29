// The front end in a process of its own: documents that crash, spin or
// exhaust GhostPDL end as failures of their own within the limits, Stop ends
// a running front end, and the front end reads exactly the file the run
// names, whatever bytes its name holds.
#include "engine/front_end_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

#include "engine/list_run.h"
#include "engine/monitor_run.h"
#include "engine/run_log.h"
#include "engine/temporary_pdf.h"
#include "platform/temp_folder.h"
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

const char* const kTrueTypeFont = testsupport::kSansFontFile;

// Limits low enough for a test to reach them quickly and high enough for
// every ordinary test document. The wall clock's is far above the processor
// time's, so that a spinning document is ended by its processor time even
// where a loaded machine gives the helper a small share of a core.
engine::FrontEndLimits TestLimits() { return {uint64_t{768} << 20, 5, 300}; }

// A page that paints a 30000 x 30000 PNG: GhostPDL asks for 2.7 GB for its
// pixels and, given them, writes past its buffer.
std::string HugeImageXps() {
  return testsupport::MakeXps(
      {{816, 1056, testsupport::XpsImage("/Resources/huge.png", 30000, 30000)}},
      {{"Resources/huge.png", testsupport::InterlacedBlankPng(30000, 30000)}});
}

// A document the front end spins on for ever.
std::string EndlessGlyphsXps() {
  return testsupport::XpsWithEndlessGlyphs(ReadFile(kTrueTypeFont));
}

// The entries of the document `path` in a log: from its "[Input]" to the
// next one.
std::string EntriesOf(const std::string& log, const std::string& path) {
  const size_t start = log.find(LoggedEntry("[Input]", path));
  if (start == std::string::npos) return std::string();
  return log.substr(start, log.find("[Input]", start + 1) - start);
}

// Whether process `pid` is gone and reaped: a zombie still takes a signal.
bool ProcessGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// Waits until process `pid` has ended: its descriptors are closed then, and
// it waits to be reaped. A helper with threads (the sanitizer's build has
// one) shows its first thread as a zombie while another thread still holds
// the descriptors, so every other thread must have gone too.
bool AwaitZombie(pid_t pid) {
  const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
  const std::string threads = "/proc/" + std::to_string(pid) + "/task";
  // A guard, far above what a killed process takes to end on a loaded
  // machine.
  const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < giveUp) {
    const std::string text = ReadFile(stat);
    const size_t close = text.rfind(')');
    const bool zombie =
        close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
    std::error_code error;
    const auto left = std::distance(std::filesystem::directory_iterator(threads, error),
                                    std::filesystem::directory_iterator());
    if (zombie && !error && left == 1) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Waits until a helper holds document `path` as the source of its request,
// which it does from the moment it has taken the request until it has
// answered it: a signal or Stop sent then reaches a running front end. The
// helper's pid, or 0 when none took it within the guard's time. Only the
// test's own helpers are looked at: the run keeps the document open too,
// under the same number when that is the lowest free one, as it is in a
// test program started by hand.
pid_t AwaitHelperHolding(const std::string& path) {
  const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(60);
  while (Clock::now() < giveUp) {
    const pid_t helper = testsupport::DescendantHolding(path, engine::kFrontEndSourceDescriptor);
    if (helper != 0) return helper;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

// The processor time process `pid` has used, in seconds.
double ProcessorSeconds(pid_t pid) {
  const std::string text = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  // utime and stime are the 14th and 15th fields; the state is the 3rd.
  for (int skip = 3; skip < 14; ++skip) fields >> field;
  long long user = 0;
  long long system = 0;
  fields >> user >> system;
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The regular files anywhere below `folder`.
Strings FilesBelow(const std::string& folder) {
  Strings files;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
    if (entry.is_regular_file(error)) files.push_back(entry.path().string());
  }
  return files;
}

// Waits, at most 30 s, until GhostPDL's PDF writer has made its work files
// ("gs_...") somewhere below `folder`, and returns every file there then.
Strings AwaitWorkFiles(const std::string& folder) {
  for (int tries = 0; tries < 3000; ++tries) {
    const Strings files = FilesBelow(folder);
    for (const std::string& file : files) {
      if (std::filesystem::path(file).filename().string().rfind("gs_", 0) == 0) return files;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return Strings{};
}

size_t OpenDescriptors() { return FolderEntries("/proc/self/fd/").size(); }

// The pages of a PDF as poppler reads them; -1 when it cannot.
int PdfPages(const std::string& path) {
  int status = -1;
  const std::string info = testsupport::RunCommand({"pdfinfo", path}, &status);
  const size_t at = info.find("Pages:");
  if (status != 0 || at == std::string::npos) return -1;
  return std::atoi(info.c_str() + at + 6);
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

TEST_F(IsolatedListTest, TheDocumentsOfARunShareOneHelperThatEndsWithTheRun) {
  const size_t descriptors = OpenDescriptors();
  for (const char* name : {"a.xps", "b.xps", "c.xps"}) Add(name, InchPagesXps(1));
  // The helper of the document before, seen as each later one starts.
  std::vector<pid_t> helpers;
  page_.view.onEvent = [&](const std::string& event) {
    if (event == "cell 1 2 1" || event == "cell 2 2 1") {
      helpers.push_back(page_.run.frontEndHelper().pid());
    }
  };
  Batch();
  for (int row = 0; row < 3; ++row) EXPECT_EQ(page_.view.Statuses(row).back(), "Completed") << row;
  ASSERT_EQ(helpers.size(), 2u);
  EXPECT_NE(helpers[0], 0);
  EXPECT_EQ(helpers[1], helpers[0]);
  // Nothing of it outlives the run: no process, not even one left to reap,
  // and no descriptor.
  EXPECT_EQ(page_.run.frontEndHelper().pid(), 0);
  EXPECT_TRUE(ProcessGone(helpers[0]));
  EXPECT_EQ(OpenDescriptors(), descriptors);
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

TEST_F(IsolatedListTest, StopEndsARunningFrontEndAtOnce) {
  // The default limits: only Stop ends this document soon.
  page_.run.frontEndLimits = engine::FrontEndLimits{};
  Add("endless.xps", EndlessGlyphsXps());
  Add("good.xps", InchPagesXps(1));
  Clock::time_point stopped;
  pid_t helper = 0;
  // Stop is pressed once the helper runs the front end on the document.
  std::thread presser([&] {
    helper = AwaitHelperHolding(src_ + "endless.xps");
    stopped = Clock::now();
    page_.run.stop = 1;
  });
  Batch();
  const Clock::time_point ended = Clock::now();
  presser.join();
  const Clock::duration took = ended - stopped;
  EXPECT_NE(helper, 0);
  // Within a second as a rule; a slow or loaded machine is allowed thirty,
  // still below the minute of processor time that would end the document
  // otherwise.
  EXPECT_LT(took, std::chrono::seconds(30));
  EXPECT_EQ(page_.view.Statuses(0).back(), "Aborted");
  EXPECT_EQ(page_.run.records[0].processed, 0);
  EXPECT_TRUE(page_.view.Statuses(1).empty());
  EXPECT_FALSE(FileExists(src_ + "good.png"));
}

// One helper, driven document by document as a run drives it.
class FrontEndHelperTest : public ::testing::Test {
 protected:
  // The helpers' folders go inside the process's private one.
  void TearDown() override { engine::RemoveTemporaryPdf(); }

  // Writes document `name` and converts it to `name`.pdf.
  engine::FrontEndOutcome Convert(engine::FrontEndHelper& helper, const std::string& name,
                                  const std::string& bytes,
                                  const engine::FrontEndLimits& limits = TestLimits()) {
    WriteFile(dir_ / (name + ".xps"), bytes);
    return helper.Run({"xps", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                       "-sOutputFile=" + dir_ / (name + ".pdf"), engine::kFrontEndSourcePath},
                      dir_ / (name + ".xps"), limits, stop_);
  }
  int Pages(const std::string& name) { return PdfPages(dir_ / (name + ".pdf")); }

  testsupport::TempDir dir_;
  std::atomic<int> stop_{0};
};

TEST_F(FrontEndHelperTest, OneHelperServesDocumentAfterDocumentAndEndsWithoutATrace) {
  const size_t descriptors = OpenDescriptors();
  engine::FrontEndHelper helper(engine::DefaultFrontEndHelperPath());
  pid_t pid = 0;
  for (int pages = 1; pages <= 3; ++pages) {
    const std::string name = "doc" + std::to_string(pages);
    const engine::FrontEndOutcome outcome = Convert(helper, name, InchPagesXps(pages));
    EXPECT_EQ(outcome.end, engine::FrontEndEnd::kConverted) << outcome.reason;
    // Each PDF is its own document, read through the descriptor it came with.
    EXPECT_EQ(Pages(name), pages);
    if (pid == 0) pid = helper.pid();
    EXPECT_EQ(helper.pid(), pid);
  }
  ASSERT_NE(pid, 0);
  helper.End();
  EXPECT_EQ(helper.pid(), 0);
  EXPECT_TRUE(ProcessGone(pid));
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

// However a document ended other than converted, its helper goes with it:
// the next document gets a fresh one and converts.
TEST_F(FrontEndHelperTest, AGoodDocumentConvertsAfterEveryWayAHelperCanEnd) {
  ASSERT_FALSE(ReadFile(kTrueTypeFont).empty()) << kTrueTypeFont;
  using Spoil = std::function<engine::FrontEndOutcome(engine::FrontEndHelper&)>;
  const engine::FrontEndLimits oneSecond{uint64_t{768} << 20, 1, 60};
  // Sends `signal` to the helper while it converts the endless document.
  // The address sanitizer turns a SIGSEGV into its own report and an exit
  // status, so its build crashes the helper with an abort instead.
#if defined(__SANITIZE_ADDRESS__)
  constexpr int kCrashSignal = SIGABRT;
#else
  constexpr int kCrashSignal = SIGSEGV;
#endif
  const auto signalWhileRunning = [&](engine::FrontEndHelper& helper, int signal) {
    std::thread sender([&, signal] {
      const pid_t pid = AwaitHelperHolding(dir_ / "endless.xps");
      if (pid != 0) kill(pid, signal);
    });
    const engine::FrontEndOutcome outcome = Convert(helper, "endless", EndlessGlyphsXps());
    sender.join();
    return outcome;
  };
  struct Case {
    const char* what;
    Spoil spoil;
    engine::FrontEndEnd end;
    std::string reason;
  };
  const Case cases[] = {
      {"a document that failed",
       [&](engine::FrontEndHelper& helper) {
         return Convert(helper, "malformed", enginetest::MalformedPageXps());
       },
       engine::FrontEndEnd::kFailed, ""},
      {"a crash",
       [&](engine::FrontEndHelper& helper) { return signalWhileRunning(helper, kCrashSignal); },
       engine::FrontEndEnd::kFailed,
       std::string("The front end ended with signal ") + std::to_string(kCrashSignal) + " (" +
           strsignal(kCrashSignal) + ")"},
      {"a spin ended by the processor-time limit",
       [&](engine::FrontEndHelper& helper) {
         return Convert(helper, "endless", EndlessGlyphsXps(), oneSecond);
       },
       engine::FrontEndEnd::kFailed, "The front end used up its 1 s of processor time"},
      {"Stop",
       [&](engine::FrontEndHelper& helper) {
         std::thread presser([&] {
           AwaitHelperHolding(dir_ / "endless.xps");
           stop_ = 1;
         });
         const engine::FrontEndOutcome outcome = Convert(helper, "endless", EndlessGlyphsXps());
         presser.join();
         stop_ = 0;
         return outcome;
       },
       engine::FrontEndEnd::kStopped, ""},
      {"a kill while it waited for the next document",
       [&](engine::FrontEndHelper& helper) {
         const pid_t pid = helper.pid();
         kill(pid, SIGKILL);
         EXPECT_TRUE(AwaitZombie(pid));
         return engine::FrontEndOutcome{engine::FrontEndEnd::kConverted, ""};
       },
       engine::FrontEndEnd::kConverted, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::FrontEndHelper helper(engine::DefaultFrontEndHelperPath());
    ASSERT_EQ(Convert(helper, "first", InchPagesXps(1)).end, engine::FrontEndEnd::kConverted);
    const pid_t first = helper.pid();
    const engine::FrontEndOutcome spoilt = c.spoil(helper);
    EXPECT_EQ(spoilt.end, c.end);
    EXPECT_EQ(spoilt.reason, c.reason);
    const engine::FrontEndOutcome next = Convert(helper, "next", InchPagesXps(2));
    EXPECT_EQ(next.end, engine::FrontEndEnd::kConverted) << next.reason;
    EXPECT_EQ(Pages("next"), 2);
    EXPECT_NE(helper.pid(), first);
    EXPECT_TRUE(ProcessGone(first));
  }
}

// GhostPDL's work files go into the helper's own folder inside the private
// temporary folder, which goes with the helper however it ends: a helper
// killed mid-document leaves nothing behind, anywhere.
TEST_F(FrontEndHelperTest, AHelperEndedMidDocumentLeavesNoWorkFileBehind) {
  testsupport::TempDir outer;
  testsupport::ScopedEnvironment temporary("TMPDIR", outer.path().c_str());
  engine::FrontEndHelper helper(engine::DefaultFrontEndHelperPath());
  ASSERT_EQ(Convert(helper, "first", InchPagesXps(1)).end, engine::FrontEndEnd::kConverted);
  EXPECT_EQ(FilesBelow(outer.path()), Strings{});
  const pid_t pid = helper.pid();
  Strings seen;
  std::thread killer([&] {
    seen = AwaitWorkFiles(outer.path());
    kill(pid, SIGKILL);
  });
  const engine::FrontEndOutcome outcome = Convert(helper, "endless", EndlessGlyphsXps());
  killer.join();
  EXPECT_EQ(outcome.end, engine::FrontEndEnd::kFailed);
  ASSERT_FALSE(seen.empty());
  const std::string mine = platform::UserTempFolder();
  for (const std::string& file : seen) EXPECT_EQ(file.rfind(mine + "frontend-", 0), 0u) << file;
  EXPECT_EQ(FilesBelow(outer.path()), Strings{});
  // A fresh helper converts the next document.
  EXPECT_EQ(Convert(helper, "next", InchPagesXps(2)).end, engine::FrontEndEnd::kConverted);
  EXPECT_EQ(Pages("next"), 2);
  helper.End();
  engine::RemoveTemporaryPdf();
  EXPECT_EQ(FolderEntries(outer.path()), Strings{});
}

// A program killed while its helper converts takes the helper with it; the
// work files stay in the program's private folder, and the clean-up at the
// next start removes that folder whole.
TEST_F(FrontEndHelperTest, AProgramKilledMidDocumentLeavesItsWorkFilesToTheNextStart) {
  testsupport::TempDir outer;
  testsupport::ScopedEnvironment temporary("TMPDIR", outer.path().c_str());
  WriteFile(dir_ / "endless.xps", EndlessGlyphsXps());
  const pid_t program = fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    engine::FrontEndHelper helper(engine::DefaultFrontEndHelperPath());
    const std::atomic<int> never{0};
    helper.Run({"xps", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                "-sOutputFile=" + dir_ / "endless.pdf", engine::kFrontEndSourcePath},
               dir_ / "endless.xps", engine::FrontEndLimits{}, never);
    _exit(0);
  }
  const Strings seen = AwaitWorkFiles(outer.path());
  kill(program, SIGKILL);
  waitpid(program, nullptr, 0);
  ASSERT_FALSE(seen.empty());
  const std::string theirs = outer / ("brackenfold-" + std::to_string(program) + "-");
  for (const std::string& file : seen) EXPECT_EQ(file.rfind(theirs, 0), 0u) << file;
  platform::RemoveStaleTempFolders();
  EXPECT_EQ(FolderEntries(outer.path()), Strings{});
}

TEST_F(FrontEndHelperTest, EachDocumentOfALongLivedHelperGetsItsWholeProcessorTime) {
  const engine::FrontEndLimits oneSecond{uint64_t{768} << 20, 1, 60};
  // One budget and a half: a limit counted from the helper's start would
  // have ended it on the way, whichever document took it past the first.
  const double helperTotal = 1.5 * oneSecond.cpuSeconds;
  // A guard against a helper that never gets there, far above the time the
  // documents take even on a slow or loaded machine.
  const Clock::time_point giveUp = Clock::now() + std::chrono::minutes(5);
  engine::FrontEndHelper helper(engine::DefaultFrontEndHelperPath());
  // A page part that inflates to 4 MB: a small part of the budget however
  // slow the machine, a sanitizer's build included (a tenth of it there).
  // Documents follow until the helper has used more than the budget in all,
  // however many that takes.
  const std::string busy = testsupport::XpsWithInflatingPage(uint64_t{4} << 20);
  pid_t pid = 0;
  double used = 0;
  int documents = 0;
  while (used < helperTotal && Clock::now() < giveUp) {
    const engine::FrontEndOutcome outcome = Convert(helper, "busy", busy, oneSecond);
    ASSERT_EQ(outcome.end, engine::FrontEndEnd::kConverted)
        << "document " << documents << " after " << used << " s: " << outcome.reason;
    if (pid == 0) pid = helper.pid();
    ASSERT_EQ(helper.pid(), pid) << documents;
    used = ProcessorSeconds(pid);
    ++documents;
  }
  EXPECT_GE(used, helperTotal) << documents << " documents";
}

// The helper tests signal the process they find holding a document: it is
// one the test started, at any depth, and never the test itself, which
// holds the document too (under the number the helper uses, when the test
// program was started by hand).
TEST(FrontEndProcess, TheLookupOfAHelperFindsOnlyTheTestsOwnProcesses) {
  testsupport::TempDir dir;
  const std::string path = dir / "held.xps";
  WriteFile(path, "held");
  const int opened = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(opened, 0);
  // A number of its own, which the children inherit.
  const int held = fcntl(opened, F_DUPFD, 100);
  close(opened);
  ASSERT_GE(held, 0);
  EXPECT_EQ(testsupport::DescendantHolding(path, held), 0);

  // A child that leaves the file to a child of its own; both end when the
  // test closes `release`, the child once it has reaped its own.
  int release[2];
  int report[2];
  ASSERT_EQ(pipe(release), 0);
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(release[1]);
    close(report[0]);
    const pid_t grandchild = fork();
    if (grandchild == 0) {
      close(report[1]);
      char end;
      while (read(release[0], &end, 1) > 0) {
      }
      _exit(0);
    }
    close(held);
    if (write(report[1], &grandchild, sizeof grandchild) != sizeof grandchild) _exit(1);
    char end;
    while (read(release[0], &end, 1) > 0) {
    }
    waitpid(grandchild, nullptr, 0);
    _exit(0);
  }
  close(release[0]);
  close(report[1]);
  close(held);
  pid_t grandchild = 0;
  const bool reported = read(report[0], &grandchild, sizeof grandchild) == sizeof grandchild;
  close(report[0]);
  if (reported && grandchild > 0) {
    EXPECT_EQ(testsupport::DescendantHolding(path, held), grandchild);
    EXPECT_EQ(testsupport::DescendantHolding(path, held, child), grandchild);
    // Below the process that holds it, nothing does.
    EXPECT_EQ(testsupport::DescendantHolding(path, held, grandchild), 0);
  }
  close(release[1]);
  int status = -1;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(reported);
  EXPECT_GT(grandchild, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(FrontEndProcess, AHelperThatCannotBeStartedFailsWithItsReason) {
  testsupport::TempDir dir;
  WriteFile(dir / "a.xps", InchPagesXps(1));
  const std::atomic<int> stop{0};
  engine::FrontEndHelper helper(dir / "missing-helper");
  const engine::FrontEndOutcome outcome =
      helper.Run({"xps", "-sOutputFile=" + dir / "a.pdf", engine::kFrontEndSourcePath},
                 dir / "a.xps", TestLimits(), stop);
  EXPECT_EQ(outcome.end, engine::FrontEndEnd::kFailed);
  EXPECT_EQ(outcome.reason, "The front end " + dir / "missing-helper" +
                                " could not be started: No such file or directory");
  // Nothing of the helper stays in the temporary folder.
  EXPECT_EQ(FolderEntries(platform::UserTempFolder()), Strings{});
  engine::RemoveTemporaryPdf();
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

TEST_F(IsolatedMonitorTest, NoHelperWaitsThroughThePauseBetweenPassesOrOutlivesTheRun) {
  const size_t descriptors = OpenDescriptors();
  WriteFile(in_ + "a.xps", InchPagesXps(1));
  WriteFile(in_ + "b.xps", InchPagesXps(1));
  page_.run.interval = 1;
  page_.run.intervalSeconds = 1;
  page_.run.stopInSleep = 2;  // after the second pass
  pid_t helper = 0;
  std::vector<pid_t> inSleeps;
  page_.view.onEvent = [&](const std::string& event) {
    if (event == "status Current: " + in_ + "b.xps") helper = page_.run.frontEndHelper().pid();
  };
  page_.run.onSleep = [&] { inSleeps.push_back(page_.run.frontEndHelper().pid()); };
  page_.run.RunMonitorToEnd();
  EXPECT_EQ(FolderEntries(out_), (Strings{"a.png", "b.png"}));
  EXPECT_NE(helper, 0);
  EXPECT_EQ(inSleeps, (std::vector<pid_t>{0, 0}));
  EXPECT_TRUE(ProcessGone(helper));
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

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

// The monitor converts the file it holds: one put in its place after the
// claim, before the front end opens the document, is not converted in its
// place, and is not taken away either.
TEST_F(IsolatedMonitorTest, AFileSwappedInAfterTheClaimIsNotConvertedInItsPlace) {
  WriteFile(in_ + "a.xps", InchPagesXps(1));
  const std::string swapped = InchPagesXps(3);
  WriteFile(dir_ / "swapped.xps", swapped);
  page_.run.deleteSource = 1;
  page_.run.beforeFrontEnd = [&](const std::string& source) {
    std::filesystem::rename(dir_ / "swapped.xps", source);
  };
  page_.run.RunMonitorToEnd();
  EXPECT_EQ(FolderEntries(out_), Strings{"a.png"});
  EXPECT_EQ(testsupport::ReadImageSize(out_ + "a.png"), (testsupport::ImageSize{72, 72}));
  EXPECT_EQ(ReadFile(in_ + "a.xps"), swapped);
}

}  // namespace

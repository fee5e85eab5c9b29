// The folder monitor: scans, passes, moves and the end of a run, through the
// real front end and the real library (or a stand-in where the library's
// answers must be chosen), with a recording page.
#include "engine/monitor_run.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include "engine/after_action.h"
#include "engine/edition.h"
#include "engine/folder_scan.h"
#include "engine/output_names.h"
#include "engine/run_log.h"
#include "engine/settings.h"
#include "engine/temporary_pdf.h"
#include "tests/engine/fake_opener.h"
#include "tests/engine/private_bus.h"
#include "tests/engine/run_fixture.h"
#include "tests/support/image_files.h"
#include "tests/support/ordinary_user.h"

namespace {

using enginetest::LoggedEntry;
using enginetest::MonitorPage;
using testsupport::FileExists;
using testsupport::FolderEntries;
using testsupport::ReadFile;
using testsupport::WriteFile;
using Strings = std::vector<std::string>;

// Fixture for every monitor test: the base RunTest supplies dir_, logs_, settings_ and page_, and
// this class adds the input and output folders under dir_. Both in_ and out_ end in '/', so tests
// build paths by plain concatenation, such as in_ + "x/b.xps".
class MonitorRunTest : public enginetest::RunTest<MonitorPage> {
 protected:
  void SetUp() override {
    // The base SetUp runs first so that the folders and the run settings below are laid over what
    // it prepares.
    RunTest::SetUp();
    std::filesystem::create_directories(in_);
    std::filesystem::create_directories(out_);
    // The input folder is given without its trailing slash, while the tests expect record paths of
    // the form in_ + name, so the run has to add the '/' itself.
    page_.run.inputFolder = dir_ / "in";  // as typed, without '/'
    page_.run.outputFolder = out_;
    // The run starts marked as running; the single-pass test checks that the end of the run sets
    // this back to 0.
    page_.run.running = 1;
  }

  std::string Put(const std::string& relative, const std::string& bytes) {
    // Parent folders are made first, so Put("x/y/b.xps", ...) also creates in/x/ and in/x/y/. The
    // full path is returned so tests can use the source afterwards.
    std::filesystem::create_directories(std::filesystem::path(in_ + relative).parent_path());
    WriteFile(in_ + relative, bytes);
    return in_ + relative;
  }
  Strings RecordPaths() const {
    Strings paths;
    // Paths come back in the order of page_.run.records, which is the order the scan appended
    // them, so tests can compare orders and not only sets.
    for (const engine::FileRecord& record : page_.run.records) paths.push_back(record.path);
    return paths;
  }
  Strings StatusLines() const {
    Strings lines;
    for (const std::string& event : page_.view.events) {
      // Only "status " events are kept, with those 7 characters removed. A cleared status line
      // therefore appears as an empty string.
      if (event.rfind("status ", 0) == 0) lines.push_back(event.substr(7));
    }
    return lines;
  }
  std::string Log() const {
    // Reads today's monitor log under logs_; tests compare it with "" to check that nothing was
    // logged.
    return ReadFile(enginetest::TodaysLog(logs_, engine::kMonitorLogPrefix));
  }
  // A folder outside the input folder, and a link `name` to it inside.
  std::string LinkOutside(const std::string& name) {
    // The trailing '/' lets callers append file names directly, as in elsewhere + "o.xps".
    const std::string elsewhere = dir_ / "elsewhere/";
    std::filesystem::create_directories(elsewhere);
    std::filesystem::create_directory_symlink(elsewhere, in_ + name);
    return elsewhere;
  }

  // These are built from dir_ when the fixture is constructed, so every test shares the same
  // layout of dir_/in/ and dir_/out/.
  const std::string in_ = dir_ / "in/";
  const std::string out_ = dir_ / "out/";
};

// The names of the entries the file system lists, in its order, that a
// scan takes: regular files whose extension is ".xps" in any case.
Strings XpsInListingOrder(const std::string& folder) {
  Strings paths;
  // Keeps the order engine::ListFolder returns rather than sorting, so the expected list follows
  // whatever order the file system happens to give. `folder` must end in '/', because names are
  // appended to it directly.
  for (const engine::FolderEntry& entry : engine::ListFolder(folder)) {
    if (entry.regularFile && engine::HasXpsExtension(entry.name))
      paths.push_back(folder + entry.name);
  }
  return paths;
}

TEST_F(MonitorRunTest, AFlatScanTakesXpsFilesInTheFileSystemsOrder) {
  Put("a.xps", "x");
  Put("b.XPS", "x");
  Put("c.xpsx", "x");
  Put("e.xps.bak", "x");
  std::filesystem::create_directories(in_ + "d.xps");
  Put("sub/f.xps", "x");
  // A link to a document is one; a pipe is not, and must not block.
  std::filesystem::create_symlink(in_ + "a.xps", in_ + "link.xps");
  // A scan that opened each candidate for reading would hang on this FIFO, so the test also checks
  // that the scan only looks at entry types.
  ASSERT_EQ(mkfifo((in_ + "pipe.xps").c_str(), 0600), 0);
  // Passed by reference without its '/': the scan normalises the caller's string, and the next
  // check reads that string back.
  std::string folder = dir_ / "in";
  page_.run.ScanFolderFlat(folder);
  EXPECT_EQ(folder, in_);
  EXPECT_EQ(RecordPaths(), XpsInListingOrder(in_));
  Strings sorted = RecordPaths();
  std::sort(sorted.begin(), sorted.end());
  // Sorting separates the question of which files are taken from the listing-order check on the
  // line above.
  EXPECT_EQ(sorted, (Strings{in_ + "a.xps", in_ + "b.XPS", in_ + "link.xps"}));
  for (const engine::FileRecord& record : page_.run.records) {
    // A scan leaves every record with an empty size text and processed set to 0.
    EXPECT_EQ(record.sizeText, "");
    EXPECT_EQ(record.processed, 0);
  }
  // Without the interval no folder is made.
  EXPECT_FALSE(FileExists(in_ + "_converted"));
}

// _Converted and _FAILED are skipped whatever their case, and x/_converted is skipped one level
// down, so g.xps, e.xps and f.xps never appear.
TEST_F(MonitorRunTest, ARecursiveScanGoesInPreOrderAndSkipsTheMonitorsOwnFolders) {
  Put("a.xps", "x");
  Put("x/b.xps", "x");
  Put("x/y/c.xps", "x");
  Put("z/d.xps", "x");
  Put("_Converted/e.xps", "x");
  Put("_FAILED/f.xps", "x");
  Put("x/_converted/g.xps", "x");
  // With the interval on, the scan creates _converted and _failed in each folder it scans, which
  // the loop further down checks.
  page_.run.interval = 1;
  std::string folder = in_;
  page_.run.ScanFolderRecursive(folder);
  // The documents of a folder, then those of each subfolder with its own
  // subfolders, subfolders in the file system's order.
  Strings expected = XpsInListingOrder(in_);
  // Builds the pre-order list by hand: the root's documents first, then for each subfolder in
  // listing order its own documents followed by those of its subfolders. x brings x/ and then
  // x/y/, and z brings z/.
  for (const engine::FolderEntry& entry : engine::ListFolder(in_)) {
    if (entry.name == "x") {
      for (const std::string& path : XpsInListingOrder(in_ + "x/")) expected.push_back(path);
      for (const std::string& path : XpsInListingOrder(in_ + "x/y/")) expected.push_back(path);
    } else if (entry.name == "z") {
      for (const std::string& path : XpsInListingOrder(in_ + "z/")) expected.push_back(path);
    }
  }
  EXPECT_EQ(RecordPaths(), expected);
  // a, b, c and d: the three documents under the skipped folders are not counted.
  EXPECT_EQ(expected.size(), 4u);
  // With the interval on, every scanned folder gets its two folders.
  for (const char* scanned : {"", "x/", "x/y/", "z/"}) {
    EXPECT_TRUE(std::filesystem::is_directory(in_ + scanned + "_converted")) << scanned;
    EXPECT_TRUE(std::filesystem::is_directory(in_ + scanned + "_failed")) << scanned;
  }
  // A skipped folder gets no _converted of its own, which shows that the scan never entered it.
  EXPECT_FALSE(FileExists(in_ + "_Converted/_converted"));
}

// x/up points back at the input folder and would loop forever if followed; again points at x and
// would list b.xps twice.
TEST_F(MonitorRunTest, ARecursiveScanEntersNoFolderTwice) {
  Put("a.xps", "x");
  Put("x/b.xps", "x");
  // A link back up, and a second way into x.
  std::filesystem::create_directory_symlink(in_, in_ + "x/up");
  std::filesystem::create_directory_symlink(in_ + "x", in_ + "again");
  std::string folder = in_;
  page_.run.ScanFolderRecursive(folder);
  Strings sorted = RecordPaths();
  std::sort(sorted.begin(), sorted.end());
  // Exactly two records: a.xps, plus b.xps reached by one path only.
  ASSERT_EQ(sorted.size(), 2u);
  EXPECT_EQ(sorted[0], in_ + "a.xps");
  // x is found once, by whichever way the listing comes to first.
  EXPECT_TRUE(sorted[1] == in_ + "x/b.xps" || sorted[1] == in_ + "again/b.xps") << sorted[1];
}

// A single pass (no interval) converts, leaves the sources in place, and at the end of the run
// carries out the after-action read from the settings.
TEST_F(MonitorRunTest, ASinglePassConvertsLeavesSourcesAndRunsTheAction) {
  Put("a.xps", enginetest::InchPagesXps(1));
  Put("b.xps", enginetest::InchPagesXps(2));
  settings::Write(settings_, settings::kAfter, engine::kAfterOpenOutput);
  // The opener records what it was asked to open, so the after-action can be checked without
  // starting a real program.
  testsupport::FakeOpener opener;
  ASSERT_TRUE(opener.installed());
  page_.run.RunMonitorToEnd();
  // A one-page document keeps its bare name, while b's two pages are numbered with four digits.
  EXPECT_EQ(FolderEntries(out_), (Strings{"a.png", "b0001.png", "b0002.png"}));
  EXPECT_EQ(testsupport::ReadImageSize(out_ + "b0002.png"), (testsupport::ImageSize{72, 72}));
  // Without the interval nothing is moved or deleted: the input folder holds exactly the two
  // sources.
  EXPECT_EQ(FolderEntries(in_), (Strings{"a.xps", "b.xps"}));
  // The opener was called once, with the output folder as its only argument.
  EXPECT_EQ(opener.WaitForRecord(), "1\n[" + out_ + "]\n");
  // Each document shown while it is converted, then the line cleared.
  Strings expected;
  // One "Current: " line for each record in record order, followed by the empty line that clears
  // the status.
  for (const engine::FileRecord& record : page_.run.records)
    expected.push_back("Current: " + record.path);
  expected.push_back("");
  EXPECT_EQ(StatusLines(), expected);
  // The last two events must be the finish and the state reset, in that order.
  const Strings tail(page_.view.events.end() - 2, page_.view.events.end());
  EXPECT_EQ(tail, (Strings{"finish ended", "state 0"}));
  EXPECT_EQ(page_.run.running.load(), 0);
  // The log: one time entry, and each document's entries.
  const std::string log = Log();
  // The log opens with the pass's time entry at offset 0; each "\r\r\n" begins a time entry.
  EXPECT_EQ(log.find("\r\r\n[Time]: "), 0u) << log;
  for (const engine::FileRecord& record : page_.run.records) {
    // For each document the three entries must sit side by side in this order, so no other entry
    // falls between them.
    EXPECT_NE(log.find(LoggedEntry("[Input]", record.path) + LoggedEntry("[Output]", out_) +
                       LoggedEntry("[State]", "Succeed")),
              std::string::npos)
        << log;
  }
}

TEST_F(MonitorRunTest, AnEmptyFolderAsksForDocumentsAndLogsNothing) {
  // RunMonitor with no documents: only the request for files is shown, nothing is logged, and no
  // _converted folder is made.
  page_.run.RunMonitor();
  EXPECT_EQ(StatusLines(), Strings{"Current: Please add more supported files to the folder!"});
  EXPECT_EQ(Log(), "");
  EXPECT_FALSE(FileExists(in_ + "_converted"));
}

TEST_F(MonitorRunTest, APassThatCannotListItsFolderSaysSoOnceUntilItCanAgain) {
  // Permissions bind only an ordinary user, who must be able to reach the
  // input folder to be refused by it.
  const std::string noOrdinaryUser = testsupport::OrdinaryUserUnavailable();
  // The ordinary user must be able to pass through dir_ in order to reach in/ and be refused
  // there; otherwise every case would fail one level too early.
  chmod(dir_.path().c_str(), 0755);
  // Each case damages the input folder in its own way and then restores it. `reason` is the system
  // error text that the note must carry.
  const struct {
    const char* what;
    std::function<void()> spoil, heal;
    const char* reason;
    bool ordinaryUser = false;  // the passes that cannot list run as one
  } cases[] = {
      {"a file in the folder's place",
       [&] {
         std::filesystem::rename(in_, dir_ / "in-away");
         WriteFile(dir_ / "in", "not a folder");
       },
       [&] {
         std::filesystem::remove(dir_ / "in");
         std::filesystem::rename(dir_ / "in-away", in_);
       },
       "Not a directory"},
      {"a folder that may not be listed", [&] { chmod(in_.c_str(), 0); },
       [&] { chmod(in_.c_str(), 0755); }, "Permission denied", true},
      {"a folder whose entries may not be reached", [&] { chmod(in_.c_str(), 0644); },
       [&] { chmod(in_.c_str(), 0755); }, "Permission denied", true},
  };
  const std::string note = "[Note]: The folder " + in_ + " cannot be listed: ";
  bool skipped = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A case that needs an ordinary user is skipped when none is available; the loop goes on and
    // the skip is reported after the other cases.
    if (c.ordinaryUser && !noOrdinaryUser.empty()) {
      skipped = true;
      continue;
    }
    // The ordinary user is taken only for the length of one pass and given up when the optional is
    // destroyed at the end of the lambda. ASSERT_TRUE here returns from the lambda only.
    auto passAsUser = [&] {
      std::optional<testsupport::ScopedOrdinaryUser> user;
      if (c.ordinaryUser) user.emplace();
      ASSERT_TRUE(!user || user->active());
      page_.run.MonitorPass();
    };
    // The logs are cleared so each case's checks see only its own entries.
    std::filesystem::remove_all(logs_);
    // With the interval on, a pass that could list the folder would make _converted; the later
    // check on _converted depends on this.
    page_.run.interval = 1;  // repeated passes: each would make its folders
    c.spoil();
    // Two failing passes in a row, to show that the note is written only once.
    passAsUser();
    passAsUser();
    page_.run.FlushMonitorLog();
    // Said once, with the time of the pass, while the passes go on.
    const std::string once =
        LoggedEntry("[Note]", "The folder " + in_ + " cannot be listed: " + c.reason);
    std::string log = Log();
    EXPECT_EQ(log.rfind("\r\r\n[Time]: ", 0), 0u) << log;
    // find("\r\r\n", 2) skips the leading separator and lands at the end of the time line, so
    // adding 3 gives the first entry after it. The note must be that entry.
    EXPECT_EQ(log.find(once), log.find("\r\r\n", 2) + 3) << log;
    // The first and the last match being equal means the note appears exactly once.
    EXPECT_EQ(log.find(note), log.rfind(note)) << log;
    EXPECT_NE(log.find(note), std::string::npos) << log;
    // Once it can be listed again the pass converts; when it cannot again,
    // the note comes again.
    c.heal();
    // After healing, a readable document is converted and, with the interval on, moved into
    // _converted.
    Put("a.xps", enginetest::InchPagesXps(1));
    page_.run.MonitorPass();
    EXPECT_EQ(FolderEntries(in_ + "_converted"), Strings{"a.xps"});
    // Spoiled again after a successful listing, the note must come back.
    c.spoil();
    passAsUser();
    page_.run.FlushMonitorLog();
    c.heal();
    log = Log();
    EXPECT_NE(log.find(LoggedEntry("[Input]", in_ + "a.xps") + LoggedEntry("[Output]", out_)),
              std::string::npos)
        << log;
    // The second note is looked for after the [State] entry of the conversion, and it must also be
    // the last one in the log.
    const size_t second = log.find(note, log.find("[State]"));
    EXPECT_NE(second, std::string::npos) << log;
    EXPECT_EQ(second, log.rfind(note)) << log;
    // A pass that lists it ends the case as it began.
    page_.run.MonitorPass();
    std::filesystem::remove_all(in_ + "_converted");
  }
  if (skipped) GTEST_SKIP() << "the cases of an ordinary user: " << noOrdinaryUser;
}

TEST_F(MonitorRunTest, ALogThatCannotBeWrittenIsSaidOnceUntilItCanAgain) {
  // A regular file stands where the log folder's parent should be, so writing to blocker/logs/
  // fails with "Not a directory".
  const std::string blocker = dir_ / "a-file";
  WriteFile(blocker, "not a folder");
  page_.run.logFolder = blocker + "/logs/";
  const std::string said = "problem The log cannot be written to " +
                           enginetest::TodaysLog(blocker + "/logs/", engine::kMonitorLogPrefix) +
                           ": Not a directory";
  // Collects the "problem " events in full, prefix included, to compare them with `said`.
  auto problems = [&] {
    Strings lines;
    for (const std::string& event : page_.view.events) {
      if (event.rfind("problem ", 0) == 0) lines.push_back(event);
    }
    return lines;
  };
  // Two complete runs that both fail to write the log must report the problem once only.
  page_.run.RunMonitorToEnd();
  page_.run.RunMonitorToEnd();
  EXPECT_EQ(problems(), Strings{said});
  // Written again, then not: said again.
  std::filesystem::remove(blocker);
  page_.run.FlushMonitorLog();
  EXPECT_TRUE(FileExists(page_.run.logFolder));
  // remove_all also deletes the logs/ folder the flush just created, so the file can take its
  // place again.
  std::filesystem::remove_all(blocker);
  WriteFile(blocker, "not a folder");
  page_.run.FlushMonitorLog();
  EXPECT_EQ(problems(), (Strings{said, said}));
}

// With both flags on, in/x/y/b.xps goes to out/x/y/b.png, and the document at the top goes
// straight into out/.
TEST_F(MonitorRunTest, KeepSubfoldersMapsTheInputFolderOntoTheOutputFolder) {
  Put("x/y/b.xps", enginetest::InchPagesXps(1));
  Put("c.xps", enginetest::InchPagesXps(1));
  page_.run.includeSubfolders = 1;
  page_.run.keepSubfolder = 1;
  // The output folder is typed without its '/', and the mapped paths in the log still end up as
  // out_ + "x/y/".
  page_.run.outputFolder = dir_ / "out";  // typed without '/'
  page_.run.MonitorPass();
  EXPECT_EQ(FolderEntries(out_), (Strings{"c.png", "x"}));
  EXPECT_EQ(FolderEntries(out_ + "x/y"), Strings{"b.png"});
  page_.run.FlushMonitorLog();
  // The [Output] entry names the mapped subfolder for b and the output folder itself for c.
  EXPECT_NE(Log().find(LoggedEntry("[Output]", out_ + "x/y/")), std::string::npos) << Log();
  EXPECT_NE(Log().find(LoggedEntry("[Output]", out_)), std::string::npos);
}

// A two-page document written as one multi-page TIFF still gets a numbered name.
TEST_F(MonitorRunTest, AMultiPageTiffIsAlwaysNumbered) {
  page_.run.job.type = engine::kImageTiff;
  page_.run.job.multiPage = 1;
  page_.run.existsPolicy = engine::kExistsOverwrite;
  Put("a.xps", enginetest::InchPagesXps(2));
  page_.run.MonitorPass();
  page_.run.MonitorPass();
  // After two passes the folder holds a001.tif and a002.tif, and a001.tif holds both pages.
  EXPECT_EQ(FolderEntries(out_), (Strings{"a001.tif", "a002.tif"}));
  EXPECT_EQ(testsupport::TiffPageCount(out_ + "a001.tif"), 2);
}

TEST_F(MonitorRunTest, WithTheIntervalSourcesMoveAndAreNotConvertedAgain) {
  Put("a.xps", enginetest::InchPagesXps(1));
  Put("x/b.xps", enginetest::InchPagesXps(1));
  // An empty file, which the front end cannot read.
  Put("bad.xps", "");
  page_.run.interval = 1;
  page_.run.includeSubfolders = 1;
  page_.run.intervalSeconds = 2;
  // With 2 seconds per pause, the 4th one-second sleep is the second second of the second pause,
  // so two passes run before the stop.
  page_.run.stopInSleep = 4;  // in the second pause, after two passes
  page_.run.RunMonitorToEnd();
  EXPECT_EQ(page_.run.sleeps, 4);
  // a.xps has gone into _converted and x/b.xps into x/_converted, while bad.xps stays where it was
  // rather than moving into _failed.
  EXPECT_EQ(FolderEntries(in_), (Strings{"_converted", "_failed", "bad.xps", "x"}));
  EXPECT_EQ(FolderEntries(in_ + "_converted"), Strings{"a.xps"});
  EXPECT_EQ(FolderEntries(in_ + "x/_converted"), Strings{"b.xps"});
  // Converted once only.
  EXPECT_EQ(FolderEntries(out_), (Strings{"a.png", "b.png"}));
  // The document the front end cannot read stays and is tried at every pass.
  const std::string log = Log();
  size_t tries = 0;
  // Counts every occurrence of "bad.xps" in the log: one per pass, so two.
  for (size_t at = log.find("bad.xps"); at != std::string::npos; at = log.find("bad.xps", at + 1)) {
    ++tries;
  }
  EXPECT_EQ(tries, 2u) << log;
  // The run ends with the state reset and a "finish stopped" event somewhere before it.
  EXPECT_EQ(page_.view.events.back(), "state 0");
  EXPECT_NE(std::find(page_.view.events.begin(), page_.view.events.end(), "finish stopped"),
            page_.view.events.end());
}

TEST_F(MonitorRunTest, AMoveNeverReplacesAFileAndTakesANumberedName) {
  Put("a.xps", enginetest::InchPagesXps(1));
  // a.xps and a001.xps are already taken in _converted, so the moved source must take a002.xps and
  // leave both earlier files unchanged.
  Put("_converted/a.xps", "an earlier document");
  Put("_converted/a001.xps", "another earlier document");
  page_.run.interval = 1;
  page_.run.MonitorPass();
  EXPECT_EQ(FolderEntries(in_ + "_converted"), (Strings{"a.xps", "a001.xps", "a002.xps"}));
  EXPECT_EQ(ReadFile(in_ + "_converted/a.xps"), "an earlier document");
  EXPECT_EQ(ReadFile(in_ + "_converted/a002.xps"), enginetest::InchPagesXps(1));
  EXPECT_FALSE(FileExists(in_ + "a.xps"));
}

TEST_F(MonitorRunTest, ASourceThatCouldNotBeMovedAwayIsNotConvertedAtEveryPass) {
  // A file stands where the "_converted" folder goes: the source could not
  // be moved there, so repeated passes would convert it again and again.
  Put("a.xps", enginetest::InchPagesXps(1));
  // A regular file named _converted stops the move. The pass then does not convert at all, which
  // is why out/ stays empty over two passes and the log has no [Output] between [Input] and
  // [State].
  Put("_converted", "a file");
  page_.run.interval = 1;
  page_.run.MonitorPass();
  page_.run.MonitorPass();
  EXPECT_EQ(FolderEntries(out_), Strings{});
  EXPECT_TRUE(FileExists(in_ + "a.xps"));
  page_.run.FlushMonitorLog();
  EXPECT_NE(Log().find(LoggedEntry("[Input]", in_ + "a.xps") + LoggedEntry("[State]", "Failed")),
            std::string::npos);
  // Deleting needs no such folder.
  page_.run.deleteSource = 1;
  page_.run.MonitorPass();
  EXPECT_EQ(FolderEntries(out_), Strings{"a.png"});
  EXPECT_FALSE(FileExists(in_ + "a.xps"));
}

TEST_F(MonitorRunTest, AStopWhileSleepingEndsTheRunBeforeTheNextSecond) {
  page_.run.interval = 1;
  // Five seconds of pause, but the stop is set in the first one-second sleep.
  page_.run.intervalSeconds = 5;
  page_.run.stopInSleep = 1;
  page_.run.RunMonitorToEnd();
  // The flag is read before every second: no second sleep after the stop.
  EXPECT_EQ(page_.run.sleeps, 1);
  // The run clears the stop flag when it ends.
  EXPECT_EQ(page_.run.stop.load(), 0);
  const Strings tail(page_.view.events.end() - 2, page_.view.events.end());
  EXPECT_EQ(tail, (Strings{"finish stopped", "state 0"}));
}

TEST_F(MonitorRunTest, AnIntervalBelowOneSecondWaitsOneSecond) {
  // An unreadable document, so each pass ends quickly and fails the same way.
  Put("a.xps", "");
  for (const int seconds : {0, -5}) {
    page_.run.interval = 1;
    page_.run.intervalSeconds = seconds;
    // The sleep counter is reset for each value; the stop flag is reset after each run further
    // down.
    page_.run.sleeps = 0;
    int passes = 0;
    page_.view.onEvent = [&](const std::string& event) {
      // Each pass clears the status line once, so counting "status " events counts passes. The
      // third one sets the stop.
      if (event == "status ") ++passes;
      if (passes == 3) page_.run.stop = 1;
    };
    // RunMonitor, not RunMonitorToEnd: it returns once the stop is seen, which happens inside the
    // third pass.
    page_.run.RunMonitor();
    page_.run.stop = 0;
    EXPECT_EQ(passes, 3) << seconds;
    // One second after each of the first two passes; the stop comes in the
    // third.
    EXPECT_EQ(page_.run.sleeps, 2) << seconds;
  }
}

TEST_F(MonitorRunTest, AStoppedSinglePassRunsNoAction) {
  Put("a.xps", enginetest::InchPagesXps(1));
  Put("b.xps", enginetest::InchPagesXps(1));
  settings::Write(settings_, settings::kAfter, engine::kAfterOpenOutput);
  testsupport::FakeOpener opener;
  page_.view.onEvent = [&](const std::string& event) {
    // The stop is pressed as soon as the first document is shown as current.
    if (event.rfind("status Current: ", 0) == 0) page_.run.stop = 1;
  };
  page_.run.RunMonitorToEnd();
  // Stop, pressed as the first document starts, ends its front end too.
  EXPECT_EQ(FolderEntries(out_).size(), 0u);
  EXPECT_FALSE(opener.Ran());
}

TEST_F(MonitorRunTest, DeleteOnSuccessDeletesOnlyCompleteDocuments) {
  // The records are set directly, without a scan; each one starts with an empty size text and
  // processed set to 0, in the form the scan produces.
  page_.run.records = {{Put("a.xps", enginetest::InchPagesXps(1)), "", 0},
                       {Put("b.xps", enginetest::InchPagesXps(3)), "", 0},
                       {Put("bad.xps", enginetest::MalformedPageXps()), "", 0}};
  page_.run.deleteSource = 1;
  page_.run.interval = 1;
  // b is stopped after its second page: the question for that page's name
  // (taken) comes after the check before it.
  WriteFile(out_ + "b0002.png", "taken");
  page_.run.existsPolicy = engine::kExistsAsk;
  page_.view.onEvent = [&](const std::string& event) {
    if (event.rfind("ask ", 0) == 0) page_.run.stop = 1;
  };
  // Converts the three records in turn. Only a, which completed, is deleted; the stopped b and the
  // malformed document stay.
  for (int i = 0; i < 3; ++i) page_.run.ConvertMonitorFile(i);
  EXPECT_EQ(FolderEntries(in_), (Strings{"b.xps", "bad.xps"}));
  EXPECT_EQ(FolderEntries(out_), (Strings{"a.png", "b0001.png", "b0002.png", "b0002001.png"}));
  // The buffer holds the entries with "\r\n" endings. The malformed document has no [Output]
  // entry, and b, which did not finish, is logged as Failed.
  EXPECT_EQ(page_.run.logBuffer,
            "[Input]: " + in_ + "a.xps\r\n[Output]: " + out_ +
                "\r\n[State]: Succeed\r\n[Input]: " + in_ + "b.xps\r\n[Output]: " + out_ +
                "\r\n[State]: Failed\r\n[Input]: " + in_ + "bad.xps\r\n[State]: Failed\r\n");
}

TEST_F(MonitorRunTest, APageThatIsNotWrittenKeepsItsSource) {
  // The output folder lies inside a file: no page can be written.
  WriteFile(dir_ / "file", "x");
  // The output path passes through a regular file, so nothing can be created there.
  page_.run.outputFolder = dir_ / "file/out/";
  Put("a.xps", enginetest::InchPagesXps(1));
  // Both ways of taking the source away are tried: deletion without the interval, and a move with
  // it. Either way the source stays.
  for (const int interval : {0, 1}) {
    page_.run.interval = interval;
    page_.run.deleteSource = 1 - interval;
    page_.run.MonitorPass();
    EXPECT_TRUE(FileExists(in_ + "a.xps")) << interval;
  }
  page_.run.FlushMonitorLog();
  // Nothing was moved, and no pass was logged as a success.
  EXPECT_EQ(FolderEntries(in_ + "_converted"), Strings{});
  EXPECT_NE(Log().find(LoggedEntry("[State]", "Failed")), std::string::npos);
  EXPECT_EQ(Log().find("Succeed"), std::string::npos);
}

TEST_F(MonitorRunTest, APathThatDoesNotFitLeavesTheSourceInPlace) {
  std::string deep;
  while ((in_ + deep).size() < 250) deep += std::string(40, 'd') + "/";
  Put(deep + "a.xps", enginetest::InchPagesXps(1));
  page_.run.interval = 1;
  page_.run.includeSubfolders = 1;
  // Subfolders must be included, or the deep document would never be scanned.
  page_.run.MonitorPass();
  // The document stays, nothing is written, and the log records the input as Failed with no
  // [Output] entry.
  EXPECT_TRUE(FileExists(in_ + deep + "a.xps"));
  EXPECT_EQ(FolderEntries(out_), Strings{});
  page_.run.FlushMonitorLog();
  EXPECT_NE(
      Log().find(LoggedEntry("[Input]", in_ + deep + "a.xps") + LoggedEntry("[State]", "Failed")),
      std::string::npos);
}

TEST_F(MonitorRunTest, EachPassReachesTheLogFileWhenItEnds) {
  // A document the front end cannot read stays and is tried at every pass.
  Put("a.xps", "");
  page_.run.interval = 1;
  page_.run.intervalSeconds = 1;
  // One-second pauses with the stop in the third sleep: three passes, each followed by one sleep.
  page_.run.stopInSleep = 3;
  // The two entries that every pass over the unreadable document writes.
  const std::string pass = LoggedEntry("[Input]", in_ + "a.xps") + LoggedEntry("[State]", "Failed");
  // Each pass writes one [Time] entry, so counting them counts passes in the log.
  auto passesIn = [](const std::string& log) {
    size_t count = 0;
    for (size_t at = log.find("[Time]"); at != std::string::npos; at = log.find("[Time]", at + 1))
      ++count;
    return count;
  };
  // In the pause after each pass the file already holds every pass so far,
  // and the buffer holds nothing.
  std::vector<size_t> passesLogged;
  std::vector<size_t> buffered;
  // Called on each sleep: the file must already hold every pass so far, end with that pass's
  // entries, and leave the buffer empty.
  page_.run.onSleep = [&] {
    const std::string log = Log();
    passesLogged.push_back(passesIn(log));
    buffered.push_back(page_.run.logBuffer.size());
    // The offset is clamped to 0 so that a log shorter than `pass` cannot underflow; such a log
    // simply fails the comparison.
    EXPECT_EQ(log.substr(log.size() >= pass.size() ? log.size() - pass.size() : 0), pass);
  };
  page_.run.RunMonitorToEnd();
  EXPECT_EQ(passesLogged, (std::vector<size_t>{1, 2, 3}));
  EXPECT_EQ(buffered, (std::vector<size_t>{0, 0, 0}));
  // The file at the end: every pass once, in order, as one file at the end
  // of monitoring had them.
  const std::string log = Log();
  EXPECT_EQ(passesIn(log), 3u) << log;
  size_t at = 0;
  // Walks the log: each [Time] entry is followed directly by exactly one pass's entries, and the
  // last pass ends the file.
  for (int n = 0; n < 3; ++n) {
    at = log.find("[Time]", at);
    ASSERT_NE(at, std::string::npos);
    const size_t entries = log.find("\r\r\n", at) + 3;
    EXPECT_EQ(log.compare(entries, pass.size(), pass), 0) << log;
    at = entries + pass.size();
  }
  EXPECT_EQ(at, log.size());
  EXPECT_TRUE(page_.run.logBuffer.empty());
}

TEST_F(MonitorRunTest, ImageOptionsComeFromTheSettings) {
  const std::string& file = settings_;
  // Each write goes into the settings file that LoadImageOptions then reads into page_.run.job.
  settings::Write(file, settings::kImageType, engine::kImageJpeg);
  settings::Write(file, settings::kXDpi, 300);
  settings::Write(file, settings::kColorText, "256 Grayscale (8bits)");
  settings::Write(file, settings::kCompression, 5);
  settings::Write(file, settings::kSizeName, std::string(40, 's'));
  page_.run.LoadImageOptions();
  const engine::JobSettings& job = page_.run.job;
  // JPEG is kept only in the all-formats edition; otherwise the type falls back to TIFF.
  EXPECT_EQ(job.type, engine::IsAllFormatsEdition() ? engine::kImageJpeg : engine::kImageTiff);
  EXPECT_EQ(job.xdpi, 300);
  // ydpi was not written and holds 150, apart from the 300 given for xdpi.
  EXPECT_EQ(job.ydpi, 150);
  EXPECT_EQ(job.colorText, "256 Grayscale (8bits)");
  EXPECT_EQ(job.compression, 5);
  // The size name is 40 bytes, more than its 31-byte limit, so it is dropped entirely rather than
  // cut short.
  EXPECT_EQ(job.sizeName, "");  // longer than its 31 bytes: refused, not cut
  // The fields that were not written keep the values asserted here.
  EXPECT_EQ(job.width, 594);
  EXPECT_EQ(job.height, 842);
  EXPECT_EQ(job.jpegQuality, 75);
  EXPECT_EQ(job.tiffQuality, 75);
  EXPECT_EQ(job.multiPage, 0);
}

// The library's answers chosen through the stand-in.
class MonitorWithStandInTest : public MonitorRunTest {
 protected:
  // Swaps the real library for the one at BRK_STAND_IN_LIBRARY, so the library's answers can be
  // chosen and its calls recorded.
  void SetUp() override {
    MonitorRunTest::SetUp();
    page_.run.ReleaseRenderLibrary();
    page_.run.SetRenderLibraryPath(BRK_STAND_IN_LIBRARY);
    ASSERT_TRUE(page_.run.LoadRenderLibrary());
    // RTLD_NOLOAD returns a handle only if the module is already loaded, so this finds the copy
    // loaded above without loading a second one, and fails if that load went elsewhere.
    module_ = dlopen(BRK_STAND_IN_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module_, nullptr);
    // Control functions looked up in the same module. They are left null if missing, and a test
    // that calls one would then crash.
    reset_ = reinterpret_cast<void (*)(int, int, int)>(dlsym(module_, "stand_in_reset"));
    closeResult_ = reinterpret_cast<void (*)(int)>(dlsym(module_, "stand_in_close_result"));
    record_ = reinterpret_cast<const char* (*)()>(dlsym(module_, "stand_in_record"));
  }
  void TearDown() override {
    // Releases the reference taken by dlopen before the base fixture tears down.
    if (module_ != nullptr) dlclose(module_);
    MonitorRunTest::TearDown();
  }
  void* module_ = nullptr;
  void (*reset_)(int, int, int) = nullptr;
  void (*closeResult_)(int) = nullptr;
  const char* (*record_)() = nullptr;
};

TEST_F(MonitorWithStandInTest, ADocumentTheLibraryCannotOpenMovesIntoFailed) {
  Put("a.xps", enginetest::InchPagesXps(1));
  Put("_failed/a.xps", "an earlier one");
  page_.run.interval = 1;
  page_.run.deleteSource = 1;  // does not apply to a failed open
  // The open is made to fail. The source then goes to _failed under the numbered name a001.xps
  // next to the earlier a.xps, and is not deleted.
  reset_(ErrorOpenFailed, 1, 0);
  page_.run.MonitorPass();
  EXPECT_EQ(FolderEntries(in_ + "_failed"), (Strings{"a.xps", "a001.xps"}));
  EXPECT_EQ(ReadFile(in_ + "_failed/a.xps"), "an earlier one");
  // Nothing was called after the failed open: no options were set and nothing was closed.
  EXPECT_EQ(std::string(record_()), "OpenDocument path null null\n");
}

TEST_F(MonitorWithStandInTest, ADocumentIsNotMovedThroughALinkedFailedFolder) {
  // _failed is a link to a folder outside the input folder; the failed source must not be moved
  // through it.
  const std::string elsewhere = LinkOutside("_failed");
  Put("a.xps", enginetest::InchPagesXps(1));
  page_.run.interval = 1;
  reset_(ErrorOpenFailed, 1, 0);
  page_.run.MonitorPass();
  EXPECT_TRUE(FileExists(in_ + "a.xps"));
  EXPECT_EQ(FolderEntries(elsewhere), Strings{});
  // The note and the Failed state must come in this order, one after the other, in the buffer.
  EXPECT_NE(page_.run.logBuffer.find(
                "[Note]: \"_failed\" is a link, not a folder: the source stays\r\n[State]: Failed"),
            std::string::npos)
      << page_.run.logBuffer;
}

TEST_F(MonitorWithStandInTest, APdfWithoutPagesCountsAsAFailedOpen) {
  Put("a.xps", enginetest::InchPagesXps(1));
  page_.run.interval = 1;
  // The open answers 7 with no pages. The document counts as a failed open and moves to _failed,
  // yet 7 is still closed.
  reset_(7, 0, 0);
  page_.run.MonitorPass();
  EXPECT_EQ(FolderEntries(in_ + "_failed"), Strings{"a.xps"});
  EXPECT_NE(std::string(record_()).find("CloseDocument 7"), std::string::npos);
}

TEST_F(MonitorWithStandInTest, SendsTheDocumentsOptionsAfterTheJobs) {
  Put("a.xps", enginetest::InchPagesXps(1));
  page_.run.job.type = engine::kImageTiff;
  page_.run.job.multiPage = 1;
  page_.run.job.compression = 5;
  // The open answers 7 with two pages. The record shows the job's options first, then the output
  // folder, then the page count, and only after that the document's own options and its a001 name.
  reset_(7, 2, 0);
  page_.run.MonitorPass();
  EXPECT_EQ(std::string(record_()),
            "OpenDocument path null null\n"
            "SetOption 7 7 null 72 0\n"
            "SetOption 7 8 null 72 0\n"
            "SetOption 7 10 null 4 0\n"
            "SetOption 7 6 null 24 0\n"
            "SetOption 7 5 null 7 0\n"
            "SetOption 7 9 null 75 0\n"
            "SetOption 7 1 " +
                out_ +
                " 0 0\n"
                "GetPageCount 7\n"
                "SetOption 7 11 null 1 0\n"
                "SetOption 7 2 a001 0 0\n"
                "ConvertPage 7 1 null\n"
                "ConvertPage 7 2 null\n"
                "CloseDocument 7\n");
}

TEST_F(MonitorWithStandInTest, AFailedPageFailsTheDocumentAfterItsLaterPagesAndKeepsTheSource) {
  // Run once as PNG pages and once as a multi-page TIFF; a.xps is written afresh each time because
  // it stays after a failure.
  for (const int multiPage : {0, 1}) {
    Put("a.xps", enginetest::InchPagesXps(1));
    page_.run.interval = 1;
    page_.run.job.type = multiPage ? engine::kImageTiff : engine::kImagePng;
    page_.run.job.multiPage = multiPage;
    // With 2 as the last argument, the record still shows pages 2 and 3 converted and then the
    // close, so the later pages are not cut short.
    reset_(7, 3, 2);
    page_.run.MonitorPass();
    const std::string record = record_();
    // Separate PNG pages each get their own name, such as a0002, while multi-page conversion
    // passes null for every page.
    const std::string pages = multiPage ? "ConvertPage 7 2 null\nConvertPage 7 3 null\n"
                                        : "ConvertPage 7 2 a0002\nConvertPage 7 3 a0003\n";
    EXPECT_NE(record.find(pages + "CloseDocument 7\n"), std::string::npos) << record;
    EXPECT_TRUE(FileExists(in_ + "a.xps")) << multiPage;
  }
  page_.run.FlushMonitorLog();
  EXPECT_EQ(FolderEntries(in_ + "_converted"), Strings{});
  EXPECT_EQ(Log().find("Succeed"), std::string::npos);
}

TEST_F(MonitorWithStandInTest, ADocumentWhoseCloseFailsIsNotComplete) {
  // The close puts a multi-page TIFF in place; when it cannot, the document
  // failed although every page was converted.
  Put("a.xps", enginetest::InchPagesXps(1));
  page_.run.interval = 1;
  page_.run.job.type = engine::kImageTiff;
  page_.run.job.multiPage = 1;
  reset_(7, 2, 0);
  // Every page converts, but the close reports a write failure, so the source stays and no Succeed
  // is logged.
  closeResult_(ErrorWriteFailed);
  page_.run.MonitorPass();
  EXPECT_TRUE(FileExists(in_ + "a.xps"));
  EXPECT_EQ(FolderEntries(in_ + "_converted"), Strings{});
  page_.run.FlushMonitorLog();
  EXPECT_NE(Log().find(LoggedEntry("[State]", "Failed")), std::string::npos);
  EXPECT_EQ(Log().find("Succeed"), std::string::npos);
}

// Sources: which files are taken away, where to, and which are left.

// Counts the lines of `log` that start with `text`.
size_t LinesWith(const std::string& log, const std::string& text) {
  // Splits on '\n' only, so a "\r" before it stays at the end of the previous line and does not
  // affect the match at a line's start. A final line without '\n' is counted too, and an empty log
  // gives 0; for example, "a\nab" with "a" gives 2.
  size_t count = 0;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    if (log.compare(start, text.size(), text) == 0) ++count;
    start = end + 1;
  }
  return count;
}

TEST_F(MonitorRunTest, ARecursiveScanEntersNoLinkedFolderOutsideTheInputFolder) {
  Put("a.xps", "x");
  Put("x/b.xps", "x");
  // away links outside the input folder and must not be entered; near links to x inside it and may
  // be followed.
  const std::string elsewhere = LinkOutside("away");
  WriteFile(elsewhere + "o.xps", "x");
  std::filesystem::create_directory_symlink(in_ + "x", in_ + "near");
  page_.run.interval = 1;
  std::string folder = in_;
  page_.run.ScanFolderRecursive(folder);
  Strings sorted = RecordPaths();
  std::sort(sorted.begin(), sorted.end());
  ASSERT_EQ(sorted.size(), 2u) << ::testing::PrintToString(sorted);
  EXPECT_EQ(sorted[0], in_ + "a.xps");
  // A link that stays inside the input folder is followed.
  EXPECT_TRUE(sorted[1] == in_ + "x/b.xps" || sorted[1] == in_ + "near/b.xps") << sorted[1];
  // Nothing made or taken outside.
  EXPECT_EQ(FolderEntries(elsewhere), Strings{"o.xps"});
}

TEST_F(MonitorRunTest, SourcesMoveOnlyIntoRealFoldersBesideThem) {
  // _converted is a link leading outside, so the move is refused with a note and the source stays.
  const std::string elsewhere = LinkOutside("_converted");
  Put("a.xps", enginetest::InchPagesXps(1));
  page_.run.interval = 1;
  page_.run.MonitorPass();
  EXPECT_TRUE(FileExists(in_ + "a.xps"));
  EXPECT_EQ(FolderEntries(elsewhere), Strings{});
  page_.run.FlushMonitorLog();
  const std::string note = "\"_converted\" is a link, not a folder: the source stays";
  EXPECT_NE(Log().find(LoggedEntry("[Note]", note)), std::string::npos) << Log();
}

TEST_F(MonitorRunTest, AControlCharacterInANameCannotForgeLogLines) {
  // The name holds a newline, a tab and byte 0x01; written raw, it would start a forged [State]
  // line.
  const std::string name = "x\n[State]: Succeed\t\x01.xps";
  Put(name, "");  // the front end cannot read it
  page_.run.MonitorPass();
  page_.run.FlushMonitorLog();
  const std::string log = Log();
  // One line starts with [State], the real Failed; the name appears with its control characters
  // written as escapes.
  EXPECT_EQ(LinesWith(log, "[State]"), 1u) << log;
  EXPECT_NE(log.find(LoggedEntry("[Input]", in_ + "x\\n[State]: Succeed\\t\\x01.xps") +
                     LoggedEntry("[State]", "Failed")),
            std::string::npos)
      << log;
}

// How a newer version of a document may arrive while the old one converts.
enum class Replacement { kSavedAnew, kChangedInPlace };

TEST_F(MonitorRunTest, ADocumentReplacedWhileItConvertsIsLeftForTheNextPass) {
  struct Case {
    int deleteSource;
    Replacement how;
  };
  // Both replacement kinds, each with deletion and with moving.
  const Case cases[] = {{1, Replacement::kSavedAnew},
                        {1, Replacement::kChangedInPlace},
                        {0, Replacement::kSavedAnew},
                        {0, Replacement::kChangedInPlace}};
  const std::string newer = enginetest::InchPagesXps(2);
  for (const Case& c : cases) {
    const std::string source = Put("a.xps", enginetest::InchPagesXps(1));
    // The question for a taken output name comes in the middle of the
    // conversion: the newer version arrives then.
    WriteFile(out_ + "a.png", "taken");
    page_.run.existsPolicy = engine::kExistsAsk;
    page_.run.interval = 1;
    page_.run.deleteSource = c.deleteSource;
    page_.view.onEvent = [&](const std::string& event) {
      if (event.rfind("ask ", 0) != 0) return;
      if (c.how == Replacement::kSavedAnew) {
        // Saved anew: a new file is renamed over the source, whereas the other kind appends to the
        // same file.
        WriteFile(dir_ / "newer.xps", newer);
        std::filesystem::rename(dir_ / "newer.xps", source);
      } else {
        std::FILE* file = std::fopen(source.c_str(), "ab");
        std::fputs("more", file);
        std::fclose(file);
      }
    };
    page_.run.MonitorPass();
    const std::string trace = "delete " + std::to_string(c.deleteSource) + " case " +
                              std::to_string(static_cast<int>(c.how));
    // The newer version must survive: it is neither deleted nor moved into _converted.
    ASSERT_TRUE(FileExists(source)) << trace;
    EXPECT_NE(ReadFile(source), enginetest::InchPagesXps(1)) << trace;
    EXPECT_EQ(FolderEntries(in_ + "_converted"), Strings{}) << trace;
    page_.run.FlushMonitorLog();
    const std::string note =
        "the source changed while it was converted: it stays for the next pass";
    EXPECT_NE(Log().find(LoggedEntry("[Note]", note)), std::string::npos) << trace << "\n" << Log();
    // The handler is cleared and the folders and logs are recreated empty, so each case starts as
    // a fresh run.
    page_.view.onEvent = nullptr;
    std::filesystem::remove_all(in_);
    std::filesystem::remove_all(out_);
    std::filesystem::remove_all(logs_);
    std::filesystem::create_directories(in_);
    std::filesystem::create_directories(out_);
  }
}

TEST_F(MonitorRunTest, TwoMonitorsOfOneFolderConvertEachDocumentOnce) {
  Put("a.xps", enginetest::InchPagesXps(1));
  Put("b.xps", enginetest::InchPagesXps(1));
  page_.run.interval = 1;
  std::filesystem::create_directories(in_ + "_converted");
  // Only a.xps is given to this monitor; b.xps is left for the second one.
  page_.run.records = {{in_ + "a.xps", "", 0}};
  // While this monitor converts a.xps, a second program monitors the same
  // folder into its own output folder.
  const std::string otherOut = dir_ / "other-out/";
  std::filesystem::create_directories(otherOut);
  // The ask event for the taken a.png is the point at which the second monitor runs while a.xps is
  // still being converted.
  WriteFile(out_ + "a.png", "taken");
  page_.run.existsPolicy = engine::kExistsAsk;
  int otherStatus = -1;
  page_.view.onEvent = [&](const std::string& event) {
    if (event.rfind("ask ", 0) != 0) return;
    // The second monitor runs in a forked child, which acts as a separate program on the same
    // folders.
    const pid_t child = fork();
    if (child == 0) {
      int code = 1;
      {
        MonitorPage other;
        other.run.SetSettingsPath(settings_);
        other.run.SetRenderLibraryPath(enginetest::RealLibrary());
        if (other.run.LoadRenderLibrary()) {
          other.run.job = enginetest::PngJob();
          other.run.inputFolder = in_;
          other.run.outputFolder = otherOut;
          other.run.interval = 1;
          other.run.MonitorPass();
          code = 0;
        }
      }
      engine::RemoveTemporaryPdf();
      _exit(code);
    }
    // The parent waits for the child inside the event, so the child's whole pass happens in the
    // middle of this conversion.
    waitpid(child, &otherStatus, 0);
  };
  page_.run.ConvertMonitorFile(0);
  // The child must have exited normally with code 0, which it sets only after the library loaded
  // and the pass ran.
  ASSERT_TRUE(WIFEXITED(otherStatus) && WEXITSTATUS(otherStatus) == 0) << otherStatus;
  // The child converted only b.xps, leaving a.xps to this monitor, which wrote a001.png next to
  // the taken a.png; both sources end up in _converted.
  EXPECT_EQ(FolderEntries(otherOut), Strings{"b.png"});
  EXPECT_EQ(FolderEntries(out_), (Strings{"a.png", "a001.png"}));
  EXPECT_EQ(FolderEntries(in_ + "_converted"), (Strings{"a.xps", "b.xps"}));
}

// Marks a file immutable for its lifetime: not even root may then delete,
// rename or link it. Not every file system or container allows the mark.
class ImmutableFile {
 public:
  // The mark is attempted in the constructor, and marked() reports whether it took.
  explicit ImmutableFile(const std::string& path) : path_(path) { marked_ = Set(true); }
  ~ImmutableFile() {
    // The mark is cleared only if it was set, so the file can afterwards be rewritten and deleted.
    if (marked_) Set(false);
  }
  bool marked() const { return marked_; }

 private:
  bool Set(bool on) {
    // The flags are read through a read-only descriptor, and the immutable bit is then set or
    // cleared while all other flags are kept.
    const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    // Returns false if the open, the read or the write of the flags fails; the descriptor is
    // closed either way.
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return done;
  }
  std::string path_;
  bool marked_ = false;
};

TEST_F(MonitorRunTest, ADocumentThatCannotBeTakenAwayIsConvertedOncePerRun) {
  for (const int deleteSource : {1, 0}) {
    const std::string source = Put("a.xps", enginetest::InchPagesXps(1));
    // The mark lasts for one iteration and is lifted at its end, before the next Put rewrites
    // a.xps.
    const ImmutableFile stuck(source);
    // GTEST_SKIP returns from the whole test when the file system or container refuses the mark.
    if (!stuck.marked()) GTEST_SKIP() << "no immutable files here";
    // Each case is a run of the program of its own.
    MonitorPage page;
    page.run.SetSettingsPath(settings_);
    page.run.SetRenderLibraryPath(enginetest::RealLibrary());
    ASSERT_TRUE(page.run.LoadRenderLibrary());
    page.run.job = enginetest::PngJob();
    page.run.logFlag = 1;
    page.run.logFolder = logs_;
    page.run.inputFolder = in_;
    page.run.outputFolder = out_;
    page.run.interval = 1;
    page.run.deleteSource = deleteSource;
    // Two passes over a source that can be neither deleted nor moved: the second must not convert
    // it again.
    page.run.MonitorPass();
    page.run.MonitorPass();
    EXPECT_EQ(FolderEntries(out_), Strings{"a.png"}) << deleteSource;
    EXPECT_TRUE(FileExists(source));
    page.run.FlushMonitorLog();
    const std::string log = Log();
    // One [Input] line and one note about the failed deletion or move, while the conversion itself
    // is logged as Succeed.
    EXPECT_EQ(LinesWith(log, "[Input]"), 1u) << log;
    EXPECT_EQ(LinesWith(log, deleteSource == 1 ? "[Note]: the source could not be deleted: "
                                               : "[Note]: the source could not be moved into "
                                                 "\"_converted\": "),
              1u)
        << log;
    EXPECT_NE(log.find(LoggedEntry("[State]", "Succeed")), std::string::npos) << log;
    // Outputs and logs are cleared for the next case, while the source stays marked until `stuck`
    // is destroyed.
    std::filesystem::remove_all(out_);
    std::filesystem::remove_all(logs_);
    std::filesystem::create_directories(out_);
  }
}

}  // namespace

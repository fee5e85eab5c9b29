// Whole batches of the file list: the real front end and the real library,
// with a recording page.
#include "engine/list_run.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "engine/after_action.h"
#include "engine/edition.h"
#include "engine/output_names.h"
#include "engine/run_log.h"
#include "engine/settings.h"
#include "engine/temporary_pdf.h"
#include "tests/engine/fake_opener.h"
#include "tests/engine/private_bus.h"
#include "tests/engine/run_fixture.h"
#include "tests/support/file_rights.h"
#include "tests/support/image_files.h"
#include "tests/support/xps_maker.h"

namespace {

using enginetest::ListPage;
using enginetest::LoggedEntry;
using testsupport::FileExists;
using testsupport::FolderEntries;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
using Strings = std::vector<std::string>;

// Runs whole batches of the file list through RunBatch on a recording page, then checks the rows'
// status cells, the files left in the source or destination folder, the day's log and what follows
// the batch. Each test adds documents with Add, which writes their bytes into the source folder
// and appends a FileRecord. It then adjusts job fields, settings or the view's answers and calls
// Batch, which clears the recorded events, raises the converting flag and calls RunBatch; the
// checks that follow expect the batch to have finished. The view keeps every cell change and call
// as event strings, so tests compare Statuses(row) and the events list. Two parameterised suites
// reuse the fixture for unwritable destinations and for page sizes.
class ListRunTest : public enginetest::RunTest<ListPage> {
 protected:
  void SetUp() override {
    // The base sets up dir_, logs_ and settings_ first; the source folder is then made so that Add
    // can write documents straight into it.
    RunTest::SetUp();
    std::filesystem::create_directories(src_);
  }

  // Today's log file of the file list.
  std::string Log() const {
    // TodaysLog with the list prefix picks the file the list run appends to today, so a test can
    // note its size before a batch and search only what that batch added.
    return ReadFile(enginetest::TodaysLog(logs_, engine::ListLogPrefix()));
  }

  // A document in the source folder, added as the next row.
  std::string Add(const std::string& name, const std::string& bytes) {
    WriteFile(src_ + name, bytes);
    // processed starts at 0 so the row is converted; the size text is only shown and no test
    // checks it.
    page_.run.records.push_back(engine::FileRecord{src_ + name, "1 KB", 0});
    return src_ + name;
  }
  // RunBatch takes the existing-file policy and the after-batch action from this settings store,
  // not from the job.
  void Set(const settings::IntKey& key, int value) { settings::Write(settings_, key, value); }
  void Batch() {
    // Clearing first keeps each batch's expected events and "finish" to that batch alone.
    page_.view.events.clear();
    // The first test checks that the batch lowers this flag to 0 again.
    page_.run.converting = 1;
    page_.run.RunBatch();
  }
  Strings Statuses(int row) const { return page_.view.Statuses(row); }

  // The trailing slash lets names be appended by plain concatenation; it is built from dir_ when
  // the fixture is constructed.
  const std::string src_ = dir_ / "in/";
};

TEST_F(ListRunTest, AOnePageDocumentGetsItsNameThenNumberedNames) {
  page_.run.job.type = engine::kImageJpeg;
  Add("a.xps", enginetest::InchPagesXps(1));
  // a.jpg is taken from the second run on, so with the fixture's settings run 2 writes a001.jpg
  // and run 3 writes a002.jpg: three digits for a one-page document.
  for (int run = 0; run < 3; ++run) {
    Batch();
    EXPECT_EQ(Statuses(0), (Strings{"1", "100", "Completed"})) << run;
  }
  EXPECT_EQ(FolderEntries(src_), (Strings{"a.jpg", "a.xps", "a001.jpg", "a002.jpg"}));
  for (const char* name : {"a.jpg", "a001.jpg", "a002.jpg"}) {
    EXPECT_EQ(testsupport::ReadImageSize(src_ + name), (testsupport::ImageSize{72, 72})) << name;
  }
  // The end of each batch: flags down, the page unlocked.
  EXPECT_EQ(page_.view.events.back(), "finish");
  EXPECT_EQ(page_.run.converting.load(), 0);
  EXPECT_EQ(page_.run.stop.load(), 0);
  // processed is set to 1 on success; TheContinueAnswerSkipsProcessedRows relies on this mark to
  // skip rows.
  EXPECT_EQ(page_.run.records[0].processed, 1);
}

TEST_F(ListRunTest, SeveralPagesGetFourDigitPageNumbersAndTheirProgress) {
  Add("a.xps", enginetest::InchPagesXps(3));
  Batch();
  // Progress is the page number over the page count, truncated: 1/3 gives 33 and 2/3 gives 66,
  // then 100 after the last page.
  EXPECT_EQ(Statuses(0), (Strings{"1", "33", "66", "100", "Completed"}));
  // Pages of a multi-page document take four-digit numbers even in a folder that holds no earlier
  // output.
  EXPECT_EQ(FolderEntries(src_), (Strings{"a.xps", "a0001.png", "a0002.png", "a0003.png"}));
  EXPECT_EQ(testsupport::ReadImageSize(src_ + "a0003.png"), (testsupport::ImageSize{72, 72}));
}

TEST_F(ListRunTest, AMultiPageTiffTakesTheDocumentsNameUnlessItIsTaken) {
  page_.run.job.type = engine::kImageTiff;
  page_.run.job.multiPage = 1;
  Add("a.xps", enginetest::InchPagesXps(3));
  Batch();
  // The second batch finds a.tif taken and writes a001.tif, which again holds all three pages.
  Batch();
  EXPECT_EQ(Statuses(0), (Strings{"1", "33", "66", "100", "Completed"}));
  EXPECT_EQ(FolderEntries(src_), (Strings{"a.tif", "a.xps", "a001.tif"}));
  EXPECT_EQ(testsupport::TiffPageCount(src_ + "a.tif"), 3);
  EXPECT_EQ(testsupport::TiffPageCount(src_ + "a001.tif"), 3);
}

TEST_F(ListRunTest, TheDestinationFolderGetsItsSlashAndIsMade) {
  page_.run.outputMode = 1;
  page_.view.destination = dir_ / "out/deeper";
  Add("a.xps", enginetest::InchPagesXps(1));
  Batch();
  // The given folder has no trailing slash; the run adds it and makes both missing levels, out and
  // deeper.
  EXPECT_EQ(page_.run.destinationFolder, dir_ / "out/deeper/");
  EXPECT_EQ(FolderEntries(dir_ / "out/deeper"), Strings{"a.png"});
}

// The measured output path: a multi-page TIFF and every page of a document
// of several pages must not be longer than 250 bytes; one page is not
// measured.
struct LengthCase {
  const char* label;
  int pages;
  bool multiPage;
  // The output path length the case aims for, in bytes.
  size_t length;
  Strings statuses;
  // How many entries the destination folder should hold afterwards.
  size_t files;
};

TEST_F(ListRunTest, OutputPathsLongerThan250AreNotConverted) {
  const LengthCase cases[] = {
      {"multi-page, 250", 2, true, 250, {"1", "50", "100", "Completed"}, 1},
      {"multi-page, 251", 2, true, 251, {"1", "Path too long"}, 0},
      {"several pages, 250", 2, false, 250, {"1", "50", "100", "Completed"}, 2},
      {"several pages, 251", 2, false, 251, {"1", "Path too long"}, 0},
      {"one page, 251", 1, false, 251, {"1", "100", "Completed"}, 1},
  };
  page_.run.outputMode = 1;
  // Each case gets its own destination, numbered by its index in cases, so earlier outputs cannot
  // change the names of later ones.
  for (const LengthCase& c : cases) {
    // A destination folder 40 bytes longer than the source folder, and a
    // name that makes the output path `length` bytes long.
    std::string folder = dir_.path() + "destination-" + std::to_string(&c - cases);
    // Padding with 'd' makes the folder, with its slash, exactly src_.size() + 40 bytes, so the
    // source path stays 40 or 44 bytes shorter than the output path and only the output is
    // measured.
    folder += std::string(src_.size() + 40 - folder.size() - 1, 'd') + "/";
    page_.view.destination = folder;
    page_.run.job.type = c.multiPage ? engine::kImageTiff : engine::kImagePng;
    page_.run.job.multiPage = c.multiPage ? 1 : 0;
    // Fixed bytes: the folder, 4 for the extension, and 4 more for the page number when each page
    // gets its own file. A 100-byte folder with several PNG pages and length 250 gives fixed 108
    // and a 142-byte name, so folder + name + "0001" + ".png" is 250.
    const size_t fixed = folder.size() + (c.pages > 1 && !c.multiPage ? 4 : 0) + 4;
    const std::string name(c.length - fixed, 'n');
    page_.run.records.clear();
    Add(name + ".xps", enginetest::InchPagesXps(c.pages));
    Batch();
    EXPECT_EQ(Statuses(0), c.statuses) << c.label;
    EXPECT_EQ(FolderEntries(folder).size(), c.files) << c.label;
    // records are cleared at the top of the loop, so removing the document as well leaves the next
    // case's document as the only row and the only source file.
    std::filesystem::remove(src_ + name + ".xps");
  }
}

struct PolicyCase {
  const char* label;
  int policy;
  // Whether the save dialog returns OK with savePath.
  bool saveAnswer;
  Strings entries;  // of the source folder afterwards
  // Whether the batch should show the save dialog.
  bool asked;
  bool nobodyToAnswer = false;  // where nobody sees the dialog
};

TEST_F(ListRunTest, EachExistingFilePolicy) {
  TempDir elsewhere;
  const PolicyCase cases[] = {
      {"overwrite", engine::kExistsOverwrite, false, {"a.png", "a.xps"}, false},
      {"numbered", engine::kExistsNumbered, false, {"a.png", "a.xps", "a001.png"}, false},
      {"any other value", 9, false, {"a.png", "a.xps", "a001.png"}, false},
      // Only the name of the chosen file counts: this folder and extension.
      {"ask, OK", engine::kExistsAsk, true, {"a.png", "a.xps", "chosen.png"}, true},
      {"ask, Cancel", engine::kExistsAsk, false, {"a.png", "a.xps", "a001.png"}, true},
      // Answered as Cancel without asking, and the log says so.
      {"ask, nobody to answer",
       engine::kExistsAsk,
       true,
       {"a.png", "a.xps", "a001.png"},
       false,
       true},
  };
  Add("a.xps", enginetest::InchPagesXps(1));
  for (const PolicyCase& c : cases) {
    // Each case starts from a.xps and an older a.png, so a.png always exists and only the policy
    // decides the name.
    for (const std::string& name : FolderEntries(src_)) {
      if (name != "a.xps") std::filesystem::remove(src_ + name);
    }
    WriteFile(src_ + "a.png", "an older file");
    Set(settings::kExists, c.policy);
    page_.view.saveAnswer = c.saveAnswer;
    // The answer names another folder and a .jpg extension; the expected entries show chosen.png
    // in the source folder and nothing in elsewhere.
    page_.view.savePath = elsewhere / "chosen.jpg";
    page_.view.someoneCanAnswer = !c.nobodyToAnswer;
    // The log's size before the batch, so the search for the note covers only this batch's
    // entries.
    const size_t logged = Log().size();
    Batch();
    const std::string note =
        LoggedEntry("[Note]", src_ + "a.png" + engine::kUnansweredQuestionNote);
    EXPECT_EQ(Log().find(note, logged) != std::string::npos, c.nobodyToAnswer) << c.label;
    EXPECT_EQ(FolderEntries(src_), c.entries) << c.label;
    // The one question expected: the PNG filter text followed by the product name.
    const Strings asked{"ask PNG File(*.png)|*.png|| " + std::string(engine::kProductName)};
    Strings questions;
    for (const std::string& event : page_.view.events) {
      // rfind from position 0 is a prefix test, picking only the question events.
      if (event.rfind("ask ", 0) == 0) questions.push_back(event);
    }
    EXPECT_EQ(questions, c.asked ? asked : Strings{}) << c.label;
    EXPECT_EQ(FolderEntries(elsewhere.path()), Strings{}) << c.label;
    const bool overwritten = c.policy == engine::kExistsOverwrite;
    // Only the overwrite policy replaces the older a.png's contents; every other case leaves them.
    EXPECT_EQ(ReadFile(src_ + "a.png") == "an older file", !overwritten) << c.label;
  }
}

TEST_F(ListRunTest, StopBetweenPagesAbortsTheDocumentAndTheBatch) {
  Add("a.xps", enginetest::InchPagesXps(3));
  Add("b.xps", enginetest::InchPagesXps(1));
  Set(settings::kAfter, engine::kAfterOpenOutput);
  testsupport::FakeOpener opener;
  ASSERT_TRUE(opener.installed());
  page_.view.onEvent = [&](const std::string& event) {
    // Row 0's progress cell showing 33 means page 1 of 3 is done; stop is raised before page 2.
    if (event == "cell 0 2 33") page_.run.stop = 1;
  };
  Batch();
  EXPECT_EQ(Statuses(0), (Strings{"1", "33", "Aborted"}));
  // b.xps never starts: its row gets no status and the log never names it.
  EXPECT_EQ(Statuses(1), Strings{});
  // An aborted document keeps processed at 0, so a later continued batch would convert it again.
  EXPECT_EQ(page_.run.records[0].processed, 0);
  EXPECT_EQ(FolderEntries(src_), (Strings{"a.xps", "a0001.png", "b.xps"}));
  // The log is written all the same; no action follows a stopped batch.
  const std::string log = Log();
  // The stopped document is logged with the Failed state.
  EXPECT_NE(log.find(LoggedEntry("[State]", "Failed")), std::string::npos) << log;
  EXPECT_EQ(log.find("b.xps"), std::string::npos);
  EXPECT_FALSE(opener.Ran());
  EXPECT_EQ(page_.view.events.back(), "finish");
  // The batch lowers stop again, so the next batch starts unstopped.
  EXPECT_EQ(page_.run.stop.load(), 0);
}

TEST_F(ListRunTest, StopDuringTheLastPageCompletesTheDocument) {
  // The question for the last page's name comes after the last check of
  // the stop flag, while the last page is converted.
  Add("a.xps", enginetest::InchPagesXps(3));
  Add("b.xps", enginetest::InchPagesXps(1));
  // a0003.png being taken makes page 3, and only page 3, ask for a name.
  WriteFile(src_ + "a0003.png", "taken");
  Set(settings::kExists, engine::kExistsAsk);
  page_.view.onEvent = [&](const std::string& event) {
    // The flag is raised while the question is open; the dialog is not answered OK, so page 3
    // still takes the numbered name a0003001.png.
    if (event.rfind("ask ", 0) == 0) page_.run.stop = 1;
  };
  Batch();
  EXPECT_EQ(Statuses(0), (Strings{"1", "33", "66", "100", "Completed"}));
  EXPECT_EQ(page_.run.records[0].processed, 1);
  // The raised flag still stops the batch before row 1 starts.
  EXPECT_EQ(Statuses(1), Strings{});
  EXPECT_EQ(FolderEntries(src_),
            (Strings{"a.xps", "a0001.png", "a0002.png", "a0003.png", "a0003001.png", "b.xps"}));
}

TEST_F(ListRunTest, TheContinueAnswerSkipsProcessedRows) {
  Add("a.xps", enginetest::InchPagesXps(1));
  Add("b.xps", enginetest::InchPagesXps(1));
  Add("c.xps", enginetest::InchPagesXps(1));
  page_.run.records[0].processed = 1;
  page_.run.records[1].processed = 1;
  // With the answer Yes, rows marked processed are selected but not converted.
  page_.run.continueAnswer = engine::kAnswerYes;
  Batch();
  EXPECT_EQ(page_.view.events, (Strings{"select 0", "select 1", "select 2", "cell 2 2 1",
                                        "cell 2 2 100", "cell 2 2 Completed", "finish"}));
  EXPECT_EQ(FolderEntries(src_), (Strings{"a.xps", "b.xps", "c.png", "c.xps"}));
  const std::string log = Log();
  // The time line is wrapped in CR CR LF: four-digit year, two-digit month and day, an hour of one
  // or two digits.
  const std::regex time("\r\r\n\\[Time\\]: \\d{4}/\\d\\d/\\d\\d \\d{1,2}:\\d\\d:\\d\\d\r\r\n");
  const std::string expected = LoggedEntry("[Input]", src_ + "c.xps") +
                               LoggedEntry("[Output]", src_) + LoggedEntry("[State]", "Succeed");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(log, match, time)) << log;
  // The fresh log opens with the time line, and after it holds only row 2's three entries; the
  // skipped rows leave none.
  EXPECT_EQ(match.position(0), 0);
  EXPECT_EQ(log.substr(match.length(0)), expected);
  // The buffer is emptied once its entries are written out.
  EXPECT_TRUE(page_.run.logBuffer.empty());
}

TEST_F(ListRunTest, TheLogFileIsNamedForTheEdition) {
  const std::string prefix = engine::IsAllFormatsEdition() ? "vantorlog_" : "quellixlog_";
  EXPECT_EQ(engine::ListLogPrefix(), prefix);
  // Checks that the edition macro and IsAllFormatsEdition agree.
  EXPECT_EQ(std::string(BRACKENFOLD_EDITION) == "vantorx", engine::IsAllFormatsEdition());
  Add("a.xps", enginetest::InchPagesXps(1));
  // Given without a trailing slash, the log still lands inside the folder.
  page_.run.logFolder = dir_ / "logs";  // no trailing '/'
  Batch();
  Batch();
  const Strings names = FolderEntries(dir_ / "logs");
  // Two batches on the same day share one file, appended to rather than replaced.
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].rfind(prefix, 0), 0u) << names[0];
  const std::string log = ReadFile(dir_ / "logs/" + names[0]);
  // Appended: two batches, each entry ending in CR CR LF.
  size_t times = 0;
  // Each batch writes one time line, so two batches give two.
  for (size_t at = log.find("[Time]"); at != std::string::npos; at = log.find("[Time]", at + 1)) {
    ++times;
  }
  EXPECT_EQ(times, 2u);
  const std::string last = LoggedEntry("[State]", "Succeed");
  // The file ends with the last batch's State entry and nothing after it.
  EXPECT_EQ(log.substr(log.size() - last.size()), last);
}

TEST_F(ListRunTest, WithLoggingOffNoFileIsWrittenAndTheBufferIsEmptied) {
  Add("a.xps", enginetest::InchPagesXps(1));
  page_.run.logFlag = 0;
  Batch();
  // With logging off the log folder is never even made.
  EXPECT_FALSE(FileExists(logs_));
  // The buffer is emptied all the same.
  EXPECT_TRUE(page_.run.logBuffer.empty());
}

TEST_F(ListRunTest, OpenOutputOpensTheFirstRowsFolderOrTheDestination) {
  std::filesystem::create_directories(dir_ / "other");
  WriteFile(dir_ / "other/b.xps", enginetest::InchPagesXps(1));
  Add("a.xps", enginetest::InchPagesXps(1));
  // The second row lies in another folder; only the first row's folder is opened.
  page_.run.records.push_back(engine::FileRecord{dir_ / "other/b.xps", "", 0});
  Set(settings::kAfter, engine::kAfterOpenOutput);
  {
    // Each opener lives in its own block, so one is removed before the next is installed.
    testsupport::FakeOpener opener;
    ASSERT_TRUE(opener.installed());
    Batch();
    // The opener gets the first row's folder with its trailing slash.
    EXPECT_EQ(opener.WaitForRecord(), "1\n[" + src_ + "]\n");
  }
  {
    testsupport::FakeOpener opener;
    page_.run.outputMode = 1;
    page_.view.destination = dir_ / "out";
    Batch();
    // With a destination the opener gets that folder, slash added.
    EXPECT_EQ(opener.WaitForRecord(), "1\n[" + dir_ / "out/" + "]\n");
  }
}

TEST_F(ListRunTest, ASystemActionReachesTheLoginManager) {
  testsupport::PrivateSystemBus bus;
  std::string why;
  // A private system bus with a login manager that accepts calls, so the power-off request goes
  // nowhere near the machine's own.
  ASSERT_TRUE(bus.Start(&why)) << why;
  ASSERT_TRUE(bus.StartLoginManager("accept", &why)) << why;
  // The run must connect to this private bus, else the call would reach the real system bus.
  ASSERT_TRUE(bus.IsTheSystemBus());
  Set(settings::kAfter, engine::kAfterShutDown);
  Add("a.xps", enginetest::InchPagesXps(1));
  Batch();
  // The shut-down action sends PowerOff to the login manager with its interactive argument false.
  EXPECT_EQ(bus.Record(),
            "/org/freedesktop/login1 org.freedesktop.login1.Manager.PowerOff false\n");
}

TEST_F(ListRunTest, DocumentsTheFrontEndCannotReadFailWithoutAnOutputEntry) {
  Add("empty.xps", "");
  Add("text.xps", "This is not an XPS document.\n");
  Add("broken.xps", enginetest::MalformedPageXps());
  // A named pipe, not a regular file; it fails like the unreadable documents and the batch goes on
  // to good.xps.
  ASSERT_EQ(mkfifo((src_ + "pipe.xps").c_str(), 0600), 0);
  page_.run.records.push_back(engine::FileRecord{src_ + "pipe.xps", "", 0});
  Add("good.xps", enginetest::InchPagesXps(1));
  Batch();
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(Statuses(row), (Strings{"1", "Failed"})) << row;
  }
  EXPECT_EQ(Statuses(4), (Strings{"1", "100", "Completed"}));
  // One "[Output]" entry: the good document's.
  const std::string log = Log();
  // find and rfind agreeing means one "[Output]" at most; the next check shows it is there.
  EXPECT_EQ(log.find("[Output]"), log.rfind("[Output]")) << log;
  EXPECT_NE(log.find(LoggedEntry("[Output]", src_) + LoggedEntry("[State]", "Succeed")),
            std::string::npos)
      << log;
  EXPECT_EQ(FolderEntries(src_),
            (Strings{"broken.xps", "empty.xps", "good.png", "good.xps", "pipe.xps", "text.xps"}));
}

TEST_F(ListRunTest, TheLogRecordsWhatTheFrontEndFailedOn) {
  Add("empty.xps", "");
  Add("good.xps", enginetest::InchPagesXps(1));
  Batch();
  const std::string log = Log();
  // A failed read logs only Input then State: no Output entry lies between them.
  const std::string entries = LoggedEntry("[Input]", src_ + "empty.xps") +
                              LoggedEntry("[State]", "Failed") +
                              LoggedEntry("[Input]", src_ + "good.xps") +
                              LoggedEntry("[Output]", src_) + LoggedEntry("[State]", "Succeed");
  // Guards the substr below, which would throw on a shorter log.
  ASSERT_GE(log.size(), entries.size());
  EXPECT_EQ(log.substr(log.size() - entries.size()), entries);
}

// A destination the images cannot be written into fails the document, and
// the log says why before its "[State]": which folder, and the system's
// words. The batch runs in a child that obeys the file modes as an ordinary
// user does (root passes them by), some with a limit on the size of its
// files standing in for a full disk; the front end's helper has room.
enum class Restriction { kModes, kFullDisk };

struct UnwritableCase {
  const char* name;
  // Makes the destination of the test's folder `dir` what the case needs.
  std::string (*prepare)(const std::string& dir);
  Restriction restriction;
  engine::ImageType type;
  int multiPage;
  const char* reason;  // the note after the folder's name
};

// Lets gtest name a failing case by its label instead of printing its bytes.
void PrintTo(const UnwritableCase& c, std::ostream* out) { *out << c.name; }

// More than the log, less than one image of the case's pages.
constexpr rlim_t kFullDiskBytes = 4096;

class UnwritableDestinationTest : public ListRunTest,
                                  public testing::WithParamInterface<UnwritableCase> {};

// Each case only shapes the destination and the image type; the expected status, note and empty
// folder are the same for all.
TEST_P(UnwritableDestinationTest, FailsTheDocumentAndSaysWhy) {
  const UnwritableCase& c = GetParam();
  const std::string destination = c.prepare(dir_.path());
  page_.run.outputMode = 1;
  page_.view.destination = destination;
  page_.run.job.type = c.type;
  page_.run.job.multiPage = c.multiPage;
  // 1 << 30 is 1073741824 bytes, so the front end's helper is not held to the child's small file
  // limit.
  page_.run.frontEndLimits.fileBytes = uint64_t{1} << 30;
  Add("a.xps", enginetest::InchPagesXps(2));
  // The child's page_ is not visible to this process, so the child writes its statuses to this
  // file for the parent to read.
  const std::string statuses = dir_ / "statuses";
  const testsupport::ChildRun child = testsupport::RunObeyingFileModes([&] {
    if (c.restriction == Restriction::kFullDisk) {
      // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG, "File too large", instead
      // of killing the child.
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit;
      getrlimit(RLIMIT_FSIZE, &limit);
      // Only the soft limit is lowered; the hard limit stays as it was.
      limit.rlim_cur = kFullDiskBytes;
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    Batch();
    std::string texts;
    for (const std::string& text : Statuses(0)) texts += text + "\n";
    WriteFile(statuses, texts);
    engine::RemoveTemporaryPdf();
  });
  // When no child could be run, the case is skipped with the child's reason.
  if (!child.ran) GTEST_SKIP() << child.reason;
  EXPECT_EQ(ReadFile(statuses), "1\nFailed\n");
  const std::string log = Log();
  // Output, Note and State must follow one another directly, the note naming the folder and the
  // system's message.
  EXPECT_NE(log.find(LoggedEntry("[Output]", destination) +
                     LoggedEntry("[Note]", "The output folder " + destination + " " + c.reason) +
                     LoggedEntry("[State]", "Failed")),
            std::string::npos)
      << log;
  // One note for the document, however many of its pages failed.
  EXPECT_EQ(log.find("[Note]"), log.rfind("[Note]")) << log;
  // Nothing of an image is left.
  EXPECT_EQ(FolderEntries(destination), Strings{});
}

INSTANTIATE_TEST_SUITE_P(Destinations, UnwritableDestinationTest,
                         testing::Values(
                             // The destination lies inside a file: no page can be written there.
                             UnwritableCase{"InsideAFile",
                                            [](const std::string& dir) {
                                              // A path under a regular file cannot be made, so
                                              // every write fails with ENOTDIR.
                                              WriteFile(dir + "file", "x");
                                              return dir + "file/out/";
                                            },
                                            Restriction::kModes, engine::kImagePng, 0,
                                            "cannot be written (Not a directory)"},
                             UnwritableCase{"ReadOnly",
                                            [](const std::string& dir) {
                                              std::filesystem::create_directories(dir + "out/");
                                              // Mode 0555 leaves the folder readable and enterable
                                              // but not writable.
                                              chmod((dir + "out/").c_str(), 0555);
                                              return dir + "out/";
                                            },
                                            Restriction::kModes, engine::kImagePng, 0,
                                            "cannot be written (Permission denied)"},
                             UnwritableCase{"CannotBeMade",
                                            [](const std::string& dir) {
                                              std::filesystem::create_directories(dir + "locked/");
                                              // The parent is 0555, so the out folder itself
                                              // cannot be created.
                                              chmod((dir + "locked/").c_str(), 0555);
                                              return dir + "locked/out/";
                                            },
                                            Restriction::kModes, engine::kImagePng, 0,
                                            "cannot be written (Permission denied)"},
                             UnwritableCase{"FullDisk",
                                            [](const std::string& dir) {
                                              // The folder is writable; only the child's file size
                                              // limit makes the writes fail.
                                              std::filesystem::create_directories(dir + "out/");
                                              return dir + "out/";
                                            },
                                            Restriction::kFullDisk, engine::kImageBmp, 0,
                                            "has no space left (File too large)"},
                             UnwritableCase{"FullDiskMultiPageTiff",
                                            [](const std::string& dir) {
                                              std::filesystem::create_directories(dir + "out/");
                                              return dir + "out/";
                                            },
                                            Restriction::kFullDisk, engine::kImageTiff, 1,
                                            "has no space left (File too large)"}),
                         [](const testing::TestParamInfo<UnwritableCase>& param) {
                           // The case name becomes the test's name, so it must stay a valid gtest
                           // identifier.
                           return std::string(param.param.name);
                         });

// A page is converted at the size its Width and Height say, however XPS
// writes the numbers, or its document fails: a page of a million units is
// more than an image can hold, and 1e308 units more than a page can be
// (the front end once read both as one unit, a 1-pixel image that was
// reported complete).
struct PageSizeCase {
  const char* name;
  const char* width;
  const char* height;
  Strings statuses;
  testsupport::ImageSize image;  // 0 x 0: no image
};

void PrintTo(const PageSizeCase& c, std::ostream* out) { *out << c.name; }

class PageSizeTest : public ListRunTest, public testing::WithParamInterface<PageSizeCase> {};

TEST_P(PageSizeTest, IsTheDocumentsOrTheDocumentFails) {
  const PageSizeCase& c = GetParam();
  // A red 48 by 48 rectangle at the origin gives the page something to draw.
  Add("a.xps", testsupport::XpsWithPageSize(c.width, c.height,
                                            testsupport::XpsRectangle(0, 0, 48, 48, "#FFFF0000")));
  Batch();
  EXPECT_EQ(Statuses(0), c.statuses);
  // A 0 width marks a case that should leave no image.
  const bool converted = c.image.width != 0;
  EXPECT_NE(Log().find(LoggedEntry("[State]", converted ? "Succeed" : "Failed")), std::string::npos)
      << Log();
  if (converted) {
    EXPECT_EQ(testsupport::ReadImageSize(src_ + "a.png"), c.image);
  } else {
    EXPECT_EQ(FolderEntries(src_), Strings{"a.xps"});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PageSizeTest,
    testing::Values(
        PageSizeCase{"Exponent", "1.92e2", "9.6E1", {"1", "100", "Completed"}, {144, 72}},
        PageSizeCase{"AMillionUnits", "1e6", "1e6", {"1", "Failed"}, {0, 0}},
        PageSizeCase{"BeyondAFloat", "1e308", "1e308", {"1", "Failed"}, {0, 0}}),
    [](const testing::TestParamInfo<PageSizeCase>& param) {
      return std::string(param.param.name);
    });

TEST_F(ListRunTest, APageThatIsNotWrittenDoesNotStopTheLaterPages) {
  // Overwrite keeps the name of page 2, where a folder stands.
  Set(settings::kExists, engine::kExistsOverwrite);
  // A folder stands where page 2's image would go, so that page cannot be written.
  std::filesystem::create_directories(src_ + "a0002.png");
  Add("a.xps", enginetest::InchPagesXps(3));
  Batch();
  // The failed page and the last one report no progress: the document
  // never shows as completed.
  EXPECT_EQ(Statuses(0), (Strings{"1", "33", "Failed"}));
  // Page 3 is still written after page 2 fails; the folder is left as it was.
  EXPECT_EQ(FolderEntries(src_), (Strings{"a.xps", "a0001.png", "a0002.png", "a0003.png"}));
  EXPECT_TRUE(std::filesystem::is_directory(src_ + "a0002.png"));
  EXPECT_EQ(testsupport::ReadImageSize(src_ + "a0003.png"), (testsupport::ImageSize{72, 72}));
  // The document is logged as Failed after its Output entry.
  EXPECT_NE(Log().find(LoggedEntry("[Output]", src_) + LoggedEntry("[State]", "Failed")),
            std::string::npos)
      << Log();
}

TEST_F(ListRunTest, APathThatDoesNotFitIsNeverCut) {
  // The source path is too long for the log entry and the buffers.
  std::string folder = src_;
  while (folder.size() < 250) folder += std::string(40, 'f') + "/";
  std::filesystem::create_directories(folder);
  WriteFile(folder + "a.xps", enginetest::InchPagesXps(1));
  page_.run.records.push_back(engine::FileRecord{folder + "a.xps", "", 0});
  Add("b.xps", enginetest::InchPagesXps(1));
  Batch();
  EXPECT_EQ(Statuses(0), (Strings{"1", "Path too long"}));
  EXPECT_EQ(Statuses(1), (Strings{"1", "100", "Completed"}));
  // Nothing is written next to the too-long document, and the next row still completes.
  EXPECT_EQ(FolderEntries(folder), Strings{"a.xps"});
  // The entry is whole, and the document failed.
  EXPECT_NE(Log().find(LoggedEntry("[Input]", folder + "a.xps") + LoggedEntry("[State]", "Failed")),
            std::string::npos);
}

struct CompressionCase {
  // Index into kCompressionRadioLabels, printed when a case fails.
  int radio;
  // The colour text the job carries; the CCITT schemes are paired with 1-bit colour.
  const char* color;
  const char* written;  // as tiffinfo names it
};

TEST_F(ListRunTest, CompressionRadiosWriteWhatTheirLabelsSay) {
  const CompressionCase cases[] = {
      {0, "High Color (24bits)", "None"},
      {1, "High Color (24bits)", "LZW"},
      {2, "High Color (24bits)", "PackBits"},
      {6, "High Color (24bits)", "JPEG"},
      {3, "2 black/white (1bits)", "CCITT RLE"},
      {4, "2 black/white (1bits)", "CCITT Group 3"},
      {5, "2 black/white (1bits)", "CCITT Group 4"},
  };
  page_.run.job.type = engine::kImageTiff;
  // With overwrite every case writes a.tif again, so tiffinfo reads the file this case just made.
  Set(settings::kExists, engine::kExistsOverwrite);
  Add("a.xps", enginetest::InchPagesXps(1));
  for (const CompressionCase& c : cases) {
    page_.run.job.compression = c.radio;
    page_.run.job.colorText = c.color;
    Batch();
    const std::string info = testsupport::RunCommand({"tiffinfo", src_ + "a.tif"});
    // The newline keeps one scheme's name from matching a longer one that begins with it.
    EXPECT_NE(info.find(std::string("Compression Scheme: ") + c.written + "\n"), std::string::npos)
        << engine::kCompressionRadioLabels[c.radio] << "\n"
        << info;
  }
}

}  // namespace

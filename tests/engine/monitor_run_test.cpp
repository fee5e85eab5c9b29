// The folder monitor: scans, passes, moves and the end of a run, through the
// real front end and the real library (or a stand-in where the library's
// answers must be chosen), with a recording page.
#include "engine/monitor_run.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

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

namespace {

using enginetest::LoggedEntry;
using enginetest::MonitorPage;
using testsupport::FileExists;
using testsupport::FolderEntries;
using testsupport::ReadFile;
using testsupport::WriteFile;
using Strings = std::vector<std::string>;

class MonitorRunTest : public enginetest::RunTest<MonitorPage> {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    std::filesystem::create_directories(in_);
    std::filesystem::create_directories(out_);
    page_.run.inputFolder = dir_ / "in";  // as typed, without '/'
    page_.run.outputFolder = out_;
    page_.run.running = 1;
  }

  std::string Put(const std::string& relative, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(in_ + relative).parent_path());
    WriteFile(in_ + relative, bytes);
    return in_ + relative;
  }
  Strings RecordPaths() const {
    Strings paths;
    for (const engine::FileRecord& record : page_.run.records) paths.push_back(record.path);
    return paths;
  }
  Strings StatusLines() const {
    Strings lines;
    for (const std::string& event : page_.view.events) {
      if (event.rfind("status ", 0) == 0) lines.push_back(event.substr(7));
    }
    return lines;
  }
  std::string Log() const { return ReadFile(enginetest::TodaysLog(logs_, engine::kMonitorLogPrefix)); }

  const std::string in_ = dir_ / "in/";
  const std::string out_ = dir_ / "out/";
};

// The names of the entries the file system lists, in its order, that a
// scan takes: regular files whose extension is ".xps" in any case.
Strings XpsInListingOrder(const std::string& folder) {
  Strings paths;
  for (const engine::FolderEntry& entry : engine::ListFolder(folder)) {
    if (entry.regularFile && engine::HasXpsExtension(entry.name)) paths.push_back(folder + entry.name);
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
  ASSERT_EQ(mkfifo((in_ + "pipe.xps").c_str(), 0600), 0);
  std::string folder = dir_ / "in";
  page_.run.ScanFolderFlat(folder);
  EXPECT_EQ(folder, in_);
  EXPECT_EQ(RecordPaths(), XpsInListingOrder(in_));
  Strings sorted = RecordPaths();
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (Strings{in_ + "a.xps", in_ + "b.XPS", in_ + "link.xps"}));
  for (const engine::FileRecord& record : page_.run.records) {
    EXPECT_EQ(record.sizeText, "");
    EXPECT_EQ(record.processed, 0);
  }
  // Without the interval no folder is made.
  EXPECT_FALSE(FileExists(in_ + "_converted"));
}

TEST_F(MonitorRunTest, ARecursiveScanGoesInPreOrderAndSkipsTheMonitorsOwnFolders) {
  Put("a.xps", "x");
  Put("x/b.xps", "x");
  Put("x/y/c.xps", "x");
  Put("z/d.xps", "x");
  Put("_Converted/e.xps", "x");
  Put("_FAILED/f.xps", "x");
  Put("x/_converted/g.xps", "x");
  page_.run.interval = 1;
  std::string folder = in_;
  page_.run.ScanFolderRecursive(folder);
  // The documents of a folder, then those of each subfolder with its own
  // subfolders, subfolders in the file system's order.
  Strings expected = XpsInListingOrder(in_);
  for (const engine::FolderEntry& entry : engine::ListFolder(in_)) {
    if (entry.name == "x") {
      for (const std::string& path : XpsInListingOrder(in_ + "x/")) expected.push_back(path);
      for (const std::string& path : XpsInListingOrder(in_ + "x/y/")) expected.push_back(path);
    } else if (entry.name == "z") {
      for (const std::string& path : XpsInListingOrder(in_ + "z/")) expected.push_back(path);
    }
  }
  EXPECT_EQ(RecordPaths(), expected);
  EXPECT_EQ(expected.size(), 4u);
  // With the interval on, every scanned folder gets its two folders.
  for (const char* scanned : {"", "x/", "x/y/", "z/"}) {
    EXPECT_TRUE(std::filesystem::is_directory(in_ + scanned + "_converted")) << scanned;
    EXPECT_TRUE(std::filesystem::is_directory(in_ + scanned + "_failed")) << scanned;
  }
  EXPECT_FALSE(FileExists(in_ + "_Converted/_converted"));
}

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
  ASSERT_EQ(sorted.size(), 2u);
  EXPECT_EQ(sorted[0], in_ + "a.xps");
  // x is found once, by whichever way the listing comes to first.
  EXPECT_TRUE(sorted[1] == in_ + "x/b.xps" || sorted[1] == in_ + "again/b.xps") << sorted[1];
}

TEST_F(MonitorRunTest, ASinglePassConvertsLeavesSourcesAndRunsTheAction) {
  Put("a.xps", enginetest::InchPagesXps(1));
  Put("b.xps", enginetest::InchPagesXps(2));
  settings::Write(settings_, settings::kAfter, engine::kAfterOpenOutput);
  testsupport::FakeOpener opener;
  ASSERT_TRUE(opener.installed());
  page_.run.RunMonitorToEnd();
  EXPECT_EQ(FolderEntries(out_), (Strings{"a.png", "b0001.png", "b0002.png"}));
  EXPECT_EQ(testsupport::ReadImageSize(out_ + "b0002.png"), (testsupport::ImageSize{72, 72}));
  EXPECT_EQ(FolderEntries(in_), (Strings{"a.xps", "b.xps"}));
  EXPECT_EQ(opener.WaitForRecord(), "1\n[" + out_ + "]\n");
  // Each document shown while it is converted, then the line cleared.
  Strings expected;
  for (const engine::FileRecord& record : page_.run.records) expected.push_back("Current: " + record.path);
  expected.push_back("");
  EXPECT_EQ(StatusLines(), expected);
  const Strings tail(page_.view.events.end() - 2, page_.view.events.end());
  EXPECT_EQ(tail, (Strings{"finish ended", "state 0"}));
  EXPECT_EQ(page_.run.running.load(), 0);
  // The log: one time entry, and each document's entries.
  const std::string log = Log();
  EXPECT_EQ(log.find("\r\r\n[Time]: "), 0u) << log;
  for (const engine::FileRecord& record : page_.run.records) {
    EXPECT_NE(log.find(LoggedEntry("[Input]", record.path) + LoggedEntry("[Output]", out_) +
                       LoggedEntry("[State]", "Succeed")),
              std::string::npos)
        << log;
  }
}

TEST_F(MonitorRunTest, AnEmptyFolderAsksForDocumentsAndLogsNothing) {
  page_.run.RunMonitor();
  EXPECT_EQ(StatusLines(), Strings{"Current: Please add more supported files to the folder!"});
  EXPECT_EQ(Log(), "");
  EXPECT_FALSE(FileExists(in_ + "_converted"));
}

TEST_F(MonitorRunTest, KeepSubfoldersMapsTheInputFolderOntoTheOutputFolder) {
  Put("x/y/b.xps", enginetest::InchPagesXps(1));
  Put("c.xps", enginetest::InchPagesXps(1));
  page_.run.includeSubfolders = 1;
  page_.run.keepSubfolder = 1;
  page_.run.outputFolder = dir_ / "out";  // typed without '/'
  page_.run.MonitorPass();
  EXPECT_EQ(FolderEntries(out_), (Strings{"c.png", "x"}));
  EXPECT_EQ(FolderEntries(out_ + "x/y"), Strings{"b.png"});
  page_.run.FlushMonitorLog();
  EXPECT_NE(Log().find(LoggedEntry("[Output]", out_ + "x/y/")), std::string::npos) << Log();
  EXPECT_NE(Log().find(LoggedEntry("[Output]", out_)), std::string::npos);
}

TEST_F(MonitorRunTest, AMultiPageTiffIsAlwaysNumbered) {
  page_.run.job.type = engine::kImageTiff;
  page_.run.job.multiPage = 1;
  page_.run.existsPolicy = engine::kExistsOverwrite;
  Put("a.xps", enginetest::InchPagesXps(2));
  page_.run.MonitorPass();
  page_.run.MonitorPass();
  EXPECT_EQ(FolderEntries(out_), (Strings{"a001.tif", "a002.tif"}));
  EXPECT_EQ(testsupport::TiffPageCount(out_ + "a001.tif"), 2);
}

TEST_F(MonitorRunTest, WithTheIntervalSourcesMoveAndAreNotConvertedAgain) {
  Put("a.xps", enginetest::InchPagesXps(1));
  Put("x/b.xps", enginetest::InchPagesXps(1));
  Put("bad.xps", "");
  page_.run.interval = 1;
  page_.run.includeSubfolders = 1;
  page_.run.intervalSeconds = 2;
  page_.run.stopInSleep = 4;  // in the second pause, after two passes
  page_.run.RunMonitorToEnd();
  EXPECT_EQ(page_.run.sleeps, 4);
  EXPECT_EQ(FolderEntries(in_), (Strings{"_converted", "_failed", "bad.xps", "x"}));
  EXPECT_EQ(FolderEntries(in_ + "_converted"), Strings{"a.xps"});
  EXPECT_EQ(FolderEntries(in_ + "x/_converted"), Strings{"b.xps"});
  // Converted once only.
  EXPECT_EQ(FolderEntries(out_), (Strings{"a.png", "b.png"}));
  // The document the front end cannot read stays and is tried at every pass.
  const std::string log = Log();
  size_t tries = 0;
  for (size_t at = log.find("bad.xps"); at != std::string::npos; at = log.find("bad.xps", at + 1)) {
    ++tries;
  }
  EXPECT_EQ(tries, 2u) << log;
  EXPECT_EQ(page_.view.events.back(), "state 0");
  EXPECT_NE(std::find(page_.view.events.begin(), page_.view.events.end(), "finish stopped"),
            page_.view.events.end());
}

TEST_F(MonitorRunTest, AMoveNeverReplacesAFileAndTakesANumberedName) {
  Put("a.xps", enginetest::InchPagesXps(1));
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
  page_.run.intervalSeconds = 5;
  page_.run.stopInSleep = 1;
  page_.run.RunMonitorToEnd();
  // The flag is read before every second: no second sleep after the stop.
  EXPECT_EQ(page_.run.sleeps, 1);
  EXPECT_EQ(page_.run.stop.load(), 0);
  const Strings tail(page_.view.events.end() - 2, page_.view.events.end());
  EXPECT_EQ(tail, (Strings{"finish stopped", "state 0"}));
}

TEST_F(MonitorRunTest, NoIntervalMeansPassesBackToBack) {
  Put("a.xps", "");
  page_.run.interval = 1;
  page_.run.intervalSeconds = 0;
  int passes = 0;
  page_.view.onEvent = [&](const std::string& event) {
    if (event == "status ") ++passes;
    if (passes == 3) page_.run.stop = 1;
  };
  page_.run.RunMonitor();
  EXPECT_EQ(passes, 3);
  EXPECT_EQ(page_.run.sleeps, 0);
}

TEST_F(MonitorRunTest, AStoppedSinglePassRunsNoAction) {
  Put("a.xps", enginetest::InchPagesXps(1));
  Put("b.xps", enginetest::InchPagesXps(1));
  settings::Write(settings_, settings::kAfter, engine::kAfterOpenOutput);
  testsupport::FakeOpener opener;
  page_.view.onEvent = [&](const std::string& event) {
    if (event.rfind("status Current: ", 0) == 0) page_.run.stop = 1;
  };
  page_.run.RunMonitorToEnd();
  EXPECT_EQ(FolderEntries(out_).size(), 1u);
  EXPECT_FALSE(opener.Ran());
}

TEST_F(MonitorRunTest, DeleteOnSuccessDeletesOnlyCompleteDocuments) {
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
  for (int i = 0; i < 3; ++i) page_.run.ConvertMonitorFile(i);
  EXPECT_EQ(FolderEntries(in_), (Strings{"b.xps", "bad.xps"}));
  EXPECT_EQ(FolderEntries(out_), (Strings{"a.png", "b0001.png", "b0002.png", "b0002001.png"}));
  EXPECT_EQ(page_.run.logBuffer, "[Input]: " + in_ + "a.xps\r\n[Output]: " + out_ +
                                     "\r\n[State]: Succeed\r\n[Input]: " + in_ + "b.xps\r\n[Output]: " +
                                     out_ + "\r\n[State]: Failed\r\n[Input]: " + in_ +
                                     "bad.xps\r\n[State]: Failed\r\n");
}

TEST_F(MonitorRunTest, APageThatIsNotWrittenKeepsItsSource) {
  // The output folder lies inside a file: no page can be written.
  WriteFile(dir_ / "file", "x");
  page_.run.outputFolder = dir_ / "file/out/";
  Put("a.xps", enginetest::InchPagesXps(1));
  for (const int interval : {0, 1}) {
    page_.run.interval = interval;
    page_.run.deleteSource = 1 - interval;
    page_.run.MonitorPass();
    EXPECT_TRUE(FileExists(in_ + "a.xps")) << interval;
  }
  page_.run.FlushMonitorLog();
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
  page_.run.MonitorPass();
  EXPECT_TRUE(FileExists(in_ + deep + "a.xps"));
  EXPECT_EQ(FolderEntries(out_), Strings{});
  page_.run.FlushMonitorLog();
  EXPECT_NE(Log().find(LoggedEntry("[Input]", in_ + deep + "a.xps") + LoggedEntry("[State]", "Failed")),
            std::string::npos);
}

TEST_F(MonitorRunTest, TheLogFileGetsEveryPassWhenMonitoringEnds) {
  Put("a.xps", "");
  page_.run.interval = 1;
  page_.run.intervalSeconds = 1;
  page_.run.stopInSleep = 2;
  page_.run.RunMonitor();
  EXPECT_EQ(Log(), "");  // nothing yet: the buffer waits for the end
  page_.run.RunMonitorToEnd();  // stop is still set: the end of the run only
  const std::string log = Log();
  size_t times = 0;
  for (size_t at = log.find("[Time]"); at != std::string::npos; at = log.find("[Time]", at + 1)) {
    ++times;
  }
  EXPECT_EQ(times, 2u) << log;
  const std::string pass = LoggedEntry("[Input]", in_ + "a.xps") + LoggedEntry("[State]", "Failed");
  EXPECT_EQ(log.substr(log.size() - pass.size()), pass);
  EXPECT_TRUE(page_.run.logBuffer.empty());
}

TEST_F(MonitorRunTest, ImageOptionsComeFromTheSettings) {
  const std::string& file = settings_;
  settings::Write(file, settings::kImageType, engine::kImageJpeg);
  settings::Write(file, settings::kXDpi, 300);
  settings::Write(file, settings::kColorText, "256 Grayscale (8bits)");
  settings::Write(file, settings::kCompression, 5);
  settings::Write(file, settings::kSizeName, std::string(40, 's'));
  page_.run.LoadImageOptions();
  const engine::JobSettings& job = page_.run.job;
  EXPECT_EQ(job.type, engine::IsAllFormatsEdition() ? engine::kImageJpeg : engine::kImageTiff);
  EXPECT_EQ(job.xdpi, 300);
  EXPECT_EQ(job.ydpi, 150);
  EXPECT_EQ(job.colorText, "256 Grayscale (8bits)");
  EXPECT_EQ(job.compression, 5);
  EXPECT_EQ(job.sizeName, "");  // longer than its 31 bytes: refused, not cut
  EXPECT_EQ(job.width, 594);
  EXPECT_EQ(job.height, 842);
  EXPECT_EQ(job.jpegQuality, 75);
  EXPECT_EQ(job.tiffQuality, 75);
  EXPECT_EQ(job.multiPage, 0);
}

// The library's answers chosen through the stand-in.
class MonitorWithStandInTest : public MonitorRunTest {
 protected:
  void SetUp() override {
    MonitorRunTest::SetUp();
    page_.run.ReleaseRenderLibrary();
    page_.run.SetRenderLibraryPath(BRK_STAND_IN_LIBRARY);
    ASSERT_TRUE(page_.run.LoadRenderLibrary());
    module_ = dlopen(BRK_STAND_IN_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module_, nullptr);
    reset_ = reinterpret_cast<void (*)(int, int, int)>(dlsym(module_, "stand_in_reset"));
    closeResult_ = reinterpret_cast<void (*)(int)>(dlsym(module_, "stand_in_close_result"));
    record_ = reinterpret_cast<const char* (*)()>(dlsym(module_, "stand_in_record"));
  }
  void TearDown() override {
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
  reset_(ErrorOpenFailed, 1, 0);
  page_.run.MonitorPass();
  EXPECT_EQ(FolderEntries(in_ + "_failed"), (Strings{"a.xps", "a001.xps"}));
  EXPECT_EQ(ReadFile(in_ + "_failed/a.xps"), "an earlier one");
  EXPECT_EQ(std::string(record_()), "OpenDocument path null null\n");
}

TEST_F(MonitorWithStandInTest, APdfWithoutPagesCountsAsAFailedOpen) {
  Put("a.xps", enginetest::InchPagesXps(1));
  page_.run.interval = 1;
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
            "SetOption 7 1 " + out_ + " 0 0\n"
            "GetPageCount 7\n"
            "SetOption 7 11 null 1 0\n"
            "SetOption 7 2 a001 0 0\n"
            "ConvertPage 7 1 null\n"
            "ConvertPage 7 2 null\n"
            "CloseDocument 7\n");
}

TEST_F(MonitorWithStandInTest, AFailedPageFailsTheDocumentAfterItsLaterPagesAndKeepsTheSource) {
  for (const int multiPage : {0, 1}) {
    Put("a.xps", enginetest::InchPagesXps(1));
    page_.run.interval = 1;
    page_.run.job.type = multiPage ? engine::kImageTiff : engine::kImagePng;
    page_.run.job.multiPage = multiPage;
    reset_(7, 3, 2);
    page_.run.MonitorPass();
    const std::string record = record_();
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
  closeResult_(ErrorWriteFailed);
  page_.run.MonitorPass();
  EXPECT_TRUE(FileExists(in_ + "a.xps"));
  EXPECT_EQ(FolderEntries(in_ + "_converted"), Strings{});
  page_.run.FlushMonitorLog();
  EXPECT_NE(Log().find(LoggedEntry("[State]", "Failed")), std::string::npos);
  EXPECT_EQ(Log().find("Succeed"), std::string::npos);
}

}  // namespace

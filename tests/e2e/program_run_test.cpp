// The whole program as a user runs it: a portable copy with a hand-written
// "Settings.ini" that starts the folder monitor at once, headless. Each test
// checks what a user would look at afterwards: the images (opened with
// netpbm's and libtiff's own tools), the log file, the sources and the exit
// status.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/program_harness.h"
#include "tests/e2e/run_checks.h"
#include "tests/support/test_files.h"
#include "tests/support/xps_maker.h"

namespace {
namespace fs = std::filesystem;
using e2e::ExpectRedAndWhiteHalves;
using e2e::FileNames;
using e2e::LogEntry;
using e2e::MakeDocument;
using e2e::ParseLog;
using e2e::StatesByInput;
using testsupport::FileExists;
using testsupport::ReadFile;
using testsupport::WriteFile;

// The all-formats edition honours the stored image type; the other one
// always writes TIFF.
constexpr bool kAllFormats = std::string_view(BRK_EDITION) == "vantorx";

// A guard against a run that hangs, far above what a run takes.
constexpr int kRunLimitSeconds = 180;

struct Source {
  const char* name;
  int pages;  // 0: broken, the program cannot read it
};

// The documents the monitor must take, good and broken.
const Source kSources[] = {
    {"one.xps", 1},   {"three.xps", 3}, {"Upper.XPS", 1},
    {"empty.xps", 0}, {"text.xps", 0},  {"cut.xps", 0},
};

std::string BrokenBytes(const std::string& name) {
  if (name == "empty.xps") return std::string();
  if (name == "text.xps") return "This is a note, not a document.\n";
  const std::string whole = MakeDocument(2);
  return whole.substr(0, whole.size() * 3 / 5);  // cut.xps: a package cut short
}

std::string Stem(const std::string& name) { return name.substr(0, name.find('.')); }

// What libtiff's own tool reports of a TIFF file.
struct TiffFacts {
  int directories = 0;
  std::string compression;
};

TiffFacts ReadTiffFacts(const std::string& path) {
  TiffFacts facts;
  int status = -1;
  std::istringstream lines(testsupport::RunCommand({"tiffinfo", path}, &status));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("TIFF Directory at offset", 0) == 0) ++facts.directories;
    const size_t at = line.find("Compression Scheme: ");
    if (at != std::string::npos && facts.compression.empty()) {
      facts.compression = line.substr(at + 20);
    }
  }
  if (status != 0) facts.directories = -1;
  return facts;
}

class ProgramRun : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(app_);
    const std::string copied = e2e::CopyPortableProgram(app_);
    ASSERT_EQ(copied, "");
    PutSources();
  }

  // The documents of the input folder, and what is there besides them.
  void PutSources() {
    for (const std::string& folder : {in_, out_, logs_, in_ + "sub/"})
      fs::create_directories(folder);
    for (const Source& source : kSources) {
      const std::string bytes =
          source.pages > 0 ? MakeDocument(source.pages) : BrokenBytes(source.name);
      WriteFile(in_ + source.name, bytes);
      original_[source.name] = bytes;
    }
    // Not for the monitor: another extension, and a subfolder while
    // "Include Subfolder" is off.
    WriteFile(in_ + "notes.txt", "notes");
    WriteFile(in_ + "other.xpsx", MakeDocument(1));
    WriteFile(in_ + "sub/deep.xps", MakeDocument(1));
  }

  // The settings a user writes by hand for monitoring at program start.
  std::map<std::string, std::string> Settings(int repeat) const {
    return {
        {"autorun", "1"}, {"input", in_}, {"doutput", out_}, {"runsec", std::to_string(repeat)},
        {"second", "1"},  {"after", "5"}, {"log", "1"},      {"logpath", logs_},
        {"xdpi", "100"},  {"ydpi", "72"}, {"type", "4"},
    };
  }

  void WriteSettings(const std::map<std::string, std::string>& values) const {
    e2e::WriteSettings(app_, {values.begin(), values.end()});
  }

  std::string Extension() const { return kAllFormats ? ".png" : ".tif"; }

  // The images a good document gives, one per page.
  std::vector<std::string> ImagesOf(const Source& source) const {
    if (source.pages == 1) return {Stem(source.name) + Extension()};
    std::vector<std::string> names;
    for (int page = 1; page <= source.pages; ++page) {
      char number[16];
      std::snprintf(number, sizeof number, "%04d", page);
      names.push_back(Stem(source.name) + number + Extension());
    }
    return names;
  }

  std::set<std::string> ExpectedImages() const {
    std::set<std::string> names;
    for (const Source& source : kSources) {
      if (source.pages == 0) continue;
      for (const std::string& name : ImagesOf(source)) names.insert(name);
    }
    return names;
  }

  // Runs the program to its end and returns its exit status.
  int RunToExit(e2e::ProgramProcess& program) {
    int status = -1;
    EXPECT_TRUE(program.started());
    EXPECT_TRUE(program.WaitForExit(kRunLimitSeconds, &status))
        << "the program did not end; it wrote:\n"
        << program.Output();
    return status;
  }

  void ExpectLogStates(const std::string& logText, const std::string& folderOf) {
    const std::vector<LogEntry> entries = ParseLog(logText);
    const std::map<std::string, std::string> states = StatesByInput(entries);
    std::map<std::string, std::string> expected;
    for (const Source& source : kSources) {
      expected[folderOf + source.name] = source.pages > 0 ? "Succeed" : "Failed";
    }
    EXPECT_EQ(states, expected) << logText;
  }

  testsupport::TempDir root_;
  // A folder name with a space, as users have them.
  const std::string app_ = root_ / "Portable Corvanel/";
  const std::string in_ = root_ / "in/";
  const std::string out_ = root_ / "out/";
  const std::string logs_ = root_ / "logs/";
  std::map<std::string, std::string> original_;
};

TEST_F(ProgramRun, SinglePassConvertsTheFolderLogsAndExits) {
  WriteSettings(Settings(0));
  const std::string logBefore = e2e::TodaysLogName("Monitor_");
  e2e::ProgramProcess program(app_ + "brackenfold", root_ / "session/");
  ASSERT_EQ(RunToExit(program), 0) << program.Output();

  // Every good document gave its images, readable, of the right size and
  // drawing; the broken and the ignored ones gave nothing.
  EXPECT_EQ(FileNames(out_), ExpectedImages());
  for (const std::string& name : ExpectedImages()) ExpectRedAndWhiteHalves(out_ + name);
  if (!kAllFormats) {
    // The stored compression is the "Packbits" radio, written as PackBits.
    EXPECT_EQ(ReadTiffFacts(out_ + "one.tif").compression, "PackBits");
  }

  // The sources stay where they are, unchanged; no folder was made for moves.
  for (const auto& [name, bytes] : original_) EXPECT_EQ(ReadFile(in_ + name), bytes) << name;
  EXPECT_FALSE(FileExists(in_ + "_converted"));
  EXPECT_FALSE(FileExists(in_ + "_failed"));

  std::string logName = e2e::TodaysLogName("Monitor_");
  if (!FileExists(logs_ + logName)) logName = logBefore;  // the run passed midnight
  const std::string log = ReadFile(logs_ + logName);
  ASSERT_FALSE(log.empty()) << "no log " << logName << " in " << logs_;
  ExpectLogStates(log, in_);
  int times = 0;
  for (const LogEntry& entry : ParseLog(log)) times += entry.tag == "[Time]";
  EXPECT_EQ(times, 1);
  EXPECT_EQ(program.OpenCalls(), "");
  // The process's temporary PDF went with it.
  EXPECT_EQ(FileNames(program.temporaryFolder() + "brackenfold-" + std::to_string(getuid())),
            std::set<std::string>{});
}

TEST_F(ProgramRun, MultiPageTiffsAndDeletedSources) {
  auto settings = Settings(0);
  settings["type"] = "6";
  settings["multpage"] = "1";
  settings["del_success"] = "1";
  settings["log"] = "0";
  WriteSettings(settings);
  e2e::ProgramProcess program(app_ + "brackenfold", root_ / "session/");
  ASSERT_EQ(RunToExit(program), 0) << program.Output();

  // The monitor numbers its multi-page files even when the plain name is
  // free; each holds every page of its document.
  std::set<std::string> expected;
  for (const Source& source : kSources) {
    if (source.pages == 0) continue;
    const std::string name = Stem(source.name) + "001.tif";
    expected.insert(name);
    EXPECT_EQ(ReadTiffFacts(out_ + name).directories, source.pages) << name;
    ExpectRedAndWhiteHalves(out_ + name);
  }
  EXPECT_EQ(FileNames(out_), expected);

  // Converted sources are deleted, the broken ones stay as they were.
  for (const Source& source : kSources) {
    if (source.pages > 0) {
      EXPECT_FALSE(FileExists(in_ + source.name)) << source.name;
    } else {
      EXPECT_EQ(ReadFile(in_ + source.name), original_[source.name]) << source.name;
    }
  }
  // Logging is off: no log file.
  EXPECT_EQ(FileNames(logs_), std::set<std::string>{});
}

// Where a source is now, and whether its bytes are intact: in place, moved
// into "_converted" or "_failed", or "lost".
std::string WhereIs(const std::string& folder, const std::string& name, const std::string& bytes) {
  for (const char* place : {"", "_converted/", "_failed/"}) {
    const std::string path = folder + place + name;
    if (!FileExists(path)) continue;
    if (ReadFile(path) != bytes) return "changed";
    return *place ? place : "in place";
  }
  return "lost";
}

TEST_F(ProgramRun, RepeatedPassesMoveSourcesAndTakeNewDocuments) {
  WriteSettings(Settings(1));
  e2e::ProgramProcess program(app_ + "brackenfold", root_ / "session/");
  ASSERT_TRUE(program.started());

  auto goodOnesMoved = [&] {
    for (const Source& source : kSources) {
      if (source.pages > 0 && !FileExists(in_ + "_converted/" + source.name)) return false;
    }
    return true;
  };
  ASSERT_TRUE(e2e::WaitUntil(kRunLimitSeconds, goodOnesMoved))
      << "sources left: " << ::testing::PrintToString(FileNames(in_)) << "\n"
      << program.Output();

  // A document dropped into the folder while monitoring goes on is taken by
  // a later pass. It arrives under its final name in one step.
  const std::string late = MakeDocument(1);
  WriteFile(root_ / "late.xps", late);
  fs::rename(root_ / "late.xps", in_ + "late.xps");
  ASSERT_TRUE(e2e::WaitUntil(kRunLimitSeconds, [&] {
    return FileExists(in_ + "_converted/late.xps") && FileExists(out_ + "late" + Extension());
  })) << program.Output();
  EXPECT_TRUE(program.Running()) << "monitoring ended by itself\n" << program.Output();
  program.Terminate();

  // No source is lost or changed: the good ones are in "_converted", the
  // broken ones in place (the front end refused them) or in "_failed".
  for (const Source& source : kSources) {
    const std::string where = WhereIs(in_, source.name, original_[source.name]);
    if (source.pages > 0) {
      EXPECT_EQ(where, "_converted/") << source.name;
    } else {
      EXPECT_TRUE(where == "in place" || where == "_failed/") << source.name << ": " << where;
    }
  }
  EXPECT_EQ(WhereIs(in_, "late.xps", late), "_converted/");

  // Each good document was converted once: its images, and nothing more.
  std::set<std::string> expected = ExpectedImages();
  expected.insert("late" + Extension());
  EXPECT_EQ(FileNames(out_), expected);
  for (const std::string& name : expected) ExpectRedAndWhiteHalves(out_ + name);
  // Not scanned: the subfolder, the other extension.
  EXPECT_TRUE(FileExists(in_ + "sub/deep.xps"));
  EXPECT_TRUE(FileExists(in_ + "other.xpsx"));
}

// The regular files left anywhere below `folder`.
std::vector<std::string> FilesBelow(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  }
  return files;
}

TEST_F(ProgramRun, ATerminationSignalEndsMonitoringAsExitProgramDoes) {
  for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
    PutSources();
    WriteSettings(Settings(1));
    const std::string session = root_ / ("session-" + std::to_string(number) + "/");
    e2e::ProgramProcess program(app_ + "brackenfold", session);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(e2e::WaitUntil(kRunLimitSeconds, [&] {
      return FileExists(in_ + "_converted/one.xps") && FileExists(in_ + "_converted/three.xps") &&
             FileExists(in_ + "_converted/Upper.XPS");
    })) << program.Output();
    program.Signal(number);
    int status = -1;
    ASSERT_TRUE(program.WaitForExit(kRunLimitSeconds, &status)) << number;
    EXPECT_EQ(status, 0) << number << "\n" << program.Output();

    // The log of the session was written: every good document succeeded.
    const std::string logText = ReadFile(logs_ + e2e::TodaysLogName("Monitor_"));
    const std::map<std::string, std::string> states = StatesByInput(ParseLog(logText));
    for (const Source& source : kSources) {
      if (source.pages == 0) continue;
      const auto found = states.find(in_ + source.name);
      ASSERT_NE(found, states.end()) << number << " " << source.name << "\n" << logText;
      EXPECT_EQ(found->second, "Succeed") << number << " " << source.name;
    }
    // Nothing of the run is left in the temporary folders.
    EXPECT_EQ(FilesBelow(program.temporaryFolder()), std::vector<std::string>{}) << number;
    EXPECT_EQ(FilesBelow(program.runtimeFolder()), std::vector<std::string>{}) << number;

    // The next case starts from the same sources.
    fs::remove_all(in_);
    fs::remove_all(out_);
    fs::remove_all(logs_);
  }
}

TEST_F(ProgramRun, ATerminationSignalDuringAPageDoesNotWaitForTheNextOne) {
  // One document: page 1 takes the renderer a few seconds at 300 dpi,
  // page 2 minutes. The library's thread starts drawing page 2 ahead just
  // before page 1 is drawn; the signal comes then.
  fs::remove_all(in_);
  fs::create_directories(in_);
  WriteFile(in_ + "heavy.xps", testsupport::XpsCurvesPages(250, 30000));
  auto settings = Settings(1);
  settings["xdpi"] = "300";
  settings["ydpi"] = "300";
  WriteSettings(settings);
  e2e::ProgramProcess program(app_ + "brackenfold", root_ / "session/");
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(e2e::WaitUntil(kRunLimitSeconds, [&] {
    return testsupport::HasThreadNamed(program.pid(), "rastello-ahead");
  })) << program.Output();

  program.Signal(SIGTERM);
  // A guard far above page 1's time and far below page 2's.
  int status = -1;
  ASSERT_TRUE(program.WaitForExit(30, &status)) << "the program went on after the signal";
  EXPECT_EQ(status, 0) << program.Output();
  // Page 1 was finished, page 2 abandoned.
  EXPECT_EQ(FileNames(out_), std::set<std::string>{"heavy0001" + Extension()});
  EXPECT_TRUE(FileExists(in_ + "heavy.xps"));
}

}  // namespace

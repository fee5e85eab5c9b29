// The whole program as a user runs it: a portable copy with a hand-written
// "Settings.ini" that starts the folder monitor at once, headless. Each test
// checks what a user would look at afterwards: the images (opened with
// netpbm's and libtiff's own tools), the log file, the sources and the exit
// status.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/program_harness.h"
#include "tests/e2e/run_checks.h"
#include "tests/support/ordinary_user.h"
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

  // Keys that the hand-written settings lack and that the pages write when
  // the program ends as its close ends it: the options page, the file list
  // and (once it has been shown) the monitor page.
  void ExpectSettingsSavedByEveryPage(bool monitorShown) const {
    const std::string text = ReadFile(app_ + "Settings.ini");
    EXPECT_NE(text.find("\r\nexists=2\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\noutMode=0\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("\r\nkeepsub=0\r\n") != std::string::npos, monitorShown) << text;
  }

  // The text of every monitor log in `folder`, by date (a run may pass
  // midnight).
  static std::string MonitorLogs(const std::string& folder) {
    std::string text;
    for (const std::string& name : FileNames(folder)) {
      if (name.rfind("Monitor_", 0) == 0) text += ReadFile(folder + name);
    }
    return text;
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

TEST_F(ProgramRun, ALogThatCannotBeWrittenIsSaidOnceAndTheRunGoesOn) {
  const std::string noOrdinaryUser = testsupport::OrdinaryUserUnavailable();
  const struct {
    const char* what;
    std::string folder;          // the log folder
    std::function<void()> make;  // what stands in its way
    const char* reason;
    bool ordinaryUser = false;  // run as an ordinary user
  } cases[] = {
      {"a log folder that cannot be made", root_ / "a-file/logs/",
       [&] { WriteFile(root_ / "a-file", "not a folder"); }, "Not a directory"},
      {"a log folder that may not be written", logs_, [&] { chmod(logs_.c_str(), 0555); },
       "Permission denied", true},
  };
  bool skipped = false;
  for (const auto& run : cases) {
    SCOPED_TRACE(run.what);
    if (run.ordinaryUser && !noOrdinaryUser.empty()) {
      skipped = true;
      continue;
    }
    fs::remove_all(out_);
    fs::create_directories(out_);
    auto settings = Settings(0);
    settings["logpath"] = run.folder;
    WriteSettings(settings);
    if (run.ordinaryUser) testsupport::GiveToOrdinaryUser(root_.path());
    run.make();
    // Headless, also where the tests have an X server (there the message
    // would wait in its box); a private folder of each case's own, which the
    // program's user owns.
    e2e::ProgramProcess program(
        app_ + "brackenfold", root_ / ("session-" + std::to_string(&run - cases) + "/"),
        std::vector<std::string>{"QT_QPA_PLATFORM=offscreen"}, run.ordinaryUser);
    // The run does its work all the same.
    ASSERT_EQ(RunToExit(program), 0) << program.Output();
    EXPECT_EQ(FileNames(out_), ExpectedImages());
    // Every flush of the run (at its start, after the pass, at its end)
    // failed; one line says so.
    const std::string output = program.Output();
    const std::string start =
        "brackenfold: The log cannot be written to " + run.folder + "Monitor_";
    const std::string end = std::string(".log: ") + run.reason + "\n";
    const size_t at = output.find("brackenfold: ");
    ASSERT_NE(at, std::string::npos) << output;
    EXPECT_EQ(output.find("brackenfold: ", at + 1), std::string::npos) << output;
    const std::string line = output.substr(at, output.find('\n', at) + 1 - at);
    EXPECT_EQ(line.rfind(start, 0), 0u) << line;
    EXPECT_TRUE(line.size() > end.size() &&
                line.compare(line.size() - end.size(), end.size(), end) == 0)
        << line;
    chmod(logs_.c_str(), 0755);
  }
  if (skipped) GTEST_SKIP() << "the cases of an ordinary user: " << noOrdinaryUser;
}

TEST_F(ProgramRun, APassThatCannotListTheFolderSaysSoInTheLogAndMonitoringGoesOn) {
  WriteSettings(Settings(1));
  e2e::ProgramProcess program(app_ + "brackenfold", root_ / "session/");
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(e2e::WaitUntil(kRunLimitSeconds, [&] {
    return FileExists(in_ + "_converted/one.xps");
  })) << program.Output();
  // The folder goes (a share unmounted, say) and a file takes its name.
  const std::string away = root_ / "in-away/";
  fs::rename(in_, away);
  WriteFile(root_ / "in", "not a folder");
  const std::string note = "[Note]: The folder " + in_ + " cannot be listed: Not a directory\r\r\n";
  ASSERT_TRUE(e2e::WaitUntil(kRunLimitSeconds,
                             [&] { return MonitorLogs(logs_).find(note) != std::string::npos; }))
      << MonitorLogs(logs_) << "\n"
      << program.Output();
  // It comes back with a new document, which a later pass converts.
  fs::remove(root_ / "in");
  WriteFile(away + "new.xps", MakeDocument(1));
  fs::rename(away, in_);
  ASSERT_TRUE(
      e2e::WaitUntil(kRunLimitSeconds, [&] { return FileExists(in_ + "_converted/new.xps"); }))
      << MonitorLogs(logs_) << "\n"
      << program.Output();
  ASSERT_EQ(program.EndWithSignal(SIGTERM, kRunLimitSeconds), 0) << program.Output();
  const std::string log = MonitorLogs(logs_);
  EXPECT_EQ(log.find(note), log.rfind(note)) << log;
  EXPECT_EQ(StatesByInput(ParseLog(log)).at(in_ + "new.xps"), "Succeed") << log;
  EXPECT_EQ(FileNames(out_).count("new" + Extension()), 1u);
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

// GhostPDL reads its output file's name as a format: a '%' in the path of
// the temporary folder must reach it as a plain character.
TEST_F(ProgramRun, ATemporaryFolderWithAPercentSignInItsPathServesAsAnyOther) {
  for (const char* name : {"t%d", "t%s", "t%%", "t%"}) {
    PutSources();
    WriteSettings(Settings(0));
    // The program's TMPDIR is the folder "tmp" in there.
    const std::string session = root_ / (std::string(name) + "/");
    e2e::ProgramProcess program(app_ + "brackenfold", session);
    ASSERT_EQ(program.temporaryFolder(), session + "tmp/");
    ASSERT_EQ(RunToExit(program), 0) << name << "\n" << program.Output();
    EXPECT_EQ(FileNames(out_), ExpectedImages()) << name;
    for (const std::string& image : ExpectedImages()) ExpectRedAndWhiteHalves(out_ + image);
    ExpectLogStates(ReadFile(logs_ + e2e::TodaysLogName("Monitor_")), in_);
    EXPECT_EQ(FileNames(program.temporaryFolder()), std::set<std::string>{}) << name;

    fs::remove_all(in_);
    fs::remove_all(out_);
    fs::remove_all(logs_);
  }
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

TEST_F(ProgramRun, ATerminationSignalEndsMonitoringAsTheCloseDoes) {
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
    ASSERT_EQ(program.EndWithSignal(number, kRunLimitSeconds), 0) << number << "\n"
                                                                  << program.Output();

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
    // The program ended as its close ends it: every page wrote its settings.
    ExpectSettingsSavedByEveryPage(true);

    // The next case starts from the same sources.
    fs::remove_all(in_);
    fs::remove_all(out_);
    fs::remove_all(logs_);
  }
}

TEST_F(ProgramRun, ATerminationSignalWhileIdleSavesTheSettingsAsTheCloseDoes) {
  e2e::WriteSettings(app_, {{"xdpi", "120"}});
  e2e::ProgramProcess program(app_ + "brackenfold", root_ / "session/");
  ASSERT_TRUE(program.started());
  // The file list has made its default destination: the window is up.
  const std::string destination =
      program.home() + "Tarnwick/" + (kAllFormats ? "Brackenfold/" : "Corvanel/");
  ASSERT_TRUE(e2e::WaitUntil(kRunLimitSeconds, [&] { return FileExists(destination); }))
      << program.Output();
  ASSERT_EQ(program.EndWithSignal(SIGTERM, kRunLimitSeconds), 0) << program.Output();
  ExpectSettingsSavedByEveryPage(false);
  const std::string text = ReadFile(app_ + "Settings.ini");
  EXPECT_NE(text.find("\r\nxdpi=120\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\noutput=" + destination + "\r\n"), std::string::npos) << text;
}

TEST_F(ProgramRun, AskAlwaysWithNobodyToAnswerTakesTheNumberedNameAndSaysSo) {
  auto settings = Settings(0);
  settings["exists"] = "0";
  WriteSettings(settings);
  const std::string taken = out_ + "one" + Extension();
  WriteFile(taken, "taken");
  // Headless, also where the tests have an X server.
  e2e::ProgramProcess program(app_ + "brackenfold", root_ / "session/",
                              std::vector<std::string>{"QT_QPA_PLATFORM=offscreen"});
  ASSERT_EQ(RunToExit(program), 0) << program.Output();

  // Answered as Cancel: the numbered name, the existing file untouched.
  EXPECT_EQ(ReadFile(taken), "taken");
  ExpectRedAndWhiteHalves(out_ + "one001" + Extension());
  // The log says so between the document's entries.
  const std::vector<LogEntry> entries = ParseLog(MonitorLogs(logs_));
  auto input = std::find_if(entries.begin(), entries.end(), [&](const LogEntry& entry) {
    return entry.tag == "[Input]" && entry.value == in_ + "one.xps";
  });
  ASSERT_NE(input, entries.end()) << MonitorLogs(logs_);
  std::vector<std::string> tags;
  std::string note;
  for (auto entry = input + 1; entry != entries.end(); ++entry) {
    tags.push_back(entry->tag);
    if (entry->tag == "[Note]") note = entry->value;
    if (entry->tag == "[State]") {
      EXPECT_EQ(entry->value, "Succeed");
      break;
    }
  }
  EXPECT_EQ(tags, (std::vector<std::string>{"[Output]", "[Note]", "[State]"}));
  EXPECT_EQ(note.rfind(taken, 0), 0u) << note;
  EXPECT_NE(note.find("answered as Cancel"), std::string::npos) << note;
}

TEST_F(ProgramRun, RepeatedPassesWriteTheLogAsEachPassEnds) {
  WriteSettings(Settings(1));
  e2e::ProgramProcess program(app_ + "brackenfold", root_ / "session/");
  ASSERT_TRUE(program.started());
  // While monitoring goes on, the log file already tells how every document
  // went; the broken ones stay and are tried again at every pass.
  auto everyDocumentLogged = [&] {
    const auto states = StatesByInput(ParseLog(MonitorLogs(logs_)));
    for (const Source& source : kSources) {
      const auto found = states.find(in_ + source.name);
      if (found == states.end()) return false;
      if (source.pages > 0 && found->second != "Succeed") return false;
    }
    return true;
  };
  ASSERT_TRUE(e2e::WaitUntil(kRunLimitSeconds, everyDocumentLogged)) << "log so far:\n"
                                                                     << MonitorLogs(logs_) << "\n"
                                                                     << program.Output();
  EXPECT_TRUE(program.Running()) << program.Output();
  const std::string whileMonitoring = MonitorLogs(logs_);

  ASSERT_EQ(program.EndWithSignal(SIGTERM, kRunLimitSeconds), 0) << program.Output();
  // The end adds to what the passes wrote and writes nothing twice: each
  // good document is logged once.
  const std::string atEnd = MonitorLogs(logs_);
  EXPECT_EQ(atEnd.compare(0, whileMonitoring.size(), whileMonitoring), 0) << atEnd;
  const auto states = StatesByInput(ParseLog(atEnd));
  for (const Source& source : kSources) {
    if (source.pages > 0) {
      EXPECT_EQ(states.at(in_ + source.name), "Succeed") << source.name;
    }
  }
}

TEST_F(ProgramRun, FoldersWhoseNamesAreNotUtf8KeepTheirBytes) {
  // Latin-1 names, as an older system or a copied disk leaves them.
  const std::string in = root_ / "in\xe9/";
  const std::string out = root_ / "out\xe9/";
  const std::string list = root_ / "list\xe9/";
  const std::string logs = root_ / "logs\xe9/";
  for (const std::string& folder : {in, out, list, logs}) fs::create_directories(folder);
  WriteFile(in + "one.xps", MakeDocument(1));
  auto settings = Settings(1);
  settings["input"] = in;
  settings["doutput"] = out;
  settings["logpath"] = logs;
  settings["output"] = list;
  settings["outMode"] = "1";
  WriteSettings(settings);
  e2e::ProgramProcess program(app_ + "brackenfold", root_ / "session/");
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(e2e::WaitUntil(kRunLimitSeconds, [&] {
    const auto states = StatesByInput(ParseLog(MonitorLogs(logs)));
    return states.count(in + "one.xps") != 0;
  })) << program.Output();
  ASSERT_EQ(program.EndWithSignal(SIGTERM, kRunLimitSeconds), 0) << program.Output();

  // Monitored: converted into its output folder, moved, logged.
  ExpectRedAndWhiteHalves(out + "one" + Extension());
  EXPECT_TRUE(FileExists(in + "_converted/one.xps"));
  EXPECT_EQ(StatesByInput(ParseLog(MonitorLogs(logs))).at(in + "one.xps"), "Succeed");
  // Written back at the end as they were read, byte for byte.
  const std::string text = ReadFile(app_ + "Settings.ini");
  for (const auto& [key, value] : std::map<std::string, std::string>{
           {"input", in}, {"doutput", out}, {"logpath", logs}, {"output", list}}) {
    EXPECT_NE(text.find("\r\n" + key + "=" + value + "\r\n"), std::string::npos) << key << "\n"
                                                                                 << text;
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

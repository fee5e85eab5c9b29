// What the tests of whole runs share: recording fakes of the two pages,
// documents made by the tests, and readers of what a run wrote.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/job_settings.h"
#include "engine/list_run.h"
#include "engine/monitor_run.h"
#include "engine/run_view.h"
#include "engine/temporary_pdf.h"
#include "tests/engine/private_bus.h"
#include "tests/support/test_files.h"

namespace enginetest {

// Records every call as one line of text, e.g. "cell 0 2 Completed". A test
// can act on each line as it comes (to press Stop at a chosen moment).
template <typename Base>
class RecordingView : public Base {
 public:
  std::vector<std::string> events;
  std::function<void(const std::string&)> onEvent;
  // The answer of the save dialog: OK with `savePath`, or Cancel.
  bool saveAnswer = false;
  std::string savePath;
  // Whether anyone could answer the save dialog.
  bool someoneCanAnswer = true;

  void ShowMessage(const std::string& text, const std::string& caption,
                   engine::MessageIcon icon) override {
    Add("message " + caption + ": " + text + (icon == engine::MessageIcon::kStop ? " (stop)" : ""));
  }
  void ShowProblem(const std::string& text) override { Add("problem " + text); }
  void RequestMainWindowClose() override { Add("close"); }
  void SetConvertingState(int state) override { Add("state " + std::to_string(state)); }
  bool AskSavePath(const std::string& filter, const std::string& title,
                   std::string* chosenPath) override {
    Add("ask " + filter + " " + title);
    if (saveAnswer) *chosenPath = savePath;
    return saveAnswer;
  }
  bool SomeoneCanAnswer() override { return someoneCanAnswer; }

 protected:
  void Add(const std::string& event) {
    events.push_back(event);
    if (onEvent) onEvent(event);
  }
};

class RecordingListView : public RecordingView<engine::ListRunView> {
 public:
  std::string destination;

  void SetListCell(int row, int column, const std::string& text) override {
    Add("cell " + std::to_string(row) + " " + std::to_string(column) + " " + text);
  }
  void SelectListItem(int row) override { Add("select " + std::to_string(row)); }
  std::string DestinationText() override { return destination; }
  void FinishBatchControls() override { Add("finish"); }

  // The texts written into the status column of `row`, in order.
  std::vector<std::string> Statuses(int row) const;
};

class RecordingMonitorView : public RecordingView<engine::MonitorRunView> {
 public:
  void SetStatusLine(const std::string& text) override { Add("status " + text); }
  void FinishMonitorControls(bool stopped) override {
    Add(std::string("finish ") + (stopped ? "stopped" : "ended"));
  }
};

// A run with its page; the page comes first, as the run refers to it.
struct ListPage {
  RecordingListView view;
  engine::ListRun run{view};
};

// The monitor's test page counts the sleeps between passes instead of
// sleeping, and can press Stop in one of them.
class CountingMonitorRun : public engine::MonitorRun {
 public:
  using engine::MonitorRun::MonitorRun;
  int sleeps = 0;
  int stopInSleep = 0;            // 1-based; 0: never
  std::function<void()> onSleep;  // called in each sleep
  // Called with a document's path once the run holds it, as the last step
  // before its front end starts.
  std::function<void(const std::string&)> beforeFrontEnd;

 protected:
  void SleepMilliseconds(int milliseconds) override;
  bool CanTakeSourceAway(const std::string& source) override;
};

struct MonitorPage {
  RecordingMonitorView view;
  CountingMonitorRun run{view};
};

// Small XPS documents: `pages` pages of one inch square, each with a red
// square, so that a page is 72 x 72 pixels at 72 dpi.
std::string InchPagesXps(int pages);
// A package whose second page is not well-formed.
std::string MalformedPageXps();

// The job of most tests: PNG, 24 bits, 72 dpi.
engine::JobSettings PngJob();

// The path of the real library in the build.
std::string RealLibrary();

// The log file the runs would write today into `folder`.
std::string TodaysLog(const std::string& folder, const char* prefix);

// The bytes a log entry leaves in a log file: each "\n" of "<tag>: <value>\r\n"
// becomes "\r\n".
std::string LoggedEntry(const std::string& tag, const std::string& value);

// The start of every whole-run test: the page bound to the real library,
// the PNG job, and logging on into logs_.
template <typename Page>
class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::kRealBusUnreachable);
    page_.run.SetSettingsPath(settings_);
    page_.run.SetRenderLibraryPath(RealLibrary());
    ASSERT_TRUE(page_.run.LoadRenderLibrary());
    page_.run.job = PngJob();
    page_.run.logFlag = 1;
    page_.run.logFolder = logs_;
  }
  void TearDown() override { engine::RemoveTemporaryPdf(); }

  testsupport::TempDir dir_;
  const std::string settings_ = dir_ / "Settings.ini";
  const std::string logs_ = dir_ / "logs/";
  Page page_;
};

}  // namespace enginetest

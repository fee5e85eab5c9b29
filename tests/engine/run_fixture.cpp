/*
 * Implements the shared test helpers: the status filter of the list view, a monitor run that
 * counts its sleeps instead of waiting, small XPS packages, the default PNG job and the names and
 * bytes of log files.
 */
#include "tests/engine/run_fixture.h"

#include <ctime>

#include "engine/run_log.h"
#include "tests/support/xps_maker.h"

namespace enginetest {

std::vector<std::string> RecordingListView::Statuses(int row) const {
  // The trailing space keeps row 1 from matching "cell 12 2 …"; "cell 0 2 Completed" yields
  // "Completed".
  const std::string prefix = "cell " + std::to_string(row) + " 2 ";
  std::vector<std::string> texts;
  for (const std::string& event : events) {
    if (event.rfind(prefix, 0) == 0) texts.push_back(event.substr(prefix.size()));
  }
  return texts;
}

void CountingMonitorRun::SleepMilliseconds(int milliseconds) {
  // Counting before the comparison means the first sleep is 1, so a stopInSleep of 0 never
  // matches.
  ++sleeps;
  if (onSleep) onSleep();
  if (sleeps == stopInSleep) stop = 1;
}

bool CountingMonitorRun::CanTakeSourceAway(const std::string& source) {
  // The hook runs before the base class makes its decision.
  if (beforeFrontEnd) beforeFrontEnd(source);
  return MonitorRun::CanTakeSourceAway(source);
}

std::string InchPagesXps(int pages) {
  std::vector<testsupport::XpsPage> list;
  for (int i = 0; i < pages; ++i) {
    list.push_back({96, 96, testsupport::XpsRectangle(24, 24, 48, 48, "#FFFF0000")});
  }
  return testsupport::MakeXps(list);
}

std::string MalformedPageXps() {
  return testsupport::MakeXps({{96, 96, testsupport::XpsRectangle(24, 24, 48, 48, "#FFFF0000")},
                               {96, 96, "<Path Data=\"M 0,0 L 10,10\"><Broken"}});
}

engine::JobSettings PngJob() {
  engine::JobSettings job;
  job.type = engine::kImagePng;
  job.colorText = "High Color (24bits)";
  job.xdpi = 72;
  job.ydpi = 72;
  job.jpegQuality = 75;
  job.tiffQuality = 75;
  return job;
}

std::string RealLibrary() { return testsupport::BinaryDir() + "librastello.so"; }

std::string TodaysLog(const std::string& folder, const char* prefix) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return folder + engine::LogFileName(prefix, local);
}

std::string LoggedEntry(const std::string& tag, const std::string& value) {
  std::string text;
  // The trailing "\r\n" itself gets a '\r' inserted, so tag "a" and value "b" give "a: b\r\r\n".
  for (char c : tag + ": " + value + "\r\n") {
    if (c == '\n') text += '\r';
    text += c;
  }
  return text;
}

}  // namespace enginetest

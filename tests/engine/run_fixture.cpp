#include "tests/engine/run_fixture.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <sstream>

#include "engine/run_log.h"
#include "tests/support/xps_maker.h"

namespace enginetest {

std::vector<std::string> RecordingListView::Statuses(int row) const {
  const std::string prefix = "cell " + std::to_string(row) + " 2 ";
  std::vector<std::string> texts;
  for (const std::string& event : events) {
    if (event.rfind(prefix, 0) == 0) texts.push_back(event.substr(prefix.size()));
  }
  return texts;
}

void CountingMonitorRun::SleepMilliseconds(int milliseconds) {
  ++sleeps;
  if (sleeps == stopInSleep) stop = 1;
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

std::pair<int, int> ImageSize(const std::string& path) {
  const std::string extension = std::filesystem::path(path).extension().string();
  int status = -1;
  if (extension == ".tif") {
    const std::string info = testsupport::RunCommand({"tiffinfo", path}, &status);
    const size_t at = info.find("Image Width: ");
    if (status != 0 || at == std::string::npos) return {-1, -1};
    std::istringstream in(info.substr(at));
    std::string word;
    int width = -1;
    int height = -1;
    in >> word >> word >> width >> word >> word >> height;
    return {width, height};
  }
  const char* reader = extension == ".png" ? "pngtopnm" : extension == ".jpg" ? "jpegtopnm" : nullptr;
  if (reader == nullptr) return {-1, -1};
  const std::string pnm = testsupport::RunCommand({reader, path}, &status);
  if (status != 0 || pnm.size() < 2 || pnm[0] != 'P') return {-1, -1};
  std::istringstream in(pnm.substr(2, 100));
  int width = -1;
  int height = -1;
  in >> width >> height;
  return {width, height};
}

int TiffPages(const std::string& path) {
  int status = -1;
  const std::string info = testsupport::RunCommand({"tiffinfo", path}, &status);
  if (status != 0) return -1;
  int pages = 0;
  for (size_t at = info.find("TIFF Directory at"); at != std::string::npos;
       at = info.find("TIFF Directory at", at + 1)) {
    ++pages;
  }
  return pages;
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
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
  for (char c : tag + ": " + value + "\r\n") {
    if (c == '\n') text += '\r';
    text += c;
  }
  return text;
}

}  // namespace enginetest

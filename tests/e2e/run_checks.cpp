/*
 * Builds the end-to-end tests' inputs and checks their outputs. MakeDocument gives an XPS document
 * for the program to render, and ExpectRedAndWhiteHalves reads a rendered page back through
 * ReadImage and samples it. ParseLog splits log text into tag and value entries, which
 * StatesByInput folds into one state per input.
 */
#include "tests/e2e/run_checks.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <sstream>

#include "tests/support/xps_maker.h"

namespace e2e {
namespace fs = std::filesystem;

std::string MakeDocument(int pages) {
  std::vector<testsupport::XpsPage> list;
  for (int i = 0; i < pages; ++i) {
    // Each page gets one opaque red rectangle over its left half only.
    list.push_back({kPageWidth, kPageHeight,
                    testsupport::XpsRectangle(0, 0, kPageWidth / 2, kPageHeight, "#FFFF0000")});
  }
  return testsupport::MakeXps(list);
}

std::set<std::string> FileNames(const std::string& folder) {
  std::set<std::string> names;
  std::error_code error;
  // The error_code overload turns a missing folder into an empty set instead of an exception.
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::string TodaysLogName(const std::string& prefix) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char name[64];
  // tm counts years from 1900 and months from 0; month and day get two digits each.
  std::snprintf(name, sizeof name, "%d_%02d_%02d.log", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday);
  return prefix + name;
}

std::vector<LogEntry> ParseLog(const std::string& text) {
  std::vector<LogEntry> entries;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t colon = line.find(": ");
    if (line.empty() || colon == std::string::npos) continue;
    // Splits at the first ": " only, so a value may contain ": " itself.
    entries.push_back({line.substr(0, colon), line.substr(colon + 2)});
  }
  return entries;
}

std::map<std::string, std::string> StatesByInput(const std::vector<LogEntry>& entries) {
  std::map<std::string, std::string> states;
  std::string current;
  for (const LogEntry& entry : entries) {
    if (entry.tag == "[Input]") {
      current = entry.value;
      // A repeated input stays "twice", since only "?" is ever replaced.
      states[current] = states.count(current) ? "twice" : "?";
    } else if (entry.tag == "[State]" && !current.empty()) {
      if (states[current] == "?") states[current] = entry.value;
      // Only the first [State] after an [Input] counts; one without an input before it is ignored.
      current.clear();
    }
  }
  return states;
}

rastellotest::Picture ReadImage(const std::string& path) {
  const std::string extension = fs::path(path).extension().string();
  return rastellotest::ReadWith(extension == ".tif" ? "tifftopnm" : "pngtopnm", path);
}

void ExpectRedAndWhiteHalves(const std::string& path) {
  const rastellotest::Picture picture = ReadImage(path);
  ASSERT_TRUE(picture.valid()) << path << " cannot be read";
  EXPECT_EQ(picture.width, kImageWidth) << path;
  EXPECT_EQ(picture.height, kImageHeight) << path;
  // At 500 by 216 this samples (125, 108) and (375, 108).
  const uint8_t* left = picture.At(picture.width / 4, picture.height / 2);
  const uint8_t* right = picture.At(picture.width * 3 / 4, picture.height / 2);
  EXPECT_EQ((std::vector<int>{left[0], left[1], left[2]}), (std::vector<int>{255, 0, 0})) << path;
  EXPECT_EQ((std::vector<int>{right[0], right[1], right[2]}), (std::vector<int>{255, 255, 255}))
      << path;
}

}  // namespace e2e

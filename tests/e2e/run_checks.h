// What the end-to-end tests make and look at: documents whose pages are red
// on their left half and white on their right, the images read back by
// netpbm's readers, and the program's log files.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/rastello/image_readers.h"

namespace e2e {

// The pages are 5 by 3 inches; at 100 by 72 dpi that is 500 by 216 pixels,
// so a swapped resolution shows.
inline constexpr double kPageWidth = 480, kPageHeight = 288;  // XPS units, 1/96 inch
inline constexpr int kImageWidth = 500, kImageHeight = 216;

// An XPS document of `pages` such pages.
std::string MakeDocument(int pages);

// The names in `folder`.
std::set<std::string> FileNames(const std::string& folder);

// Today's name of a log file that starts with `prefix` ("Monitor_", ...).
std::string TodaysLogName(const std::string& prefix);

// One "tag: value" entry of the log, line ends removed.
struct LogEntry {
  std::string tag;
  std::string value;
};

std::vector<LogEntry> ParseLog(const std::string& text);

// The "[State]" the log gives each "[Input]"; "?" when it has none, "twice"
// when a document was logged more than once.
std::map<std::string, std::string> StatesByInput(const std::vector<LogEntry>& entries);

// Pixels and size of an image, read by netpbm's converter for its type.
rastellotest::Picture ReadImage(const std::string& path);

// Checks that `path` holds one page of MakeDocument at 100 by 72 dpi.
void ExpectRedAndWhiteHalves(const std::string& path);

}  // namespace e2e

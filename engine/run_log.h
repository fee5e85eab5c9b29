// The runs' log: entries appended to a page's buffer, and the flush that
// appends the buffer to the day's log file.
#pragma once

#include <ctime>
#include <string>

#include "platform/path_limits.h"

namespace engine {

// The runs build every path, name and log entry in a text buffer
// (platform::kTextBufferSize bytes). A text that does not fit is never cut:
// the document it belongs to fails instead.
inline bool FitsRunBuffer(const std::string& text) {
  return text.size() <= platform::kMaxTextLength;
}

// Entry tags. The time tag starts with an empty line.
inline constexpr char kLogTimeTag[] = "\r\n[Time]";
inline constexpr char kLogInputTag[] = "[Input]";
inline constexpr char kLogOutputTag[] = "[Output]";
inline constexpr char kLogStateTag[] = "[State]";
// Why a document failed where the other entries cannot say it (a refused
// temporary folder, a front end ended by a limit), or why the monitor left a
// source where it was; before the document's "[State]".
inline constexpr char kLogNoteTag[] = "[Note]";
inline constexpr char kLogSucceeded[] = "Succeed";
inline constexpr char kLogFailed[] = "Failed";

// The log files' names: the prefix, then "%d_%02d_%02d.log" of the date.
inline constexpr char kMonitorLogPrefix[] = "Monitor_";
// The file list's prefix of the build's edition: "vantorlog_" in the
// all-formats edition, "quellixlog_" in the other.
const char* ListLogPrefix();

// Appends "<tag>: <value>\r\n" to `buffer`, whole, with the value's control
// characters and backslashes escaped (EscapeLogText), so that an entry is
// always one line and a file name cannot pass for entries of its own. False
// when the entry, as the value stands, does not fit a run buffer, so that
// the caller fails its document.
bool AppendLogEntry(std::string& buffer, const std::string& tag, const std::string& value);

// `text` with "\n", "\r", "\t" and "\\" for a line feed, a carriage
// return, a tab and a backslash, and "\xNN" (two hexadecimal digits) for
// every other byte below 0x20 and for 0x7F. Other bytes are kept.
std::string EscapeLogText(const std::string& text);

// "%d/%02d/%02d %d:%02d:%02d" of a local time.
std::string LogTimeText(const std::tm& local);
// Appends the time entry of the local time now.
void AppendTimeEntry(std::string& buffer);

// "<prefix><year>_<month>_<day>.log" of a local date.
std::string LogFileName(const char* prefix, const std::tm& local);

// The flush of both runs: when `logFlag` is 1, appends `buffer` to the
// file named by `prefix` and today's date in `logFolder` (given a trailing
// '/' and created when missing; an empty folder is the executable's folder,
// as the options page shows it), in text mode: each "\n" of the buffer is
// written as "\r\n". A file that cannot be opened, or whose path does not fit
// a run buffer, gets nothing. The buffer is emptied in every case. Returns
// why the file did not get the buffer, "The log cannot be written to <file>:
// <the system's words>"; empty when it did, or when logging is off.
std::string FlushLog(const char* prefix, int logFlag, const std::string& logFolder,
                     std::string& buffer);

}  // namespace engine

/*
 * Builds the run logs in memory and appends them to a dated file. Each entry is a "tag: value"
 * line ending in CRLF, with control characters escaped so one entry stays on one line.
 * AppendTimeEntry starts a block with the local time. When logFlag is 1, FlushLog appends the
 * buffer to the prefix plus "YYYY_MM_DD.log" in the log folder, or the executable's folder. It
 * then clears the buffer whether or not the write succeeded, returning a message when it failed.
 */
#include "engine/run_log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/edition.h"
#include "engine/file_helpers.h"
#include "platform/paths.h"

namespace engine {
namespace {

std::tm LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

// What a file opened in text mode on the original system receives.
std::string TextModeLineEnds(const std::string& buffer) {
  std::string text;
  text.reserve(buffer.size() + buffer.size() / 8);
  for (char c : buffer) {
    // A carriage return goes before every line feed in the buffer.
    if (c == '\n') text += '\r';
    text += c;
  }
  return text;
}

// Appends `buffer` to the log file `path` in text mode; 0, or the errno of
// the failure. A path that does not fit a run buffer is not even tried.
int AppendToLogFile(const std::string& path, const std::string& buffer) {
  // ENAMETOOLONG is returned without touching the disk.
  if (!FitsRunBuffer(path)) return ENAMETOOLONG;
  // The file is opened in binary mode because line ends are converted by hand above.
  FILE* file = std::fopen(path.c_str(), "ab");
  if (file == nullptr) return errno;
  const std::string text = TextModeLineEnds(buffer);
  int error = 0;
  // A short write may leave errno at 0, so EIO is reported instead.
  if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) error = errno ? errno : EIO;
  // A full disk may show only when the file's buffer is written out.
  if (std::fclose(file) != 0 && error == 0) error = errno;
  return error;
}

}  // namespace

const char* ListLogPrefix() { return IsAllFormatsEdition() ? "vantorlog_" : "quellixlog_"; }

bool AppendLogEntry(std::string& buffer, const std::string& tag, const std::string& value) {
  buffer += tag + ": " + EscapeLogText(value) + "\r\n";
  // The buffer is appended in any case; the result only says whether the unescaped entry fits a
  // run buffer.
  return FitsRunBuffer(tag + ": " + value + "\r\n");
}

std::string EscapeLogText(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\r') {
      escaped += "\\r";
    } else if (c == '\t') {
      escaped += "\\t";
    } else if (c == '\\') {
      escaped += "\\\\";
    } else if (byte < 0x20 || byte == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      escaped += hex;
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string LogTimeText(const std::tm& local) {
  char text[64];
  // The hour is unpadded, while month, day, minutes and seconds get two digits.
  std::snprintf(text, sizeof text, "%d/%02d/%02d %d:%02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

void AppendTimeEntry(std::string& buffer) {
  AppendLogEntry(buffer, kLogTimeTag, LogTimeText(LocalTimeNow()));
}

std::string LogFileName(const char* prefix, const std::tm& local) {
  char text[64];
  std::snprintf(text, sizeof text, "%d_%02d_%02d.log", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday);
  return prefix + std::string(text);
}

std::string FlushLog(const char* prefix, int logFlag, const std::string& logFolder,
                     std::string& buffer) {
  std::string problem;
  if (logFlag == 1) {
    // An empty log folder means the executable's folder.
    std::string folder = logFolder.empty() ? platform::ExecutableFolder() : logFolder;
    if (folder.empty() || folder.back() != '/') folder += '/';
    const std::string path = folder + LogFileName(prefix, LocalTimeNow());
    // Folders are made only for a path that fits; a longer one then fails in AppendToLogFile with
    // ENAMETOOLONG.
    if (FitsRunBuffer(path)) CreateDirectories(folder);
    if (const int error = AppendToLogFile(path, buffer); error != 0) {
      problem = "The log cannot be written to " + path + ": " + std::strerror(error);
    }
  }
  // The buffer is cleared even after a failed write, so those entries are lost rather than written
  // twice.
  buffer.clear();
  return problem;
}

}  // namespace engine

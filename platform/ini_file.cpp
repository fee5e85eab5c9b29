#include "platform/ini_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/paths.h"
#include "platform/replace_file.h"

namespace platform {
namespace {

// One line of the file as it stands on disk: its text and its line ending
// ("\n", "\r\n" or nothing on a last line without one).
struct Line {
  std::string text;
  std::string ending;
};

std::vector<Line> SplitLines(const std::string& content) {
  std::vector<Line> lines;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    Line line;
    if (end == std::string::npos) {
      line.text = content.substr(start);
      start = content.size();
    } else {
      line.text = content.substr(start, end - start);
      line.ending = "\n";
      start = end + 1;
    }
    if (!line.text.empty() && line.text.back() == '\r') {
      line.text.pop_back();
      line.ending = "\r" + line.ending;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Compared byte for byte without regard to ASCII case; a NUL inside a name
// is a byte like any other.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

enum class LineKind { kBlank, kComment, kSection, kEntry, kOther };

struct Parsed {
  LineKind kind = LineKind::kOther;
  std::string name;     // section name or key
  std::string value;    // value of an entry
  bool closed = false;  // a section line has its ']'
};

Parsed ParseLine(const std::string& raw, bool first) {
  std::string text = raw;
  // A byte-order mark left by another editor belongs to no key.
  if (first && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  text = Trim(text);
  Parsed parsed;
  if (text.empty()) {
    parsed.kind = LineKind::kBlank;
  } else if (text[0] == ';') {
    parsed.kind = LineKind::kComment;
  } else if (text[0] == '[') {
    parsed.kind = LineKind::kSection;
    const size_t close = text.find(']');
    parsed.closed = close != std::string::npos;
    parsed.name = Trim(text.substr(1, close == std::string::npos ? std::string::npos : close - 1));
  } else {
    const size_t equals = text.find('=');
    if (equals != std::string::npos) {
      parsed.kind = LineKind::kEntry;
      parsed.name = Trim(text.substr(0, equals));
      parsed.value = Trim(text.substr(equals + 1));
    }
  }
  return parsed;
}

// Where a key stands in the file: the line of the key, and, for a missing
// key, the last non-blank line of its section after which it is added.
struct Location {
  bool sectionFound = false;
  std::optional<size_t> keyLine;
  size_t lastSectionLine = 0;
  std::string value;
};

Location Locate(const std::vector<Line>& lines, const std::string& section,
                const std::string& key) {
  Location where;
  bool inSection = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const Parsed parsed = ParseLine(lines[i].text, i == 0);
    if (parsed.kind == LineKind::kSection) {
      inSection = SameName(parsed.name, section);
      if (inSection && !where.sectionFound) {
        where.sectionFound = true;
        where.lastSectionLine = i;
      }
      continue;
    }
    if (!inSection || parsed.kind == LineKind::kBlank) continue;
    // A comment may belong to the next section: new keys go after entries.
    if (parsed.kind != LineKind::kComment) where.lastSectionLine = i;
    if (parsed.kind == LineKind::kEntry && SameName(parsed.name, key) && !where.keyLine) {
      where.keyLine = i;
      where.value = parsed.value;
    }
  }
  return where;
}

// The number (from 1) of the first line that is neither blank, a comment, a
// section line with its ']' nor a key=value entry; 0 when there is none.
size_t FirstUnreadableLine(const std::vector<Line>& lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const Parsed parsed = ParseLine(lines[i].text, i == 0);
    if (parsed.kind == LineKind::kOther || (parsed.kind == LineKind::kSection && !parsed.closed)) {
      return i + 1;
    }
  }
  return 0;
}

// The whole file, or nothing when it does not exist. Any other failure to
// read it is an error: a write must never replace a file it could not read.
// `error` receives errno of a failure.
std::optional<std::string> ReadWholeFile(const std::string& file, bool* missing,
                                         int* error = nullptr) {
  *missing = false;
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *missing = errno == ENOENT;
    if (error != nullptr) *error = errno;
    return std::nullopt;
  }
  std::string content;
  char buffer[16384];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      if (error != nullptr) *error = errno;
      close(fd);
      return std::nullopt;
    }
    content.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return content;
}

std::optional<std::string> LookUp(const std::string& file, const std::string& section,
                                  const std::string& key) {
  bool missing = false;
  const std::optional<std::string> content = ReadWholeFile(file, &missing);
  if (!content) return std::nullopt;
  // The key as a write stores it.
  const Location where = Locate(SplitLines(*content), section, Trim(key));
  if (!where.keyLine) return std::nullopt;
  return where.value;
}

// Cuts `text` to at most `limit` bytes without splitting a UTF-8 sequence.
std::string CutToBytes(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// The file to write: the target of a symbolic link, so that the link stays.
std::string WriteTarget(const std::string& file) {
  struct stat info;
  if (lstat(file.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return file;
  char resolved[PATH_MAX];
  if (realpath(file.c_str(), resolved) == nullptr) return file;
  return resolved;
}

bool FitsOnOneLine(const std::string& text) {
  return text.find_first_of("\r\n") == std::string::npos;
}

}  // namespace

std::string IniReadString(const std::string& file, const std::string& section,
                          const std::string& key, const std::string& defaultValue,
                          size_t bufferSize) {
  const size_t limit = bufferSize > 0 ? bufferSize - 1 : 0;
  const std::optional<std::string> value = LookUp(file, section, key);
  return CutToBytes(value ? *value : defaultValue, limit);
}

int IniReadInt(const std::string& file, const std::string& section, const std::string& key,
               int defaultValue) {
  const std::optional<std::string> value = LookUp(file, section, key);
  if (!value) return defaultValue;
  size_t i = 0;
  bool negative = false;
  if (i < value->size() && ((*value)[i] == '-' || (*value)[i] == '+')) {
    negative = (*value)[i] == '-';
    ++i;
  }
  long long number = 0;
  for (; i < value->size() && (*value)[i] >= '0' && (*value)[i] <= '9'; ++i) {
    number = number * 10 + ((*value)[i] - '0');
    if (number > static_cast<long long>(INT_MAX) + 1) number = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) number = -number;
  if (number > INT_MAX) number = INT_MAX;
  return static_cast<int>(number);
}

bool IniWriteString(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value) {
  // A line break would end the entry early and smuggle the rest of the text
  // into the file as lines of their own.
  if (!FitsOnOneLine(section) || !FitsOnOneLine(key) || !FitsOnOneLine(value)) return false;
  const std::string trimmedKey = Trim(key);
  if (trimmedKey.empty() || trimmedKey.find('=') != std::string::npos || trimmedKey[0] == '[' ||
      trimmedKey[0] == ';' || section.find(']') != std::string::npos) {
    return false;
  }

  const std::string target = WriteTarget(file);
  bool missing = false;
  std::optional<std::string> content = ReadWholeFile(target, &missing);
  if (!content && !missing) return false;
  if (!content) content = std::string();

  std::vector<Line> lines = SplitLines(*content);
  const std::string newline = content->find("\r\n") != std::string::npos ? "\r\n" : "\n";
  const std::string entry = trimmedKey + "=" + value;
  const Location where = Locate(lines, section, trimmedKey);
  // The section may be behind a line that cannot be read: a section added
  // at the end would write the defaults over what the user meant.
  if (!where.sectionFound && FirstUnreadableLine(lines) != 0) return false;
  if (where.keyLine) {
    lines[*where.keyLine].text = entry;
  } else {
    size_t after = where.lastSectionLine;
    if (!where.sectionFound) {
      lines.push_back(Line{"[" + section + "]", newline});
      after = lines.size() - 1;
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(after) + 1, Line{entry, newline});
  }
  // Every line but the last must end in a line feed, including an old last
  // line that now has a line after it, and one that ends in a lone carriage
  // return: the next line would be read as part of it.
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].ending.empty()) {
      lines[i].ending = newline;
    } else if (lines[i].ending.back() != '\n') {
      lines[i].ending += '\n';
    }
  }

  std::string output;
  output.reserve(content->size() + entry.size() + section.size() + 8);
  for (const Line& line : lines) output += line.text + line.ending;
  return ReplaceFile(target, output);
}

IniFileCheck IniCheckFile(const std::string& file, const std::string& section) {
  bool missing = false;
  int error = 0;
  const std::optional<std::string> content = ReadWholeFile(file, &missing, &error);
  if (missing) return {IniFileState::kMissing, std::string()};
  if (!content) return {IniFileState::kUnreadable, std::strerror(error)};
  const std::vector<Line> lines = SplitLines(*content);
  if (Locate(lines, section, std::string()).sectionFound) {
    return {IniFileState::kUsable, std::string()};
  }
  const size_t line = FirstUnreadableLine(lines);
  if (line == 0) return {IniFileState::kUsable, std::string()};
  return {IniFileState::kDamaged,
          "line " + std::to_string(line) + " cannot be read as a section, a key or a comment"};
}

bool IniWriteInt(const std::string& file, const std::string& section, const std::string& key,
                 int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return IniWriteString(file, section, key, text);
}

}  // namespace platform

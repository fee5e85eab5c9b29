/*
 * Writes and removes the desktop entry that starts the program at login, in the autostart folder
 * under XDG_CONFIG_HOME or ~/.config. WriteAutostartEntry checks the name and program path, makes
 * any missing folder levels and hands the entry text to ReplaceFile. RemoveAutostartEntry unlinks
 * the same path. The program path goes into Exec through two layers: the Exec quoting, then the
 * escaping of string values.
 */
#include "platform/autostart.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/replace_file.h"

namespace platform {
namespace {

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  // Only an absolute HOME is taken; a relative or empty one falls through to the password
  // database.
  if (home != nullptr && home[0] == '/') return home;
  const passwd* entry = getpwuid(getuid());
  if (entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/') {
    return entry->pw_dir;
  }
  // Empty means no home folder, and AutostartFolder then gives up too.
  return std::string();
}

// True when `text` is well-formed UTF-8 without control characters: what a
// value of a desktop entry can hold on its one line.
bool StorableInEntry(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x20 || lead == 0x7F) return false;
    size_t length = 1;
    unsigned int lowest = 0;
    unsigned int code = lead;
    // Lead bytes set the sequence length and the lowest code point it may encode; C0, C1, F5 to FF
    // and stray continuation bytes fail.
    if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, lowest = 0x10000, code = lead & 0x07;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, lowest = 0x800, code = lead & 0x0F;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, lowest = 0x80, code = lead & 0x1F;
    } else if (lead >= 0x80) {
      return false;
    }
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, code points above U+10FFFF and surrogates fail: E0 80 80 decodes to 0, below
    // 0x800, so it is refused.
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

bool UsableName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name != "." && name != ".." &&
         StorableInEntry(name);
}

// Makes every missing level of `folder` (which ends with '/'), private to
// the user as the base directory rules ask for new configuration folders.
bool MakeFolders(const std::string& folder) {
  // The search starts at 1 to skip the root slash; "/a/b/" makes "/a" then "/a/b". Existing levels
  // pass through EEXIST.
  for (size_t slash = folder.find('/', 1); slash != std::string::npos;
       slash = folder.find('/', slash + 1)) {
    const std::string level = folder.substr(0, slash);
    if (mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat info;
  // EEXIST may come from a plain file, so the whole path must prove to be a folder.
  return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string AutostartFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, as the base directory rules say.
  if (config != nullptr && config[0] == '/') return WithSlash(config) + "autostart/";
  const std::string home = HomeFolder();
  if (home.empty()) return std::string();
  return WithSlash(home) + ".config/autostart/";
}

std::string AutostartEntryPath(const std::string& name) {
  const std::string folder = AutostartFolder();
  if (folder.empty()) return std::string();
  return folder + name + ".desktop";
}

std::string DesktopExecArgument(const std::string& argument) {
  static constexpr char kReserved[] = " \t\n\"'\\><~|&;$*?#()`";
  std::string quoted;
  // An empty argument is quoted as "" so that it stays an argument.
  if (argument.find_first_of(kReserved) == std::string::npos && !argument.empty()) {
    quoted = argument;
  } else {
    quoted = "\"";
    for (const char c : argument) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
      quoted += c;
    }
    quoted += '"';
  }
  // A '%' would start a field code; a '\' is itself escaped by the rules of
  // string values, which a reader undoes before it reads the quoting.
  std::string value;
  // The program path /a$b becomes "/a\$b" after quoting and "/a\\$b" in the entry.
  for (const char c : quoted) {
    if (c == '%') {
      value += "%%";
    } else if (c == '\\') {
      value += "\\\\";
    } else {
      value += c;
    }
  }
  return value;
}

std::string AutostartEntryText(const std::string& name, const std::string& program) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.0\n"
         "Name=" +
         name +
         "\n"
         "Exec=" +
         DesktopExecArgument(program) + "\n";
}

bool WriteAutostartEntry(const std::string& name, const std::string& program) {
  // Only an absolute program path without control characters or bad UTF-8 is written, as its value
  // must stay on one line.
  if (!UsableName(name) || program.empty() || program[0] != '/' || !StorableInEntry(program)) {
    return false;
  }
  const std::string folder = AutostartFolder();
  if (folder.empty() || !MakeFolders(folder)) return false;
  return ReplaceFile(folder + name + ".desktop", AutostartEntryText(name, program));
}

bool RemoveAutostartEntry(const std::string& name) {
  if (!UsableName(name)) return false;
  const std::string path = AutostartEntryPath(name);
  // With no autostart folder no entry can exist, so removing counts as done.
  if (path.empty()) return true;
  // An entry that is already missing counts as removed.
  return unlink(path.c_str()) == 0 || errno == ENOENT;
}

}  // namespace platform

/*
 * Reads and writes the settings keys through the platform's INI functions, all in the one section
 * kSection, going to the file on every call. A text key whose default is nullptr falls back to the
 * user's home folder. Read cuts a text to the key's own buffer size, while ReadWhole allows up to
 * kWholeTextBuffer bytes.
 */
#include "engine/settings.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/ini_file.h"

namespace settings {
namespace {

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  std::string folder;
  // An empty HOME counts as unset, so the password database is asked instead.
  if (home != nullptr && home[0] != '\0') {
    folder = home;
  } else {
    // The reentrant look-up: settings are also read on the runs' threads.
    passwd entry;
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
      folder = found->pw_dir;
    }
  }
  // With no home found the root folder is used; the trailing slash is always added, so
  // "/home/user" gives "/home/user/".
  if (folder.empty()) folder = "/";
  if (folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

std::string DefaultText(const TextKey& key) {
  // Only a nullptr default means the home folder; an empty default such as that of "input" stays
  // empty.
  return key.defaultValue != nullptr ? std::string(key.defaultValue) : HomeFolder();
}

int Read(const std::string& settingsPath, const IntKey& key) {
  return platform::IniReadInt(settingsPath, kSection, key.name, key.defaultValue);
}

std::string Read(const std::string& settingsPath, const TextKey& key) {
  return platform::IniReadString(settingsPath, kSection, key.name, DefaultText(key),
                                 key.bufferSize);
}

std::string ReadWhole(const std::string& settingsPath, const TextKey& key) {
  return platform::IniReadString(settingsPath, kSection, key.name, DefaultText(key),
                                 kWholeTextBuffer);
}

platform::IniFileCheck CheckFile(const std::string& settingsPath) {
  return platform::IniCheckFile(settingsPath, kSection);
}

bool Write(const std::string& settingsPath, const IntKey& key, int value) {
  return platform::IniWriteInt(settingsPath, kSection, key.name, value);
}

bool Write(const std::string& settingsPath, const TextKey& key, const std::string& value) {
  return platform::IniWriteString(settingsPath, kSection, key.name, value);
}

}  // namespace settings

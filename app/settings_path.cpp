/*
 * Keeps the settings path in a function-local static string, which SetSettingsPath fills and
 * SettingsPath returns by reference. It also reports an unreadable or damaged settings file with
 * one line on standard error.
 */
#include "app/settings_path.h"

#include "app/unseen_windows.h"
#include "engine/settings.h"
#include "platform/paths.h"

namespace app {
namespace {

std::string& Stored() {
  static std::string path;
  return path;
}

}  // namespace

std::string DefaultSettingsPath() { return platform::ExecutableFolder() + settings::kFileName; }

// This stays empty until SetSettingsPath is called.
const std::string& SettingsPath() { return Stored(); }

void SetSettingsPath(const std::string& path) { Stored() = path; }

void SayWhenSettingsCannotBeRead(const std::string& path) {
  const platform::IniFileCheck check = settings::CheckFile(path);
  if (check.state != platform::IniFileState::kUnreadable &&
      check.state != platform::IniFileState::kDamaged) {
    return;
  }
  WriteMessageLine("The settings file " + path + " cannot be read (" + check.reason +
                   "): the defaults are used and the file is left as it is");
}

}  // namespace app

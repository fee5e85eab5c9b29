// The full path of "Settings.ini", fixed once by the main window before any
// page exists and only read afterwards (by every page, the folder chooser
// and the runs).
#pragma once

#include <string>

namespace app {

// The settings file beside the executable.
std::string DefaultSettingsPath();

const std::string& SettingsPath();
void SetSettingsPath(const std::string& path);

}  // namespace app

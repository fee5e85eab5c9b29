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

// Says in one line on standard error when the settings file `path` exists
// but cannot be read, or is damaged (settings::CheckFile): the program then
// goes on with the defaults, which it never writes over that file. Quiet
// for a file that can be read and for one that does not exist.
void SayWhenSettingsCannotBeRead(const std::string& path);

}  // namespace app

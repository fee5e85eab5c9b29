// Starting the program with the user's desktop session: a freedesktop
// autostart entry "<name>.desktop" in the user's autostart folder, which the
// session reads at log-in.
#pragma once

#include <string>

namespace platform {

// "$XDG_CONFIG_HOME/autostart/", or "$HOME/.config/autostart/" when that
// variable is unset, empty or not an absolute path (as the base directory
// rules ask). Empty when no home folder is known either.
std::string AutostartFolder();

// The full path of the entry for `name`; empty when the folder is unknown.
std::string AutostartEntryPath(const std::string& name);

// `argument` as one argument of an Exec value: quoted when it holds a
// reserved character, with '"', '`', '$' and '\' escaped inside the quotes,
// '%' doubled, and finally every '\' doubled by the escape rule of string
// values.
std::string DesktopExecArgument(const std::string& argument);

// The whole entry that starts `program`, named `name`.
std::string AutostartEntryText(const std::string& name, const std::string& program);

// Writes the entry for `name` that starts `program` (an absolute path),
// creating the autostart folder when missing and replacing an earlier entry
// in one step. False, with nothing written, when the folder is unknown or
// cannot be made, the file cannot be written, or `program` cannot be stored
// in an entry: not absolute, not UTF-8, or holding a control character.
bool WriteAutostartEntry(const std::string& name, const std::string& program);

// Removes the entry for `name`. True when none is left (also when there was
// none).
bool RemoveAutostartEntry(const std::string& name);

}  // namespace platform

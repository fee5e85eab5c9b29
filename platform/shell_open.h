// Opens a file or folder in the desktop's default application.
#pragma once

#include <string>

namespace platform {

// Starts "xdg-open" (found through PATH) with `target` as its only argument
// ("./" put before a target that starts with '-', so it is never an option),
// without a shell, and returns at once; the child is reaped in the
// background. False when the program could not be started.
bool ShellOpen(const std::string& target);

}  // namespace platform

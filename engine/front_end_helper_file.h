// The front end's helper program as a file beside the executable: whether it
// can be run at all. The pages check it when they bind the render library,
// so that a missing helper is told at start as a missing library is, and not
// found out document by document as a bare "Failed".
#pragma once

#include <string>

namespace engine {

// Shown (caption "Error", as for the library) when the helper
// (kFrontEndHelperFile) is missing or cannot be run.
inline constexpr char kFrontEndHelperMissingText[] =
    "Can't start helper program: brackenfold-frontend,please reinstall!";

// True when `path` is a regular file (a link to one is followed) that this
// process may execute and that is a program of this system (it begins with
// an ELF header), as the helper built with the program is.
bool FrontEndHelperUsable(const std::string& path);

}  // namespace engine

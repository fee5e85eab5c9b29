// Puts another file under a name while a document opens it: this test
// program's own open() (which the library's code and poppler reach in
// place of the C library's) renames a file over a chosen path right after
// the chosen open of that path.
#pragma once

#include <string>

namespace renameonopen {

// After the `nth` open of `path` from now on, `replacement` is renamed over
// `path`.
void Arm(const std::string& path, const std::string& replacement, int nth);
void Disarm();
// The opens of the armed path since Arm.
int Opens();

}  // namespace renameonopen

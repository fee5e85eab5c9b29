// The library's file helpers: folder creation and tests, file tests and the
// extension of each output type, the library's names for the shared ones of
// platform/. Paths use '/' as the separator.
#pragma once

#include <string>

#include "platform/path_limits.h"
#include "platform/paths.h"

namespace rastello {

// Every path the library builds lives in a path buffer; a path that does not
// fit is never used.
using platform::FullPathWithinLimit;
using platform::kPathBufferSize;

// Creates every missing level of a folder path: one directory for the text
// before each '/', left to right. Failures (an existing level, a level that
// cannot be made) are ignored and the walk goes on. A level whose text would
// not fit a path buffer is not created. The errno value of the first level
// that could not be made and does not exist, or 0.
int CreateDirectoryChain(const char* path);

// 1 when the path names an existing directory, else 0. The current
// directory is left as it is.
int DirectoryExists(const char* path);

// 1 when the path names a regular file (or a link to one) that can be opened
// for reading, else 0. Never waits: a named pipe gives 0 at once.
int FileExists(const char* path);

// Writes the file extension of an output type ("bmp" for every value outside
// 1..8) into out, which must hold 4 bytes; nothing when out is null.
void ExtensionForType(int type, char* out);

}  // namespace rastello

// The limits on paths and path texts that the program and its library keep.
// Each is the size of a fixed buffer of the design the program follows; a
// text that does not fit is refused or skipped where it is used, never cut
// into another path.
#pragma once

#include <cstddef>

namespace platform {

// A full path is built in a buffer of this many bytes, the terminating NUL
// included: the system's classic path buffer, which the library's output
// paths and the file helpers' copies are made in. A path fits when it has at
// most kPathBufferSize - 1 bytes.
inline constexpr size_t kPathBufferSize = 260;
inline constexpr size_t kMaxPathLength = kPathBufferSize - 1;

// A text of the settings file and of a run (a folder, a file name, a status
// or a log entry) is read and built in a buffer of this many bytes, the
// terminating NUL included, so the pages keep such a text in at most
// kTextBufferSize - 1 bytes.
inline constexpr size_t kTextBufferSize = 256;
inline constexpr size_t kMaxTextLength = kTextBufferSize - 1;

// The output names that a run builds itself (a multi-page TIFF, the
// page-numbered names) are refused when their path is longer than this:
// below a run's text buffer, so that a numbered free name (three more
// digits) made from such a path still fits it.
inline constexpr size_t kMeasuredOutputPathLimit = 250;

}  // namespace platform

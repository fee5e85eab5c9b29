// A small store for "key=value" settings files in the private-profile format:
// sections in brackets, keys compared without regard to case, comments
// starting with ';'. Every call opens the file afresh; nothing is cached, so a
// read always sees the last completed write of any caller.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// The value of `key` in `section`, cut to `bufferSize` - 1 bytes (never inside
// a UTF-8 sequence), or `defaultValue`, cut the same way, when the file, the
// section or the key is missing. Spaces and tabs around keys and values are
// not part of them.
std::string IniReadString(const std::string& file, const std::string& section,
                          const std::string& key, const std::string& defaultValue,
                          size_t bufferSize);

// The value of `key` as a decimal integer taken from its leading digits (an
// optional sign, then digits; anything else reads as 0), or `defaultValue`
// when the file, the section or the key is missing.
int IniReadInt(const std::string& file, const std::string& section, const std::string& key,
               int defaultValue);

// Sets `key` in `section` to `value`. The file and the section are created
// when missing; an existing line of the key is replaced where it stands and
// every other line is kept byte for byte. The new file is written beside the
// old one and renamed over it, so the file on disk is always either the old
// or the new one. False when the file could not be read or written (a file
// the caller may not write is never replaced), when it is damaged for
// `section` (IniCheckFile), or when the text cannot be stored on one line;
// the file is then left as it was.
bool IniWriteString(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value);

// How a settings file stands for the reads of `section`.
enum class IniFileState {
  kUsable,      // read; `section` is in it, or it is missing from a file
                // whose every line can be read
  kMissing,     // no such file: every key reads as its default
  kUnreadable,  // it exists but cannot be read (a mode that forbids it, a
                // folder in its place)
  kDamaged,     // read, but `section` is missing and a line cannot be read
                // as a section, a key or a comment: the section may be
                // behind it (a lost bracket, a file in another encoding)
};
struct IniFileCheck {
  IniFileState state = IniFileState::kUsable;
  std::string reason;  // of an unreadable or damaged file: the system's
                       // words, or which line cannot be read
};
// Reads of an unreadable or a damaged file give the defaults, and writes
// leave it as it is; the caller may want to say so.
IniFileCheck IniCheckFile(const std::string& file, const std::string& section);

// Writes `value` as decimal text ("%d").
bool IniWriteInt(const std::string& file, const std::string& section, const std::string& key,
                 int value);

}  // namespace platform

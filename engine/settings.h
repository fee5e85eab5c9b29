// The keys of "Settings.ini" with their defaults, and typed access to them.
// Every read and write goes to the file on its own; nothing is cached.
#pragma once

#include <cstddef>
#include <string>

#include "platform/ini_file.h"
#include "platform/path_limits.h"

namespace settings {

inline constexpr char kFileName[] = "Settings.ini";
inline constexpr char kSection[] = "Settings";

// Texts are read into buffers of platform::kTextBufferSize bytes, the
// terminating NUL included; "second" into a short one of this many.
inline constexpr size_t kShortTextBuffer = 32;

struct IntKey {
  const char* name;
  int defaultValue;
};

struct TextKey {
  const char* name;
  const char* defaultValue;  // nullptr: the user's home folder, ending in '/'
  size_t bufferSize;
};

// Folder monitor.
inline constexpr TextKey kInput{"input", "", platform::kTextBufferSize};
inline constexpr TextKey kMonitorOutput{"doutput", "", platform::kTextBufferSize};
inline constexpr IntKey kKeepSubfolders{"keepsub", 0};
inline constexpr IntKey kSubfolders{"subdir", 0};
inline constexpr IntKey kDeleteOnSuccess{"del_success", 0};
inline constexpr IntKey kAutoRun{"autorun", 0};
inline constexpr IntKey kStartWithSystem{"winstart", 0};
inline constexpr IntKey kRepeat{"runsec", 0};
inline constexpr TextKey kRepeatSeconds{"second", "5", kShortTextBuffer};

// Image options.
inline constexpr IntKey kImageType{"type", 6};
inline constexpr IntKey kCustomSize{"sizecustom", 0};
inline constexpr TextKey kSizeName{"sizetype", "A4", platform::kTextBufferSize};
inline constexpr IntKey kWidth{"width", 594};
inline constexpr IntKey kHeight{"height", 842};
inline constexpr IntKey kXDpi{"xdpi", 150};
inline constexpr IntKey kYDpi{"ydpi", 150};
inline constexpr IntKey kColorIndex{"color", 0};
inline constexpr TextKey kColorText{"scolor", "High Color (24bits)", platform::kTextBufferSize};
inline constexpr IntKey kCompression{"compression", 2};
inline constexpr IntKey kMultiPage{"multpage", 0};
inline constexpr IntKey kJpegQuality{"jpg_pos", 75};
inline constexpr IntKey kTiffQuality{"tif_pos", 75};

// File list.
inline constexpr IntKey kOutputMode{"outMode", 0};
inline constexpr TextKey kListOutput{"output", "", platform::kTextBufferSize};
inline constexpr TextKey kOpenFile{"OpenFile", nullptr, platform::kTextBufferSize};
inline constexpr TextKey kOpenDir{"openDir", nullptr, platform::kTextBufferSize};

// Options shared by the runs.
inline constexpr IntKey kAfter{"after", 0};
inline constexpr IntKey kExists{"exists", 2};
inline constexpr IntKey kLog{"log", 0};
inline constexpr TextKey kLogPath{"logpath", "", platform::kTextBufferSize};

// Every key, in the order above, for code that walks the whole table.
inline constexpr const IntKey* kIntKeys[] = {
    &kKeepSubfolders,
    &kSubfolders,
    &kDeleteOnSuccess,
    &kAutoRun,
    &kStartWithSystem,
    &kRepeat,
    &kImageType,
    &kCustomSize,
    &kWidth,
    &kHeight,
    &kXDpi,
    &kYDpi,
    &kColorIndex,
    &kCompression,
    &kMultiPage,
    &kJpegQuality,
    &kTiffQuality,
    &kOutputMode,
    &kAfter,
    &kExists,
    &kLog,
};
inline constexpr const TextKey* kTextKeys[] = {
    &kInput,      &kMonitorOutput, &kRepeatSeconds, &kSizeName, &kColorText,
    &kListOutput, &kOpenFile,      &kOpenDir,       &kLogPath,
};

// The default of a text key; the user's home folder for the folder keys
// that have no fixed default.
std::string DefaultText(const TextKey& key);

// `settingsPath` is the full path of the settings file.
int Read(const std::string& settingsPath, const IntKey& key);
std::string Read(const std::string& settingsPath, const TextKey& key);

// A text read whole, up to kWholeTextBuffer bytes: for folders and files
// that must never be cut into another path (a longer text is refused where
// it is used instead).
inline constexpr size_t kWholeTextBuffer = 64 * 1024;
std::string ReadWhole(const std::string& settingsPath, const TextKey& key);

// How the settings file stands: one that exists but cannot be read, or
// whose section cannot be found behind a damaged line, gives every key its
// default and is never written.
platform::IniFileCheck CheckFile(const std::string& settingsPath);

// The results say whether the file was written; callers may ignore them, as
// a failed write leaves the stored values as they were.
bool Write(const std::string& settingsPath, const IntKey& key, int value);
bool Write(const std::string& settingsPath, const TextKey& key, const std::string& value);

}  // namespace settings

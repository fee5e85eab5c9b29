/*
 * Tests reading and writing the integer and text keys of an INI settings file. Two tables list
 * every key with the name it is stored under and its default, and the text table also gives the
 * byte count kept on a plain read. The fixture points HOME at a fixed folder, so defaults taken
 * from the home folder can be predicted, and it restores HOME afterwards. Each test gets its own
 * file path in a fresh temporary folder.
 */
#include "engine/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>

#include "tests/support/test_files.h"

namespace {

// Holds a reference to the key object, so each row tests the key the engine actually uses.
struct IntCase {
  const settings::IntKey& key;
  const char* name;  // as it stands in the file
  int defaultValue;
};

// Every integer key with its stored name and its default.
const IntCase kIntCases[] = {
    {settings::kKeepSubfolders, "keepsub", 0},
    {settings::kSubfolders, "subdir", 0},
    {settings::kDeleteOnSuccess, "del_success", 0},
    {settings::kAutoRun, "autorun", 0},
    {settings::kStartWithSystem, "winstart", 0},
    {settings::kRepeat, "runsec", 0},
    {settings::kImageType, "type", 6},
    {settings::kCustomSize, "sizecustom", 0},
    {settings::kWidth, "width", 594},
    {settings::kHeight, "height", 842},
    {settings::kXDpi, "xdpi", 150},
    {settings::kYDpi, "ydpi", 150},
    {settings::kColorIndex, "color", 0},
    {settings::kCompression, "compression", 2},
    {settings::kMultiPage, "multpage", 0},
    {settings::kJpegQuality, "jpg_pos", 75},
    {settings::kTiffQuality, "tif_pos", 75},
    {settings::kOutputMode, "outMode", 0},
    {settings::kAfter, "after", 0},
    {settings::kExists, "exists", 2},
    {settings::kLog, "log", 0},
};

struct TextCase {
  const settings::TextKey& key;
  const char* name;
  const char* defaultValue;  // nullptr: the home folder
  size_t longest;            // bytes kept when a longer text is read
};

const TextCase kTextCases[] = {
    {settings::kInput, "input", "", 255},
    {settings::kMonitorOutput, "doutput", "", 255},
    {settings::kRepeatSeconds, "second", "5", 31},
    {settings::kSizeName, "sizetype", "A4", 255},
    {settings::kColorText, "scolor", "High Color (24bits)", 255},
    {settings::kListOutput, "output", "", 255},
    {settings::kOpenFile, "OpenFile", nullptr, 255},
    {settings::kOpenDir, "openDir", nullptr, 255},
    {settings::kLogPath, "logpath", "", 255},
};

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* home = std::getenv("HOME");
    // A missing HOME is saved as empty text, so TearDown sets it to "" rather than leaving it
    // unset.
    savedHome_ = home != nullptr ? home : "";
    setenv("HOME", "/home/someone", 1);
  }
  void TearDown() override { setenv("HOME", savedHome_.c_str(), 1); }
  testsupport::TempDir dir_;
  // Declared after dir_, so it is initialised from an existing folder; putting it above dir_ would
  // read dir_ before it is built.
  const std::string path_ = dir_ / "Settings.ini";
  std::string savedHome_;
};

TEST_F(SettingsFile, EveryKeyHasItsDefaultWithoutAFile) {
  for (const IntCase& c : kIntCases)
    EXPECT_EQ(settings::Read(path_, c.key), c.defaultValue) << c.name;
  for (const TextCase& c : kTextCases) {
    // A nullptr default stands for the home folder, read from HOME with a trailing slash added.
    EXPECT_EQ(settings::Read(path_, c.key), c.defaultValue ? c.defaultValue : "/home/someone/")
        << c.name;
  }
  // Reading defaults must not create the file.
  EXPECT_FALSE(testsupport::FileExists(path_));
  // The counts must match the engine's key lists, so a new key added without a row here makes this
  // test fail.
  EXPECT_EQ(std::size(kIntCases), std::size(settings::kIntKeys));
  EXPECT_EQ(std::size(kTextCases), std::size(settings::kTextKeys));
}

TEST_F(SettingsFile, EveryKeyIsReadUnderItsOwnName) {
  std::string content = "[Settings]\n";
  // Every integer key gets its own value from 1000 upward, so a key that read another key's name
  // would get the wrong number.
  int value = 1000;
  for (const IntCase& c : kIntCases)
    content += std::string(c.name) + "=" + std::to_string(value++) + "\n";
  for (const TextCase& c : kTextCases) content += std::string(c.name) + "=text of " + c.name + "\n";
  testsupport::WriteFile(path_, content);
  value = 1000;
  for (const IntCase& c : kIntCases) EXPECT_EQ(settings::Read(path_, c.key), value++) << c.name;
  for (const TextCase& c : kTextCases) {
    EXPECT_EQ(settings::Read(path_, c.key), std::string("text of ") + c.name);
  }
}

TEST_F(SettingsFile, LongTextsAreCutToTheirKeysBuffer) {
  // 400 bytes is longer than every "longest" in the table (255 or 31), so each key shows its cut.
  const std::string longText(400, 'x');
  for (const TextCase& c : kTextCases) {
    ASSERT_TRUE(settings::Write(path_, c.key, longText));
    EXPECT_EQ(settings::Read(path_, c.key), std::string(c.longest, 'x')) << c.name;
    // Read whole, the same text comes back as it was written.
    EXPECT_EQ(settings::ReadWhole(path_, c.key), longText) << c.name;
  }
}

TEST_F(SettingsFile, WritesLandInTheSettingsSection) {
  ASSERT_TRUE(settings::Write(path_, settings::kAfter, 4));
  ASSERT_TRUE(settings::Write(path_, settings::kLogPath, "/var/log/x/"));
  // One section header, the keys in the order they were written, and "\n" line ends.
  EXPECT_EQ(testsupport::ReadFile(path_), "[Settings]\nafter=4\nlogpath=/var/log/x/\n");
}

}  // namespace

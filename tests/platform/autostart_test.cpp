#include "platform/autostart.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/support/test_files.h"

namespace {

using ScopedEnv = testsupport::ScopedEnvironment;

TEST(AutostartFolder, FollowsTheBaseDirectoryRules) {
  testsupport::TempDir home;
  const std::string config = home / "conf";
  ScopedEnv homeVar("HOME", home.path().c_str());
  {
    ScopedEnv var("XDG_CONFIG_HOME", config.c_str());
    EXPECT_EQ(platform::AutostartFolder(), config + "/autostart/");
    EXPECT_EQ(platform::AutostartEntryPath("Corvanel"), config + "/autostart/Corvanel.desktop");
  }
  // Unset, empty and relative values all fall back to the home folder.
  for (const char* value : {static_cast<const char*>(nullptr), "", "relative/conf"}) {
    ScopedEnv var("XDG_CONFIG_HOME", value);
    EXPECT_EQ(platform::AutostartFolder(), home.path() + ".config/autostart/")
        << (value ? value : "(unset)");
  }
}

TEST(DesktopExecArgument, QuotesAndEscapesAsTheDesktopEntryRulesAsk) {
  const struct {
    const char* argument;
    const char* value;  // as it stands in the file
  } cases[] = {
      {"/usr/bin/brackenfold", "/usr/bin/brackenfold"},
      {"/opt/my apps/brackenfold", "\"/opt/my apps/brackenfold\""},
      {"/opt/tab\there/p", "\"/opt/tab\there/p\""},
      {"/opt/it's/p", "\"/opt/it's/p\""},
      {"/opt/a$b/p", "\"/opt/a\\\\$b/p\""},
      {"/opt/a\"b/p", "\"/opt/a\\\\\"b/p\""},
      {"/opt/a`b/p", "\"/opt/a\\\\`b/p\""},
      {"/opt/a\\b/p", "\"/opt/a\\\\\\\\b/p\""},
      {"/opt/100%/p", "/opt/100%%/p"},
      {"/opt/50% off/p", "\"/opt/50%% off/p\""},
      {"/opt/(x)/~y#z;&|<>*?/p", "\"/opt/(x)/~y#z;&|<>*?/p\""},
      {"/opt/caf\xc3\xa9/p", "/opt/caf\xc3\xa9/p"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::DesktopExecArgument(c.argument), c.value) << c.argument;
  }
}

TEST(AutostartEntryText, IsAMinimalApplicationEntry) {
  EXPECT_EQ(platform::AutostartEntryText("Corvanel", "/opt/corvanel/brackenfold"),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Version=1.0\n"
            "Name=Corvanel\n"
            "Exec=/opt/corvanel/brackenfold\n");
}

class AutostartEntry : public ::testing::Test {
 protected:
  testsupport::TempDir dir_;
  // A configuration folder whose parents do not exist yet.
  const std::string config_ = dir_ / "home/.config";
  ScopedEnv configVar_{"XDG_CONFIG_HOME", config_.c_str()};
  const std::string entry_ = config_ + "/autostart/Corvanel.desktop";

  // A program at `folder` + "run me" that writes its first argument's
  // program name into a marker, so a launcher's reading of Exec shows.
  std::string MakeRecordingProgram(const std::string& folder) {
    std::filesystem::create_directories(folder);
    const std::string program = folder + "run me";
    testsupport::WriteFile(program, "#!/bin/sh\nprintf '%s' \"$0\" > \"" + marker() +
                                        ".new\" && mv \"" + marker() + ".new\" \"" + marker() +
                                        "\"\n");
    chmod(program.c_str(), 0755);
    return program;
  }
  std::string marker() const { return dir_ / "marker"; }
};

// Paths a user may well have, each with a character that needs care.
const char* const kAwkwardFolders[] = {
    "plain/",       "with space/",  "dollar$sign/",
    "quote\"mark/", "back\\slash/", "back`tick/",
    "per%cent/",    "it's/",        "caf\xc3\xa9 (1) #2 ;&|<>*?~/",
};

TEST_F(AutostartEntry, IsWrittenWithItsFoldersAndPassesTheValidator) {
  for (const char* folder : kAwkwardFolders) {
    const std::string program = dir_ / "apps/" + folder + "brackenfold";
    ASSERT_TRUE(platform::WriteAutostartEntry("Corvanel", program)) << folder;
    EXPECT_EQ(testsupport::ReadFile(entry_), platform::AutostartEntryText("Corvanel", program));
    int status = -1;
    const std::string complaints =
        testsupport::RunCommand({"desktop-file-validate", entry_}, &status);
    EXPECT_EQ(status, 0) << folder << ": " << complaints;
    EXPECT_EQ(complaints, "") << folder;
  }
  struct stat info;
  ASSERT_EQ(stat((config_ + "/autostart").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(AutostartEntry, IsReplacedByTheNextWriteAndGoneAfterRemoval) {
  ASSERT_TRUE(platform::WriteAutostartEntry("Corvanel", "/opt/old/brackenfold"));
  ASSERT_TRUE(platform::WriteAutostartEntry("Corvanel", "/opt/new/brackenfold"));
  EXPECT_EQ(testsupport::ReadFile(entry_),
            platform::AutostartEntryText("Corvanel", "/opt/new/brackenfold"));
  // No leftover of the replacement beside the entry.
  int files = 0;
  for (const auto& item : std::filesystem::directory_iterator(config_ + "/autostart")) {
    (void)item;
    ++files;
  }
  EXPECT_EQ(files, 1);

  EXPECT_TRUE(platform::RemoveAutostartEntry("Corvanel"));
  EXPECT_FALSE(testsupport::FileExists(entry_));
  EXPECT_TRUE(platform::RemoveAutostartEntry("Corvanel"));
}

TEST_F(AutostartEntry, RefusesWhatAnEntryCannotHold) {
  const std::string refused[] = {
      "relative/brackenfold",         "",
      "/opt/line\nbreak/brackenfold", "/opt/bad\xff/brackenfold",
      "/opt/cut\xc3/brackenfold",     "/opt/lead\xf8\x80\x80/brackenfold",
  };
  for (const std::string& program : refused) {
    EXPECT_FALSE(platform::WriteAutostartEntry("Corvanel", program)) << program;
    EXPECT_FALSE(testsupport::FileExists(entry_)) << program;
  }
  EXPECT_FALSE(platform::WriteAutostartEntry("a/b", "/opt/brackenfold"));
  EXPECT_FALSE(platform::WriteAutostartEntry("", "/opt/brackenfold"));
}

TEST_F(AutostartEntry, FailsWhenTheFolderCannotBeMade) {
  // A file where the configuration folder should be.
  testsupport::WriteFile(dir_ / "blocked", "");
  ScopedEnv var("XDG_CONFIG_HOME", (dir_ / "blocked").c_str());
  EXPECT_FALSE(platform::WriteAutostartEntry("Corvanel", "/opt/brackenfold"));
}

// GLib's launcher reads the entry as a session would and starts the program:
// the program must see exactly its own path. GLib refuses a '%' in the
// program's path whatever its escaping, so that case is left to the
// validator above.
TEST_F(AutostartEntry, StartsTheProgramThroughGLibsLauncher) {
  for (const char* folder : kAwkwardFolders) {
    if (std::string(folder).find('%') != std::string::npos) continue;
    const std::string program = MakeRecordingProgram(dir_ / "apps/" + folder);
    ASSERT_TRUE(platform::WriteAutostartEntry("Corvanel", program));
    unlink(marker().c_str());
    int status = -1;
    testsupport::RunCommand({"gio", "launch", entry_}, &status);
    ASSERT_EQ(status, 0) << folder;
    // gio returns once the program is spawned; wait for its marker.
    for (int i = 0; i < 200 && !testsupport::FileExists(marker()); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(testsupport::ReadFile(marker()), program) << folder;
  }
}

}  // namespace

// Whether the front end's helper beside the program can be run: checked at
// start, so that a missing or broken helper is told as a missing library is.
#include "engine/front_end_helper_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "engine/front_end_process.h"
#include "tests/support/test_files.h"

namespace {

TEST(FrontEndHelperFile, OnlyTheBuiltHelperOrALinkToItCanBeRun) {
  testsupport::TempDir dir;
  const std::string helper = dir / "brackenfold-frontend";
  // The cases put the built helper, or files unlike it, at the same path in a temporary folder, so
  // only what lies at that path differs.
  const std::string built = engine::DefaultFrontEndHelperPath();
  auto copyBuilt = [&] {
    std::filesystem::copy_file(built, helper, std::filesystem::copy_options::overwrite_existing);
  };
  const struct {
    const char* what;
    std::function<void()> make;
    bool usable;
  } cases[] = {
      {"the built helper", copyBuilt, true},
      {"a link to it", [&] { std::filesystem::create_symlink(built, helper); }, true},
      {"nothing", [] {}, false},
      {"a folder", [&] { std::filesystem::create_directory(helper); }, false},
      {"the helper without execute permission",
       [&] {
         copyBuilt();
         chmod(helper.c_str(), 0644);
       },
       false},
      {"an empty file that may be run",
       [&] {
         // Execute permission alone is not enough: an empty file and a script that exits 0 are
         // both refused.
         testsupport::WriteFile(helper, "");
         chmod(helper.c_str(), 0755);
       },
       false},
      {"a text that may be run",
       [&] {
         testsupport::WriteFile(helper, "#!/bin/sh\nexit 0\n");
         chmod(helper.c_str(), 0755);
       },
       false},
      {"a link to nothing", [&] { std::filesystem::create_symlink(dir / "nothing", helper); },
       false},
  };
  ASSERT_TRUE(testsupport::FileExists(built)) << built;
  for (const auto& c : cases) {
    // Clearing the path first removes whatever the previous case left there, whether a file, a
    // link or a folder, so each case starts from nothing.
    std::filesystem::remove_all(helper);
    c.make();
    EXPECT_EQ(engine::FrontEndHelperUsable(helper), c.usable) << c.what;
  }
}

}  // namespace

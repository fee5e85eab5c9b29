// The binding of the render library and the options sent to each document,
// against stand-ins that record their calls.
#include "engine/render_library_binding.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <sstream>

#include "engine/job_settings.h"
#include "tests/engine/run_fixture.h"
#include "tests/support/test_files.h"

namespace {

using enginetest::ListPage;
using enginetest::MonitorPage;

// The stand-in's own functions, reached through a handle of the test's own
// (the same module the engine loads).
struct StandIn {
  // Members initialise in declaration order, so module is opened before reset and record look
  // their symbols up in it.
  void* module = dlopen(BRK_STAND_IN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  // The tests pass 7 here and the same 7 as the handle to SendJobOptions, which SentOptions then
  // expects on every line.
  void (*reset)(int, int,
                int) = reinterpret_cast<void (*)(int, int, int)>(dlsym(module, "stand_in_reset"));
  const char* (*record)() = reinterpret_cast<const char* (*)()>(dlsym(module, "stand_in_record"));
  ~StandIn() {
    // Dropping the test's own reference matters: later Loaded checks expect the module to be gone
    // once every holder has released it.
    if (module != nullptr) dlclose(module);
  }
};

bool Loaded(const char* path) {
  // RTLD_NOLOAD only returns a handle when the module is already resident; that handle adds a
  // reference, so it is closed at once.
  void* module = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (module == nullptr) return false;
  dlclose(module);
  return true;
}

const std::string kMissingMessage =
    "message Error: Can't find dynamic library: librastello.so,please reinstall! (stop)";

// Calls each of the six entries with a null handle or a missing file, so the real library answers
// with an error code without doing any work; release then clears the module and the entries.
TEST(RenderLibraryBinding, BindsTheSixEntriesOfTheRealLibrary) {
  engine::RenderLibraryBinding binding;
  ASSERT_TRUE(engine::BindRenderLibrary(binding, enginetest::RealLibrary()));
  EXPECT_TRUE(binding.complete());
  EXPECT_EQ(binding.open("/no/such.pdf", nullptr, nullptr), ErrorFileNotFound);
  EXPECT_EQ(binding.count(0), ErrorNullHandle);
  EXPECT_EQ(binding.option(0, OptionDpiX, nullptr, 72, 0), ErrorNullHandle);
  EXPECT_EQ(binding.pageSet(0), ErrorNullHandle);
  EXPECT_EQ(binding.page(0, 1, "x"), ErrorNullHandle);
  EXPECT_EQ(binding.close(0), ErrorNullHandle);
  engine::ReleaseRenderLibrary(binding);
  EXPECT_EQ(binding.module, nullptr);
  EXPECT_EQ(binding.open, nullptr);
  EXPECT_EQ(binding.count, nullptr);
}

TEST(RenderLibraryBinding, TheDefaultLibraryIsTheOneBesideTheProgram) {
  EXPECT_EQ(engine::DefaultRenderLibraryPath(), testsupport::BinaryDir() + "librastello.so");
}

struct FailedBinding {
  const char* label;
  std::string path;
};

// Each case starts from a fresh page, so the view holds exactly the one stop message and every
// entry stays null after the failure.
TEST(RenderLibraryBinding, AFailedBindingTellsTheUserAndLeavesNothingLoaded) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "librastello.so", "not a library");
  const FailedBinding cases[] = {
      {"no file", dir / "missing/librastello.so"},
      {"not a library", dir / "librastello.so"},
      // Ordinal 4 is never called, but a table without it is refused.
      {"no ordinal 4", BRK_STAND_IN_LIBRARY_NO_PAGE_SET},
  };
  for (const FailedBinding& c : cases) {
    ListPage page;
    page.run.SetRenderLibraryPath(c.path);
    EXPECT_FALSE(page.run.LoadRenderLibrary()) << c.label;
    EXPECT_EQ(page.view.events, std::vector<std::string>{kMissingMessage}) << c.label;
    EXPECT_EQ(page.run.binding.module, nullptr) << c.label;
    EXPECT_EQ(page.run.binding.open, nullptr) << c.label;
    EXPECT_EQ(page.run.binding.count, nullptr) << c.label;
    EXPECT_EQ(page.run.binding.option, nullptr) << c.label;
  }
  EXPECT_FALSE(Loaded(BRK_STAND_IN_LIBRARY_NO_PAGE_SET));
}

// Each run opens the module itself; releasing one run leaves it resident for the other, and only
// the last release unloads it.
TEST(RenderLibraryBinding, EachPageHoldsItsOwnReference) {
  // Holds only if no earlier test left a handle open.
  ASSERT_FALSE(Loaded(BRK_STAND_IN_LIBRARY));
  ListPage list;
  MonitorPage monitor;
  list.run.SetRenderLibraryPath(BRK_STAND_IN_LIBRARY);
  monitor.run.SetRenderLibraryPath(BRK_STAND_IN_LIBRARY);
  ASSERT_TRUE(list.run.LoadRenderLibrary());
  ASSERT_TRUE(monitor.run.LoadRenderLibrary());
  // A successful load shows nothing to the user.
  EXPECT_TRUE(list.view.events.empty());
  list.run.ReleaseRenderLibrary();
  EXPECT_FALSE(list.run.binding.complete());
  EXPECT_TRUE(Loaded(BRK_STAND_IN_LIBRARY));  // the monitor still holds it
  EXPECT_TRUE(monitor.run.binding.complete());
  monitor.run.ReleaseRenderLibrary();
  EXPECT_FALSE(Loaded(BRK_STAND_IN_LIBRARY));
}

struct OptionCase {
  const char* label;
  engine::JobSettings job;
  std::vector<std::string> calls;  // "id value" of every SetOption, in order
};

// Fixed, distinct values let each expected pair be traced: 594 and 842 appear only under 13 and
// 14, 150 and 100 under 7 and 8, and 40 or 60 under 9.
engine::JobSettings Job(int type, const char* color, int compression, int custom = 0) {
  engine::JobSettings job;
  job.type = type;
  job.colorText = color;
  job.compression = compression;
  job.customSize = custom;
  job.width = 594;
  job.height = 842;
  job.xdpi = 150;
  job.ydpi = 100;
  job.jpegQuality = 40;
  job.tiffQuality = 60;
  return job;
}

// Even when a word check fails the pair is still kept, so the comparison with the expected calls
// also reports the mismatch; an empty record gives no pairs.
std::vector<std::string> SentOptions(const std::string& record) {
  // "SetOption 7 <id> null <value> 0" -> "<id> <value>"
  std::vector<std::string> sent;
  std::istringstream lines(record);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string call, handle, id, text, value, value2;
    words >> call >> handle >> id >> text >> value >> value2;
    EXPECT_EQ(call, "SetOption") << line;
    EXPECT_EQ(handle, "7") << line;
    EXPECT_EQ(text, "null") << line;
    EXPECT_EQ(value2, "0") << line;
    sent.push_back(id + " " + value);
  }
  return sent;
}

// Traced from the cases: only customSize 1 prepends 13 and 14; the colour text sets 6 (24, 8, 4 or
// 1 bits), with 24 for empty or unknown text; grey text in any letter case adds "12 1" before 6; 9
// is sent only for TIFF and JPEG.
TEST(SendJobOptions, SendsTheFixedSequence) {
  const OptionCase cases[] = {
      {"TIFF, colour, LZW",
       Job(engine::kImageTiff, "High Color (24bits)", 1),
       {"7 150", "8 100", "10 1", "6 24", "5 7", "9 60"}},
      {"custom size 1",
       Job(engine::kImagePng, "256 Colorized (8bits)", 0, 1),
       {"13 594", "14 842", "7 150", "8 100", "10 0", "6 8", "5 5"}},
      {"custom size 2 sends no size",
       Job(engine::kImagePng, "16 Colorized (4bits)", 0, 2),
       {"7 150", "8 100", "10 0", "6 4", "5 5"}},
      {"JPEG quality",
       Job(engine::kImageJpeg, "256 Grayscale (8bits)", 2),
       {"7 150", "8 100", "10 3", "12 1", "6 8", "5 4", "9 40"}},
      {"grey in another case",
       Job(engine::kImageBmp, "16 GRAYSCALE (4BITS)", 0),
       {"7 150", "8 100", "10 0", "12 1", "6 4", "5 1"}},
      {"empty colour", Job(engine::kImageGif, "", 6), {"7 150", "8 100", "10 2", "6 24", "5 6"}},
      {"unknown colour",
       Job(engine::kImagePcx, "Many colours", 5),
       {"7 150", "8 100", "10 4", "6 24", "5 8"}},
      {"black and white",
       Job(engine::kImageEmf, "2 black/white (1bits)", 4),
       {"7 150", "8 100", "10 5", "6 1", "5 2"}},
      {"WMF, RLE radio",
       Job(engine::kImageWmf, "High Color (24bits)", 3),
       {"7 150", "8 100", "10 6", "6 24", "5 3"}},
      {"no radio",
       Job(engine::kImageTiff, "High Color (24bits)", -1),
       {"7 150", "8 100", "10 -1", "6 24", "5 7", "9 60"}},
  };
  StandIn standIn;
  ASSERT_NE(standIn.reset, nullptr);
  engine::RenderLibraryBinding binding;
  ASSERT_TRUE(engine::BindRenderLibrary(binding, BRK_STAND_IN_LIBRARY));
  for (const OptionCase& c : cases) {
    // Clearing the record before each case keeps one case's calls out of the next.
    standIn.reset(7, 1, 0);
    engine::SendJobOptions(binding, 7, c.job);
    EXPECT_EQ(SentOptions(standIn.record()), c.calls) << c.label;
  }
  // Released before StandIn's destructor runs, so both references are gone when the test ends.
  engine::ReleaseRenderLibrary(binding);
}

TEST(JobSettings, CompressionRadiosWriteWhatTheirLabelsSay) {
  // None, LZW, Packbits, RLE, CCITT G3, CCITT G4, JPEG in the library's
  // numbering: 0 none, 1 LZW, 2 JPEG, 3 PackBits, 4 G4, 5 G3, 6 RLE.
  const int expected[] = {0, 1, 3, 6, 5, 4, 2};
  for (int radio = 0; radio < engine::kCompressionRadioCount; ++radio) {
    EXPECT_EQ(engine::CompressionSelectorForRadio(radio), expected[radio])
        << engine::kCompressionRadioLabels[radio];
  }
  // Values outside the seven radios pass through unchanged: -1 stays -1 and 7 stays 7, as the "no
  // radio" case sends "10 -1".
  EXPECT_EQ(engine::CompressionSelectorForRadio(-1), -1);
  EXPECT_EQ(engine::CompressionSelectorForRadio(7), 7);
}

TEST(JobSettings, ExtensionsAndFiltersOfTheTypes) {
  EXPECT_STREQ(engine::ExtensionForImageType(engine::kImageJpeg), ".jpg");
  EXPECT_STREQ(engine::ExtensionForImageType(engine::kImageTiff), ".tif");
  EXPECT_STREQ(engine::SaveDialogFilterForImageType(engine::kImagePng), "PNG File(*.png)|*.png||");
  // Outside the table: BMP, as the library writes it.
  for (int type : {-1, 8, 100}) {
    EXPECT_STREQ(engine::ExtensionForImageType(type), ".bmp");
    EXPECT_STREQ(engine::SaveDialogFilterForImageType(type), "BMP File(*.bmp)|*.bmp||");
  }
}

}  // namespace

/*
 * Checks RenderDocument's option handling without rendering anything. It covers the defaults a new
 * document reports and what each integer setter keeps, clamps or ignores. It also covers which
 * setters drop null, empty or non-positive values while keeping the earlier one, how a relative
 * output folder is made absolute, and how Open fills the folder and base name from the PDF path
 * only when they were not set before. The setter checks run from a table of pointers to member
 * setters and getters, each on a fresh document. Tests that use relative paths move the working
 * directory into a temporary folder and move back straight after the call under test.
 */
#include "rastello/render_document.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/pdf_maker.h"
#include "tests/support/test_files.h"

namespace {

using rastello::RenderDocument;

// These do nothing because only their addresses are compared; two distinct progress functions let
// a later valid setting be told apart from an earlier one.
void Progress(intptr_t, int) {}
void OtherProgress(intptr_t, int) {}
int Query() { return 0; }
void Notify(int) {}

TEST(RenderDocument, StartsWithTheDocumentDefaults) {
  RenderDocument document;
  EXPECT_EQ(document.outputFolder(), "");
  EXPECT_EQ(document.baseName(), "");
  EXPECT_EQ(document.zoom(), 100);
  EXPECT_EQ(document.outputType(), OutputJpeg);
  EXPECT_EQ(document.rotation(), 0);
  EXPECT_EQ(document.quality(), 75);
  EXPECT_EQ(document.resolutionX(), 120);
  EXPECT_EQ(document.resolutionY(), 120);
  EXPECT_EQ(document.requestedBits(), 24);
  EXPECT_EQ(document.grey(), 0);
  EXPECT_EQ(document.compression(), 0);
  EXPECT_EQ(document.multiPage(), 0);
  EXPECT_EQ(document.progressUserData(), -1);
  EXPECT_EQ(document.targetWidth(), 0);
  EXPECT_EQ(document.targetHeight(), 0);
  EXPECT_EQ(document.progressCallback(), nullptr);
  EXPECT_EQ(document.cancelQuery(), nullptr);
  EXPECT_EQ(document.cancelNotify(), nullptr);
}

// One integer option of the document: its setter and how it reads back.
struct Field {
  const char* name;
  // Pointers to member functions, called as (document.*set)(value), so one loop can drive every
  // option.
  void (RenderDocument::*set)(int);
  int (RenderDocument::*get)() const;
};

constexpr Field kZoom{"zoom", &RenderDocument::SetZoom, &RenderDocument::zoom};
constexpr Field kDpiX{"dpi x", &RenderDocument::SetDpiX, &RenderDocument::resolutionX};
constexpr Field kDpiY{"dpi y", &RenderDocument::SetDpiY, &RenderDocument::resolutionY};
constexpr Field kType{"type", &RenderDocument::SetOutputType, &RenderDocument::outputType};
constexpr Field kMultiPage{"multi-page", &RenderDocument::SetMultiPage, &RenderDocument::multiPage};
constexpr Field kGrey{"grey", &RenderDocument::SetGrey, &RenderDocument::grey};
constexpr Field kTargetWidth{"target width", &RenderDocument::SetTargetWidth,
                             &RenderDocument::targetWidth};
constexpr Field kTargetHeight{"target height", &RenderDocument::SetTargetHeight,
                              &RenderDocument::targetHeight};
constexpr Field kBits{"bits", &RenderDocument::SetBitDepth, &RenderDocument::requestedBits};
constexpr Field kQuality{"quality", &RenderDocument::SetQuality, &RenderDocument::quality};
constexpr Field kCompression{"compression", &RenderDocument::SetCompression,
                             &RenderDocument::compression};
constexpr Field kRotation{"rotation", &RenderDocument::SetRotation, &RenderDocument::rotation};

// value is what goes to the setter; stored is what the getter must then report, which shows
// whether the setter keeps, clamps or ignores it.
struct SetterCase {
  Field field;
  int value;
  int stored;
};

TEST(RenderDocument, SettersStoreClampOrIgnoreAsTheirOptionSays) {
  // Zoom is held to 10..200 and both resolutions to 72..1200, so 1201 dpi reads back as 1200.
  // Output types 0 and 9 fall back to 1 while 8 is kept, and any non-zero multi-page or grey value
  // becomes 1. A non-positive target width is ignored, leaving the default 0. Bits, quality,
  // compression and rotation are stored unchecked, so 500 and 450 read back as given.
  const SetterCase cases[] = {
      {kZoom, 9, 10},       {kZoom, 5, 10},         {kZoom, 10, 10},         {kZoom, 201, 200},
      {kZoom, 150, 150},    {kDpiX, 71, 72},        {kDpiX, 1201, 1200},     {kDpiX, 300, 300},
      {kDpiY, 50, 72},      {kDpiY, 2000, 1200},    {kType, 0, 1},           {kType, 9, 1},
      {kType, 8, 8},        {kMultiPage, 7, 1},     {kMultiPage, -1, 1},     {kGrey, 2, 1},
      {kTargetWidth, 0, 0}, {kTargetWidth, -4, 0},  {kTargetHeight, 33, 33}, {kBits, 13, 13},
      {kQuality, 500, 500}, {kCompression, -3, -3}, {kRotation, 450, 450},
  };
  for (const SetterCase& c : cases) {
    // A fresh document for each case, so an earlier case's value cannot mask an ignored one.
    RenderDocument document;
    (document.*c.field.set)(c.value);
    EXPECT_EQ((document.*c.field.get)(), c.stored) << c.field.name << " " << c.value;
  }
}

TEST(RenderDocument, IgnoredValuesKeepWhatWasStoredBefore) {
  RenderDocument document;
  document.SetTargetWidth(500);
  document.SetTargetWidth(0);
  document.SetTargetHeight(40);
  document.SetTargetHeight(-1);
  EXPECT_EQ(document.targetWidth(), 500);
  EXPECT_EQ(document.targetHeight(), 40);

  document.SetProgressCallback(Progress, 7);
  // A null callback is ignored as a whole: the user data 9 passed with it is not stored either, so
  // 7 remains.
  document.SetProgressCallback(nullptr, 9);
  EXPECT_EQ(document.progressCallback(), &Progress);
  EXPECT_EQ(document.progressUserData(), 7);
  document.SetProgressCallback(OtherProgress, 11);
  EXPECT_EQ(document.progressCallback(), &OtherProgress);
  EXPECT_EQ(document.progressUserData(), 11);

  document.SetCancelQuery(Query);
  document.SetCancelNotify(Notify);
  // Null cancel functions do not clear the ones set before.
  document.SetCancelQuery(nullptr);
  document.SetCancelNotify(nullptr);
  EXPECT_EQ(document.cancelQuery(), &Query);
  EXPECT_EQ(document.cancelNotify(), &Notify);

  document.SetBaseName("name");
  document.SetBaseName("");
  // Both the empty string and null leave the earlier name in place.
  document.SetBaseName(nullptr);
  EXPECT_EQ(document.baseName(), "name");
  document.SetOutputFolder("/out/a");
  document.SetOutputFolder("");
  document.SetOutputFolder(nullptr);
  // The folder comes back with a separator appended, and the empty and null folders set after it
  // were ignored.
  EXPECT_EQ(document.outputFolder(), "/out/a/");
}

TEST(RenderDocument, OutputFolderBecomesAFullPathEndingInASeparator) {
  testsupport::TempDir dir;
  // The relative folder is resolved against the working directory, so the test moves into its
  // temporary folder and restores the old one straight after the call.
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  RenderDocument document;
  document.SetOutputFolder("a/./b/../c");
  std::filesystem::current_path(saved);
  // dir.path() ends in a separator; the . component is dropped and b/.. cancels out, so a/./b/../c
  // becomes a/c/ below it.
  EXPECT_EQ(document.outputFolder(), dir.path() + "a/c/");
  document.SetOutputFolder("/already/");
  // A path that is already absolute and ends in a separator is kept without a second separator.
  EXPECT_EQ(document.outputFolder(), "/already/");
}

TEST(RenderDocument, OpenFillsFolderAndBaseNameFromThePdfPath) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "report.final.pdf",
                         testsupport::MakePdf({testsupport::TextPage("x")}));
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  RenderDocument document;
  // With no folder or name set, Open takes both from the path. The folder is the absolute
  // directory of the relative file name, and only the last extension is cut, so report.final.pdf
  // gives report.final.
  const int result = document.Open("report.final.pdf", nullptr, nullptr);
  std::filesystem::current_path(saved);
  EXPECT_EQ(result, ResultOk);
  EXPECT_EQ(document.outputFolder(), dir.path());
  EXPECT_EQ(document.baseName(), "report.final");
  EXPECT_EQ(document.GetPageCount(), 1);
}

TEST(RenderDocument, OpenKeepsAFolderAndNameSetBefore) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "doc.pdf", testsupport::MakePdf({testsupport::TextPage("x")}));
  RenderDocument document;
  // Set before Open, these values win over what Open would take from the path; the folder still
  // gets its trailing separator.
  document.SetOutputFolder("/elsewhere");
  document.SetBaseName("chosen");
  EXPECT_EQ(document.Open((dir / "doc.pdf").c_str(), nullptr, nullptr), ResultOk);
  EXPECT_EQ(document.outputFolder(), "/elsewhere/");
  EXPECT_EQ(document.baseName(), "chosen");
}

}  // namespace

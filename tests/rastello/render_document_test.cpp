#include "rastello/render_document.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/pdf_maker.h"
#include "tests/support/test_files.h"

namespace {

using rastello::RenderDocument;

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

struct SetterCase {
  const char* label;
  void (*set)(RenderDocument&, int);
  int (*get)(const RenderDocument&);
  int value;
  int stored;
};

TEST(RenderDocument, SettersStoreClampOrIgnoreAsTheirOptionSays) {
  const SetterCase cases[] = {
      {"zoom", [](RenderDocument& d, int v) { d.SetZoom(v); }, [](const RenderDocument& d) { return d.zoom(); }, 9, 10},
      {"zoom", [](RenderDocument& d, int v) { d.SetZoom(v); }, [](const RenderDocument& d) { return d.zoom(); }, 5, 10},
      {"zoom", [](RenderDocument& d, int v) { d.SetZoom(v); }, [](const RenderDocument& d) { return d.zoom(); }, 10, 10},
      {"zoom", [](RenderDocument& d, int v) { d.SetZoom(v); }, [](const RenderDocument& d) { return d.zoom(); }, 201, 200},
      {"zoom", [](RenderDocument& d, int v) { d.SetZoom(v); }, [](const RenderDocument& d) { return d.zoom(); }, 150, 150},
      {"dpi x", [](RenderDocument& d, int v) { d.SetDpiX(v); }, [](const RenderDocument& d) { return d.resolutionX(); }, 71, 72},
      {"dpi x", [](RenderDocument& d, int v) { d.SetDpiX(v); }, [](const RenderDocument& d) { return d.resolutionX(); }, 1201, 1200},
      {"dpi x", [](RenderDocument& d, int v) { d.SetDpiX(v); }, [](const RenderDocument& d) { return d.resolutionX(); }, 300, 300},
      {"dpi y", [](RenderDocument& d, int v) { d.SetDpiY(v); }, [](const RenderDocument& d) { return d.resolutionY(); }, 50, 72},
      {"dpi y", [](RenderDocument& d, int v) { d.SetDpiY(v); }, [](const RenderDocument& d) { return d.resolutionY(); }, 2000, 1200},
      {"type", [](RenderDocument& d, int v) { d.SetOutputType(v); }, [](const RenderDocument& d) { return d.outputType(); }, 0, 1},
      {"type", [](RenderDocument& d, int v) { d.SetOutputType(v); }, [](const RenderDocument& d) { return d.outputType(); }, 9, 1},
      {"type", [](RenderDocument& d, int v) { d.SetOutputType(v); }, [](const RenderDocument& d) { return d.outputType(); }, 8, 8},
      {"multi-page", [](RenderDocument& d, int v) { d.SetMultiPage(v); }, [](const RenderDocument& d) { return d.multiPage(); }, 7, 1},
      {"multi-page", [](RenderDocument& d, int v) { d.SetMultiPage(v); }, [](const RenderDocument& d) { return d.multiPage(); }, -1, 1},
      {"grey", [](RenderDocument& d, int v) { d.SetGrey(v); }, [](const RenderDocument& d) { return d.grey(); }, 2, 1},
      {"target width", [](RenderDocument& d, int v) { d.SetTargetWidth(v); }, [](const RenderDocument& d) { return d.targetWidth(); }, 0, 0},
      {"target width", [](RenderDocument& d, int v) { d.SetTargetWidth(v); }, [](const RenderDocument& d) { return d.targetWidth(); }, -4, 0},
      {"target height", [](RenderDocument& d, int v) { d.SetTargetHeight(v); }, [](const RenderDocument& d) { return d.targetHeight(); }, 33, 33},
      {"bits", [](RenderDocument& d, int v) { d.SetBitDepth(v); }, [](const RenderDocument& d) { return d.requestedBits(); }, 13, 13},
      {"quality", [](RenderDocument& d, int v) { d.SetQuality(v); }, [](const RenderDocument& d) { return d.quality(); }, 500, 500},
      {"compression", [](RenderDocument& d, int v) { d.SetCompression(v); }, [](const RenderDocument& d) { return d.compression(); }, -3, -3},
      {"rotation", [](RenderDocument& d, int v) { d.SetRotation(v); }, [](const RenderDocument& d) { return d.rotation(); }, 450, 450},
  };
  for (const SetterCase& c : cases) {
    RenderDocument document;
    c.set(document, c.value);
    EXPECT_EQ(c.get(document), c.stored) << c.label << " " << c.value;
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
  document.SetProgressCallback(nullptr, 9);
  EXPECT_EQ(document.progressCallback(), &Progress);
  EXPECT_EQ(document.progressUserData(), 7);
  document.SetProgressCallback(OtherProgress, 11);
  EXPECT_EQ(document.progressCallback(), &OtherProgress);
  EXPECT_EQ(document.progressUserData(), 11);

  document.SetCancelQuery(Query);
  document.SetCancelNotify(Notify);
  document.SetCancelQuery(nullptr);
  document.SetCancelNotify(nullptr);
  EXPECT_EQ(document.cancelQuery(), &Query);
  EXPECT_EQ(document.cancelNotify(), &Notify);

  document.SetBaseName("name");
  document.SetBaseName("");
  document.SetBaseName(nullptr);
  EXPECT_EQ(document.baseName(), "name");
  document.SetOutputFolder("/out/a");
  document.SetOutputFolder("");
  document.SetOutputFolder(nullptr);
  EXPECT_EQ(document.outputFolder(), "/out/a/");
}

TEST(RenderDocument, OutputFolderBecomesAFullPathEndingInASeparator) {
  testsupport::TempDir dir;
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  RenderDocument document;
  document.SetOutputFolder("a/./b/../c");
  std::filesystem::current_path(saved);
  EXPECT_EQ(document.outputFolder(), dir.path() + "a/c/");
  document.SetOutputFolder("/already/");
  EXPECT_EQ(document.outputFolder(), "/already/");
}

TEST(RenderDocument, OpenFillsFolderAndBaseNameFromThePdfPath) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "report.final.pdf",
                         testsupport::MakePdf({testsupport::TextPage("x")}));
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  RenderDocument document;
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
  document.SetOutputFolder("/elsewhere");
  document.SetBaseName("chosen");
  EXPECT_EQ(document.Open((dir / "doc.pdf").c_str(), nullptr, nullptr), ResultOk);
  EXPECT_EQ(document.outputFolder(), "/elsewhere/");
  EXPECT_EQ(document.baseName(), "chosen");
}

}  // namespace

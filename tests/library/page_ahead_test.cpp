// The page the library draws ahead while a page is written is abandoned
// when nobody asks for it: CloseDocument right after a page, and a
// conversion the caller cancels, return without waiting for the next page
// to be drawn, however many drawing operators it holds, also inside forms
// (one operator begun is drawn to its end; none here takes long).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/library/convert_fixture.h"
#include "tests/support/pdf_maker.h"
#include "tests/support/test_files.h"

namespace librarytest {
namespace {

// A guard far above the moment an abandoned page takes to stop, not a
// speed check: page 2 of the documents takes the engine minutes to draw.
constexpr std::chrono::seconds kStopGuard{20};

struct HeavyDocument {
  const char* name;
  testsupport::PdfPage heavy;
};

TEST(PageAhead, CloseDocumentAfterAPageDoesNotWaitForTheNextOne) {
  const HeavyDocument documents[] = {{"curves", testsupport::ManyCurvesPage(20000)},
                                     {"curves in forms", testsupport::CurvesInFormsPage(30, 3)}};
  const Binding& lib = Library();
  for (const HeavyDocument& document : documents) {
    // Page 1 is converted, then either nothing more or a cancel.
    for (const bool cancels : {false, true}) {
      SCOPED_TRACE(std::string(document.name) + (cancels ? ", cancelled" : ""));
      calls = Calls();
      calls.cancelOnQuery = cancels ? 1 : 0;
      testsupport::TempDir dir;
      const std::string pdf = dir / "heavy.pdf";
      testsupport::WriteFile(pdf,
                             testsupport::MakePdf({testsupport::TextPage("Page 1"), document.heavy,
                                                   testsupport::TextPage("Page 3")}));
      const DocumentHandle handle = lib.OpenDocument(pdf.c_str(), nullptr, nullptr);
      ASSERT_GT(handle, 0);
      lib.SetOption(handle, OptionOutputFolder, (dir / "out/").c_str(), 0, 0);
      lib.SetOption(handle, OptionOutputType, nullptr, OutputPng, 0);
      lib.SetOption(handle, OptionDpiX, nullptr, 300, 0);
      lib.SetOption(handle, OptionDpiY, nullptr, 300, 0);
      lib.SetOption(handle, OptionCancelNotify, nullptr, Pointer(OnNotify), 0);
      lib.SetOption(handle, OptionCancelQuery, nullptr, Pointer(OnQuery), 0);
      ASSERT_EQ(lib.ConvertPage(handle, 1, "page1"), cancels ? ErrorCancelled : ResultOk);

      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(lib.CloseDocument(handle), ResultOk);
      EXPECT_LT(std::chrono::steady_clock::now() - start, kStopGuard);
      EXPECT_EQ(FolderEntries(dir / "out/"), std::vector<std::string>{"page1.png"});
      EXPECT_EQ(ReadImageSize(dir / "out/page1.png"), (ImageSize{2550, 3300}));
    }
  }
}

}  // namespace
}  // namespace librarytest

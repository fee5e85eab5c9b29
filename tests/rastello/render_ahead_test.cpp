// Rendering the next page while the current one is written: every series of
// pages gives the files, the order, the results, the progress and the
// pixels of the one-thread path (no page rendered ahead), which independent
// readers (pngtopnm, tifftopnm, tiffinfo) decode.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "rastello/render_ahead.h"
#include "rastello/render_document.h"
#include "tests/rastello/image_readers.h"
#include "tests/rastello/tiff_readers.h"
#include "tests/support/band_fixture.h"
#include "tests/support/image_files.h"
#include "tests/support/pdf_maker.h"
#include "tests/support/test_files.h"

namespace {

using rastello::RenderDocument;
using testsupport::PdfPage;

// Page i is (100 + 10 i) points wide and names its number, so that a page
// written in another's place shows in its size and its pixels.
PdfPage NumberedPage(int page) {
  PdfPage made = testsupport::TextPage("Page " + std::to_string(page));
  made.width = 100 + 10 * page;
  made.height = 140;
  made.content += "0.1 0.6 0.3 rg " + std::to_string(5 * page) + " 10 20 30 re f\n";
  return made;
}

// A page whose empty crop box the engine does not draw: it fails.
PdfPage EmptyPage() {
  PdfPage made = NumberedPage(0);
  made.cropBox = std::array<double, 4>{0, 0, 36, 0};
  return made;
}

// What the callbacks saw; they are plain functions.
struct Seen {
  std::vector<int> progress;
  int queries = 0;
  int cancelOnQuery = 0;  // the query answers 2 on this call; 0 never
};
Seen seen;
void OnProgress(intptr_t, int percent) { seen.progress.push_back(percent); }
int OnQuery() { return ++seen.queries == seen.cancelOnQuery ? 2 : 0; }
void OnNotify(int) {}

// One way of asking for pages, as a caller would; it returns the results.
using Script = std::function<std::vector<int>(RenderDocument&)>;

std::vector<int> EachPageInTurn(RenderDocument& document) {
  std::vector<int> results;
  for (int page = 1; page <= document.GetPageCount(); ++page) {
    results.push_back(document.ConvertPageNumbered(page));
  }
  return results;
}

std::vector<int> PageSet(RenderDocument& document) { return {document.ConvertPageSet()}; }

struct SeriesCase {
  const char* name;
  std::vector<PdfPage> pages;
  int type;
  bool multiPage;
  Script script;
  int cancelOnQuery;
  // What both paths give.
  std::vector<int> results;
  std::vector<std::string> files;
  // Pages the render-ahead path handed over rendered ahead.
  int renderedAhead;
};

std::vector<PdfPage> Pages(int count) {
  std::vector<PdfPage> pages;
  for (int page = 1; page <= count; ++page) pages.push_back(NumberedPage(page));
  return pages;
}

std::vector<std::string> Numbered(std::vector<int> pages, const char* extension = "png") {
  std::vector<std::string> names;
  char name[32];
  for (int page : pages) {
    std::snprintf(name, sizeof name, "doc%05d.%s", page, extension);
    names.emplace_back(name);
  }
  return names;
}

std::vector<SeriesCase> Cases() {
  std::vector<PdfPage> gap = Pages(5);
  gap[2] = EmptyPage();
  return {
      {"many pages", Pages(12), OutputPng, false, EachPageInTurn, 0, std::vector<int>(12, ResultOk),
       Numbered({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), 11},
      {"one page", Pages(1), OutputPng, false, EachPageInTurn, 0, {ResultOk}, Numbered({1}), 0},
      {"a failing page in the middle",
       gap,
       OutputPng,
       false,
       EachPageInTurn,
       0,
       {ResultOk, ResultOk, ErrorWriteFailed, ResultOk, ResultOk},
       Numbered({1, 2, 4, 5}),
       3},
      {"the page set",
       Pages(6),
       OutputPng,
       false,
       PageSet,
       0,
       {ResultOk},
       Numbered({1, 2, 3, 4, 5, 6}),
       5},
      {"the page set with a failing page",
       gap,
       OutputPng,
       false,
       PageSet,
       0,
       {ErrorWriteFailed},
       Numbered({1, 2, 4, 5}),
       3},
      {"a stop between pages",
       Pages(6),
       OutputPng,
       false,
       PageSet,
       2,
       {ErrorCancelled},
       Numbered({1, 2}),
       1},
      {"a stop after the last page",
       Pages(3),
       OutputPng,
       false,
       PageSet,
       3,
       {ErrorCancelled},
       Numbered({1, 2, 3}),
       2},
      {"pages out of order", Pages(5), OutputPng, false,
       [](RenderDocument& document) {
         std::vector<int> results;
         for (int page : {4, 5, 1, 3, 2}) results.push_back(document.ConvertPageNumbered(page));
         return results;
       },
       0, std::vector<int>(5, ResultOk), Numbered({1, 2, 3, 4, 5}), 1},
      {"a resolution changed between pages", Pages(3), OutputPng, false,
       [](RenderDocument& document) {
         std::vector<int> results = {document.ConvertPageNumbered(1)};
         document.SetDpiX(144);
         document.SetZoom(150);
         results.push_back(document.ConvertPageNumbered(2));
         results.push_back(document.ConvertPageNumbered(3));
         return results;
       },
       0, std::vector<int>(3, ResultOk), Numbered({1, 2, 3}), 1},
      {"a multi-page G4 TIFF",
       Pages(7),
       OutputTiff,
       true,
       EachPageInTurn,
       0,
       std::vector<int>(7, ResultOk),
       {"doc.tif"},
       6},
      {"a multi-page TIFF with a failing page",
       gap,
       OutputTiff,
       true,
       PageSet,
       0,
       {ErrorWriteFailed},
       {"doc.tif"},
       3},
  };
}

// The decoded pixels of every page of every file of a folder, in the
// folder's order, as text.
std::vector<std::string> DecodedPages(const std::string& folder) {
  std::vector<std::string> pages;
  for (const std::string& name : testsupport::FolderEntries(folder)) {
    const std::string path = folder + name;
    if (name.ends_with(".tif")) {
      for (const auto& image : tifftest::DecodeTiff(path)) {
        pages.push_back(std::to_string(image.width) + "x" + std::to_string(image.height) + ":" +
                        std::string(image.samples.begin(), image.samples.end()));
      }
      continue;
    }
    rastellotest::PixelText picture;
    int status = -1;
    const std::string decoded = testsupport::RunCommand({"pngtopnm", path}, &status);
    EXPECT_EQ(status, 0) << path;
    EXPECT_TRUE(rastellotest::ParsePixelText(decoded, &picture)) << path;
    pages.push_back(std::to_string(picture.width) + "x" + std::to_string(picture.height) + ":" +
                    picture.pixels);
  }
  return pages;
}

// Pages of `document` go to `out` as PNG files at 72 dpi, named from `base`.
void WritePngPages(RenderDocument& document, const std::string& out, const char* base = "doc") {
  document.SetOutputFolder(out.c_str());
  document.SetBaseName(base);
  document.SetOutputType(OutputPng);
  document.SetDpiX(72);
  document.SetDpiY(72);
}

struct SeriesOutcome {
  std::vector<int> results;
  std::vector<int> progress;
  std::vector<std::string> files;
  std::vector<std::string> pages;
  int renderedAhead = 0;
  int renderedByCaller = 0;
  int secondOpens = 0;
};

// How pages are rendered: each when asked for, ahead by the worker while
// the caller writes (and by the caller while it waits for the worker), or
// ahead with the caller rendering the next page whenever it waits.
enum class Mode { kAlone, kAhead, kCallerAlwaysAhead };

SeriesOutcome RunSeries(const SeriesCase& series, const std::string& pdf, const std::string& out,
                        Mode mode) {
  SeriesOutcome outcome;
  {
    seen = Seen();
    seen.cancelOnQuery = series.cancelOnQuery;
    RenderDocument document;
    document.SetRenderAheadBudget(mode == Mode::kAlone ? 0 : rastello::kRenderAheadBudget);
    document.SetCallerAlwaysRendersAhead(mode == Mode::kCallerAlwaysAhead);
    WritePngPages(document, out);
    document.SetOutputType(series.type);
    if (series.multiPage) {
      document.SetMultiPage(1);
      document.SetBitDepth(1);
      document.SetCompression(4);
    }
    document.SetProgressCallback(OnProgress, 7);
    document.SetCancelQuery(OnQuery);
    document.SetCancelNotify(OnNotify);
    EXPECT_EQ(document.Open(pdf.c_str(), nullptr, nullptr), ResultOk);
    outcome.results = series.script(document);
    outcome.renderedAhead = document.pagesRenderedAhead();
    outcome.renderedByCaller = document.pagesRenderedByCaller();
    outcome.secondOpens = document.secondRendererOpens();
    // The multi-page TIFF is ended when the document goes.
    document.CloseRenderer();
  }
  outcome.progress = seen.progress;
  outcome.files = testsupport::FolderEntries(out);
  outcome.pages = DecodedPages(out);
  return outcome;
}

TEST(RenderAhead, EverySeriesWritesWhatTheOneThreadPathWrites) {
  for (const SeriesCase& series : Cases()) {
    SCOPED_TRACE(series.name);
    testsupport::TempDir dir;
    const std::string pdf = dir / "doc.pdf";
    testsupport::WriteFile(pdf, testsupport::MakePdf(series.pages));
    const SeriesOutcome alone = RunSeries(series, pdf, dir / "alone/", Mode::kAlone);
    EXPECT_EQ(alone.results, series.results);
    EXPECT_EQ(alone.files, series.files);
    EXPECT_EQ(alone.renderedAhead, 0);
    EXPECT_EQ(alone.secondOpens, 0);

    for (const Mode mode : {Mode::kAhead, Mode::kCallerAlwaysAhead}) {
      SCOPED_TRACE(mode == Mode::kAhead ? "rendered ahead" : "the caller always renders ahead");
      const std::string out = dir / (mode == Mode::kAhead ? "ahead/" : "caller/");
      const SeriesOutcome ahead = RunSeries(series, pdf, out, mode);
      EXPECT_EQ(ahead.results, alone.results);
      EXPECT_EQ(ahead.progress, alone.progress);
      EXPECT_EQ(ahead.files, alone.files);
      EXPECT_EQ(ahead.renderedAhead, series.renderedAhead);
      if (mode == Mode::kCallerAlwaysAhead && series.renderedAhead > 2) {
        EXPECT_GT(ahead.renderedByCaller, 0);
      }
      // The second renderer opens the file once, whichever of the pages
      // given to it the worker came to first; a document of one page opens
      // nothing more.
      EXPECT_EQ(ahead.secondOpens, series.pages.size() > 1 ? 1 : 0);
      ASSERT_EQ(ahead.pages.size(), alone.pages.size());
      for (size_t page = 0; page < ahead.pages.size(); ++page) {
        EXPECT_TRUE(ahead.pages[page] == alone.pages[page]) << "page " << page + 1;
      }
    }
  }
}

TEST(RenderAhead, EachPageHasItsOwnSizeInItsPlace) {
  // The fixture's pages differ in width: every file holds its own page.
  testsupport::TempDir dir;
  const std::string pdf = dir / "doc.pdf";
  testsupport::WriteFile(pdf, testsupport::MakePdf(Pages(4)));
  const SeriesCase series{"sizes", Pages(4), OutputPng, false, EachPageInTurn, 0, {}, {}, 0};
  RunSeries(series, pdf, dir / "out/", Mode::kAhead);
  for (int page = 1; page <= 4; ++page) {
    EXPECT_EQ(testsupport::ReadImageSize(dir / ("out/" + Numbered({page})[0])),
              (testsupport::ImageSize{100 + 10 * page, 140}));
  }
  const SeriesCase tiff{"sizes", Pages(4), OutputTiff, true, EachPageInTurn, 0, {}, {}, 0};
  RunSeries(tiff, pdf, dir / "tiff/", Mode::kCallerAlwaysAhead);
  EXPECT_EQ(testsupport::TiffPageCount(dir / "tiff/doc.tif"), 4);
  const auto images = tifftest::DecodeTiff(dir / "tiff/doc.tif");
  ASSERT_EQ(images.size(), 4u);
  for (int page = 1; page <= 4; ++page) EXPECT_EQ(images[page - 1].width, 100 + 10 * page);
}

TEST(RenderAhead, ADocumentClosedWithAPageRenderedAheadWritesNothingMore) {
  testsupport::TempDir dir;
  const std::string pdf = dir / "doc.pdf";
  testsupport::WriteFile(pdf, testsupport::MakePdf(Pages(4)));
  const std::string out = dir / "out/";
  {
    RenderDocument document;
    WritePngPages(document, out);
    ASSERT_EQ(document.Open(pdf.c_str(), nullptr, nullptr), ResultOk);
    ASSERT_EQ(document.ConvertPageNumbered(1), ResultOk);
    // Page 2 is being rendered ahead as the renderer is closed; after the
    // close the document has no page left to give.
    document.CloseRenderer();
    EXPECT_EQ(document.GetPageCount(), 0);
    EXPECT_EQ(document.ConvertPageNumbered(2), ErrorPageRange);
  }
  {
    // Destroyed without a close, with page 2 rendered ahead.
    RenderDocument document;
    WritePngPages(document, out, "again");
    ASSERT_EQ(document.Open(pdf.c_str(), nullptr, nullptr), ResultOk);
    ASSERT_EQ(document.ConvertPageNumbered(1), ResultOk);
  }
  EXPECT_EQ(testsupport::FolderEntries(out),
            (std::vector<std::string>{"again00001.png", "doc00001.png"}));
}

TEST(RenderAhead, TheSecondRendererOpensAnEncryptedDocumentWithItsPassword) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "plain.pdf", testsupport::MakePdf(Pages(3)));
  int status = -1;
  testsupport::RunCommand({"qpdf", "--encrypt", "user-pw", "owner-pw", "256", "--",
                           dir / "plain.pdf", dir / "locked.pdf"},
                          &status);
  ASSERT_EQ(status, 0) << "qpdf could not encrypt the fixture";
  RenderDocument document;
  WritePngPages(document, dir / "out/");
  ASSERT_EQ(document.Open((dir / "locked.pdf").c_str(), nullptr, "user-pw"), ResultOk);
  for (int page = 1; page <= 3; ++page) EXPECT_EQ(document.ConvertPageNumbered(page), ResultOk);
  EXPECT_EQ(document.pagesRenderedAhead(), 2);
  EXPECT_EQ(testsupport::FolderEntries(dir / "out/"), Numbered({1, 2, 3}));
}

// One page of the band fixture at 150 dpi: 625 x 625 pixels.
constexpr int kFixturePixels = 625;

struct BandCase {
  const char* name;
  int type;
  bool multiPage;
  int64_t budget;
  int drawnInBands;
};

TEST(RenderAhead, ALonePageIsDrawnInTwoBandsAsOneRendererDrawsIt) {
  testsupport::TempDir dir;
  const std::string pdf = dir / "one.pdf";
  testsupport::WriteFile(pdf, testsupport::MakePdf({testsupport::BandFixturePage(90)}));
  const int64_t page = rastello::PageRenderMemory(kFixturePixels, kFixturePixels);
  ASSERT_GE(page, rastello::kBandsFrom);
  // The first case of each type draws the page whole; the others must
  // write its pixels.
  const BandCase cases[] = {
      {"PNG, one renderer", OutputPng, false, 0, 0},
      {"PNG in bands", OutputPng, false, rastello::kRenderAheadBudget, 1},
      {"PNG, two pages do not fit the budget", OutputPng, false, 2 * page - 1, 0},
      {"G4 TIFF, one renderer", OutputTiff, true, 0, 0},
      {"G4 TIFF in bands", OutputTiff, true, rastello::kRenderAheadBudget, 1},
  };
  std::map<int, std::vector<std::string>> whole;
  for (const BandCase& band : cases) {
    SCOPED_TRACE(band.name);
    const std::string out = dir / (std::string(band.name) + "/");
    {
      RenderDocument document;
      document.SetRenderAheadBudget(band.budget);
      WritePngPages(document, out);
      document.SetDpiX(150);
      document.SetDpiY(150);
      document.SetOutputType(band.type);
      if (band.multiPage) {
        document.SetMultiPage(1);
        document.SetBitDepth(1);
        document.SetCompression(4);
      }
      ASSERT_EQ(document.Open(pdf.c_str(), nullptr, nullptr), ResultOk);
      EXPECT_EQ(document.ConvertPageSet(), ResultOk);
      EXPECT_EQ(document.pagesDrawnInBands(), band.drawnInBands);
      EXPECT_EQ(document.secondRendererOpens(), band.drawnInBands);
      document.CloseRenderer();
    }
    const std::vector<std::string> pages = DecodedPages(out);
    ASSERT_EQ(pages.size(), 1u);
    if (!whole.contains(band.type)) {
      whole[band.type] = pages;
      continue;
    }
    EXPECT_TRUE(pages == whole[band.type]);
  }
}

TEST(RenderAhead, TheBandRendererOpensAnEncryptedDocumentWithItsPassword) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "plain.pdf", testsupport::MakePdf({testsupport::BandFixturePage()}));
  int status = -1;
  testsupport::RunCommand({"qpdf", "--encrypt", "user-pw", "owner-pw", "256", "--",
                           dir / "plain.pdf", dir / "locked.pdf"},
                          &status);
  ASSERT_EQ(status, 0) << "qpdf could not encrypt the fixture";
  std::vector<std::string> pages[2];
  for (const int64_t budget : {int64_t{0}, rastello::kRenderAheadBudget}) {
    const std::string out = dir / ("out" + std::to_string(budget) + "/");
    RenderDocument document;
    document.SetRenderAheadBudget(budget);
    WritePngPages(document, out);
    document.SetDpiX(150);
    document.SetDpiY(150);
    ASSERT_EQ(document.Open((dir / "locked.pdf").c_str(), nullptr, "user-pw"), ResultOk);
    EXPECT_EQ(document.ConvertPageNumbered(1), ResultOk);
    EXPECT_EQ(document.pagesDrawnInBands(), budget > 0 ? 1 : 0);
    pages[budget > 0 ? 1 : 0] = DecodedPages(out);
  }
  ASSERT_EQ(pages[0].size(), 1u);
  EXPECT_TRUE(pages[0] == pages[1]);
}

// A document of three numbered pages, open, writing PNG files at 72 dpi.
class ThreePageDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::WriteFile(pdf_, testsupport::MakePdf(Pages(3)));
    WritePngPages(document_, out_);
    ASSERT_EQ(document_.Open(pdf_.c_str(), nullptr, nullptr), ResultOk);
  }

  testsupport::TempDir dir_;
  std::string pdf_ = dir_ / "doc.pdf";
  std::string out_ = dir_ / "out/";
  RenderDocument document_;
};

TEST_F(ThreePageDocument, TheSecondRendererReadsTheFileTheDocumentOpened) {
  // A file put under the document's name after it was opened is not read:
  // every page comes from the file opened.
  std::vector<PdfPage> other = {NumberedPage(9), NumberedPage(9), NumberedPage(9)};
  testsupport::WriteFile(dir_ / "other.pdf", testsupport::MakePdf(other));
  ASSERT_EQ(std::rename((dir_ / "other.pdf").c_str(), pdf_.c_str()), 0);
  for (int page = 1; page <= 3; ++page) ASSERT_EQ(document_.ConvertPageNumbered(page), ResultOk);
  EXPECT_EQ(document_.pagesRenderedAhead(), 2);
  for (int page = 1; page <= 3; ++page) {
    EXPECT_EQ(testsupport::ReadImageSize(out_ + Numbered({page})[0]),
              (testsupport::ImageSize{100 + 10 * page, 140}));
  }
}

TEST_F(ThreePageDocument, PagesThatDoNotFitTheBudgetAreRenderedWhenAskedFor) {
  // Pages 1 and 2 (110 x 140 and 120 x 140 pixels: rows padded to 4 bytes
  // and an alpha plane) take 129,080 bytes together, pages 2 and 3 140,280.
  EXPECT_EQ(rastello::PageRenderMemory(110, 140) + rastello::PageRenderMemory(120, 140), 129080);
  EXPECT_EQ(rastello::PageRenderMemory(120, 140) + rastello::PageRenderMemory(130, 140), 140280);
  document_.SetRenderAheadBudget(135000);
  for (int page = 1; page <= 3; ++page) EXPECT_EQ(document_.ConvertPageNumbered(page), ResultOk);
  EXPECT_EQ(document_.pagesRenderedAhead(), 1);
  EXPECT_EQ(testsupport::FolderEntries(out_), Numbered({1, 2, 3}));
}

// Documents whose page 2 takes the engine minutes to draw at 300 dpi while
// pages 1 and 3 take a moment: once page 1 is converted, the worker draws
// page 2 ahead.
struct HeavyDocument {
  const char* name;
  PdfPage heavy;
};

std::vector<HeavyDocument> HeavyDocuments() {
  return {{"curves", testsupport::ManyCurvesPage(20000)},
          {"curves in forms", testsupport::CurvesInFormsPage(30, 3)}};
}

// A guard far above the moment an abandoned page takes to stop, not a
// speed check: drawing page 2 to its end takes many times longer.
constexpr std::chrono::seconds kStopGuard{20};

// What the caller does once page 1 is written, with page 2 being drawn
// ahead; the page must then be abandoned.
struct AbandonCase {
  const char* name;
  // The cancel query stops the run after page 1.
  bool cancelAfterPageOne;
  std::function<void(RenderDocument&)> action;
};

TEST(RenderAhead, APageNobodyWantsIsAbandonedWhileTheWorkerDrawsIt) {
  const AbandonCase cases[] = {
      {"the document is closed", false, [](RenderDocument& document) { document.CloseRenderer(); }},
      {"another page is asked for", false,
       [](RenderDocument& document) { EXPECT_EQ(document.ConvertPageNumbered(3), ResultOk); }},
      {"the page is asked for at other parameters", false,
       [](RenderDocument& document) {
         // So small that the caller draws it at once.
         document.SetZoom(10);
         document.SetDpiX(72);
         document.SetDpiY(72);
         EXPECT_EQ(document.ConvertPageNumbered(2), ResultOk);
       }},
      {"the caller cancels", true, [](RenderDocument&) {}},
  };
  for (const HeavyDocument& heavy : HeavyDocuments()) {
    SCOPED_TRACE(heavy.name);
    testsupport::TempDir dir;
    const std::string pdf = dir / "heavy.pdf";
    testsupport::WriteFile(pdf, testsupport::MakePdf({testsupport::TextPage("Page 1"), heavy.heavy,
                                                      testsupport::TextPage("Page 3")}));
    for (const AbandonCase& abandon : cases) {
      SCOPED_TRACE(abandon.name);
      seen = Seen();
      seen.cancelOnQuery = abandon.cancelAfterPageOne ? 1 : 0;
      RenderDocument document;
      WritePngPages(document, dir / (std::string(abandon.name) + "/"));
      document.SetDpiX(300);
      document.SetDpiY(300);
      document.SetCancelQuery(OnQuery);
      document.SetCancelNotify(OnNotify);
      ASSERT_EQ(document.Open(pdf.c_str(), nullptr, nullptr), ResultOk);
      ASSERT_EQ(document.ConvertPageNumbered(1),
                abandon.cancelAfterPageOne ? ErrorCancelled : ResultOk);
      const auto start = std::chrono::steady_clock::now();
      // The moment the worker leaves page 2, as a thread of its own sees
      // it: the action may go on to draw a page itself, for as long as the
      // machine takes, and that is not what the guard bounds.
      auto stopped = start;
      std::jthread watcher([&] {
        while (document.pagesAbandoned() == 0 &&
               std::chrono::steady_clock::now() - start < kStopGuard) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        stopped = std::chrono::steady_clock::now();
      });
      abandon.action(document);
      watcher.join();
      // The worker stopped drawing page 2 before its end.
      EXPECT_EQ(document.pagesAbandoned(), 1);
      EXPECT_LT(stopped - start, kStopGuard);
      EXPECT_EQ(document.pagesRenderedAhead(), 0);
    }
  }
}

}  // namespace

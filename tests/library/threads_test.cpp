// Different documents on different threads at once: each thread opens its
// own document, sets its options, converts it and closes it, over and over,
// while the other does the same. Every file must come out as it does when
// the document is converted alone.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/library/library_binding.h"
#include "tests/support/pdf_maker.h"
#include "tests/support/test_files.h"

namespace librarytest {
namespace {

using testsupport::ReadFile;
using testsupport::TempDir;

// Text (fonts), an image and shapes: the pieces of the engine that keep
// shared state.
std::string MixedPdf(const std::string& text) {
  std::vector<testsupport::PdfPage> pages = {testsupport::TextPage(text),
                                             testsupport::ImagePage(96, 64)};
  pages[0].width = 300;
  pages[0].height = 200;
  pages[1].width = 250;
  pages[1].height = 180;
  return testsupport::MakePdf(pages);
}

struct Worker {
  std::string pdf;
  std::string out;
  int type = OutputBmp;
  std::vector<std::string> alone;  // the files converted with no other thread running
  int rounds = 0;
  std::string failure;
};

// Opens, converts every page under the names page1, page2, ... and closes;
// an empty text when every step succeeded, else what failed.
std::string ConvertOnce(const Worker& worker) {
  const Binding& lib = Library();
  const DocumentHandle handle = lib.OpenDocument(worker.pdf.c_str(), nullptr, nullptr);
  if (handle <= 0) return "open gave " + std::to_string(handle);
  std::string failure;
  if (lib.SetOption(handle, OptionOutputFolder, worker.out.c_str(), 0, 0) != ResultOk ||
      lib.SetOption(handle, OptionOutputType, nullptr, worker.type, 0) != ResultOk ||
      lib.SetOption(handle, OptionDpiX, nullptr, 96, 0) != ResultOk ||
      lib.SetOption(handle, OptionDpiY, nullptr, 96, 0) != ResultOk) {
    failure = "an option was refused";
  }
  const int pages = lib.GetPageCount(handle);
  if (pages != 2) failure = "page count " + std::to_string(pages);
  for (int page = 1; page <= pages && failure.empty(); ++page) {
    const std::string name = "page" + std::to_string(page);
    const int result = lib.ConvertPage(handle, page, name.c_str());
    if (result != ResultOk)
      failure = "page " + std::to_string(page) + " gave " + std::to_string(result);
  }
  const int closed = lib.CloseDocument(handle);
  if (failure.empty() && closed != ResultOk) failure = "close gave " + std::to_string(closed);
  return failure;
}

std::vector<std::string> ReadOutputs(const Worker& worker, const char* extension) {
  return {ReadFile(worker.out + "page1." + extension), ReadFile(worker.out + "page2." + extension)};
}

TEST(ThreadsTest, TwoThreadsOpenConvertAndCloseDifferentDocumentsAtOnce) {
  TempDir dir;
  struct Kind {
    int type;
    const char* extension;
  };
  const Kind kinds[] = {{OutputBmp, "bmp"}, {OutputPng, "png"}};
  std::vector<Worker> workers(2);
  for (size_t i = 0; i < workers.size(); ++i) {
    Worker& worker = workers[i];
    worker.pdf = dir / ("doc" + std::to_string(i) + ".pdf");
    worker.out = dir / ("out" + std::to_string(i) + "/");
    worker.type = kinds[i].type;
    testsupport::WriteFile(worker.pdf, MixedPdf("Thread " + std::to_string(i) + " of two"));
    ASSERT_EQ(ConvertOnce(worker), "");
    worker.alone = ReadOutputs(worker, kinds[i].extension);
    ASSERT_FALSE(worker.alone[0].empty());
  }

  // A few seconds, and at least a few rounds each however slow the build.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  constexpr int kLeastRounds = 4;
  std::atomic<bool> failed{false};
  std::vector<std::thread> threads;
  for (size_t i = 0; i < workers.size(); ++i) {
    threads.emplace_back([&, i] {
      Worker& worker = workers[i];
      while (!failed &&
             (worker.rounds < kLeastRounds || std::chrono::steady_clock::now() < deadline)) {
        worker.failure = ConvertOnce(worker);
        if (worker.failure.empty() && ReadOutputs(worker, kinds[i].extension) != worker.alone) {
          worker.failure = "the files differ from those converted alone";
        }
        if (!worker.failure.empty()) failed = true;
        ++worker.rounds;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const Worker& worker : workers) {
    EXPECT_EQ(worker.failure, "") << worker.pdf << " in round " << worker.rounds;
    EXPECT_GE(worker.rounds, kLeastRounds);
  }
  // PNG files read by an independent reader, besides being the same bytes.
  EXPECT_EQ(ReadImageSize(workers[1].out + "page1.png"), (ImageSize{400, 267}));
}

}  // namespace
}  // namespace librarytest

// Different documents on different threads at once: each thread opens its
// own document, sets its options, converts it and closes it, over and over,
// while the other does the same. Every file must come out as it does when
// the document is converted alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <latch>
#include <random>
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

// Several callers at once, as the header allows them: each opens a document
// of its own and converts its pages in a random order, at random
// resolutions, cancels and closes at random moments, one closes its
// document from inside a callback, and two more callers share one
// document. Every caller starts drawing at the same moment, when the
// engine's shared state is first used. Every call must give the result it
// gives alone, and every file written must hold its page at its size. (A
// build with ThreadSanitizer runs this test to find races between them.)
namespace stress {

constexpr int kPages = 4;
constexpr int kCallers = 4;
constexpr int kRounds = 3;
// Resolutions at which each page's sides come out in whole pixels.
constexpr int kResolutions[] = {72, 90, 120, 150, 200};

// Page i (from 1) is (i + 1) inches wide and 2 inches high, so that the size
// of each file tells which page it holds. The pages draw text, an image,
// shapes and curves, scaled down to fit, in an order of the caller's own.
std::string CallerPdf(int caller) {
  const testsupport::PdfPage kinds[] = {
      testsupport::TextPage("Caller " + std::to_string(caller)), testsupport::ImagePage(96, 64),
      testsupport::TextPage("Shapes"), testsupport::ManyCurvesPage(40)};
  std::vector<testsupport::PdfPage> pages;
  for (int i = 1; i <= kPages; ++i) {
    testsupport::PdfPage page = kinds[(caller + i) % kPages];
    page.width = 72.0 * (i + 1);
    page.height = 144;
    page.content = "q 0.2 0 0 0.2 0 0 cm\n" + page.content + "Q\n";
    pages.push_back(std::move(page));
  }
  return testsupport::MakePdf(pages);
}

ImageSize PageSize(int page, int dpiX, int dpiY) { return {(page + 1) * dpiX, 2 * dpiY}; }

// The cancel question has no data of its own: each caller arms it on its
// own thread.
thread_local int tCancelAtQuery = 0;  // 0: never
thread_local int tQueries = 0;
int CancelOnArmedQuery() { return ++tQueries == tCancelAtQuery ? 2 : 0; }
void CancelNoticed(int) {}

// A file a call wrote, with what must be in it.
struct Written {
  std::string path;
  ImageSize size;
};

// A document closed by its progress callback, from inside the call that
// converts it.
struct ClosingCallback {
  const Binding* lib = nullptr;
  DocumentHandle handle = 0;
  int closeAtCall = 1;
  int calls = 0;
  int closed = 0;  // CloseDocument's result
};

void CloseOnCall(intptr_t data, int) {
  auto* closing = reinterpret_cast<ClosingCallback*>(data);
  if (++closing->calls == closing->closeAtCall)
    closing->closed = closing->lib->CloseDocument(closing->handle);
}

struct Caller {
  int index = 0;
  std::string pdf;
  std::string out;
  std::vector<Written> written;
  std::string failure;
};

class Round {
 public:
  Round(Caller& caller, std::mt19937& random, int round)
      : caller_(caller), random_(random), lib_(Library()), round_(round) {}

  // Opens the document; false (and a failure) when it did not open.
  bool Open() {
    handle_ = lib_.OpenDocument(caller_.pdf.c_str(), nullptr, nullptr);
    if (handle_ <= 0) return Fail("open gave " + std::to_string(handle_));
    return true;
  }

  void Run() {
    folder_ = caller_.out + "round" + std::to_string(round_) + "/";
    const bool png = round_ % 2 == 0;
    extension_ = png ? ".png" : ".bmp";
    Expect(lib_.SetOption(handle_, OptionOutputFolder, folder_.c_str(), 0, 0), ResultOk, "folder");
    Expect(lib_.SetOption(handle_, OptionOutputType, nullptr, png ? OutputPng : OutputBmp, 0),
           ResultOk, "type");
    Expect(lib_.SetOption(handle_, OptionCancelQuery, nullptr,
                          reinterpret_cast<intptr_t>(&CancelOnArmedQuery), 0),
           ResultOk, "cancel query");
    Expect(lib_.SetOption(handle_, OptionCancelNotify, nullptr,
                          reinterpret_cast<intptr_t>(&CancelNoticed), 0),
           ResultOk, "cancel notice");
    if (round_ == kRounds - 1 && caller_.index == 0) {
      ConvertSetClosingFromCallback();
      return;
    }
    ConvertPagesInRandomOrder();
  }

 private:
  bool Fail(const std::string& what) {
    if (caller_.failure.empty()) {
      caller_.failure = "round " + std::to_string(round_) + ": " + what;
    }
    return false;
  }
  void Expect(int result, int expected, const std::string& what) {
    if (result != expected) Fail(what + " gave " + std::to_string(result));
  }
  int RandomResolution() { return kResolutions[random_() % std::size(kResolutions)]; }
  void SetResolution() {
    dpiX_ = RandomResolution();
    dpiY_ = random_() % 2 == 0 ? dpiX_ : RandomResolution();
    Expect(lib_.SetOption(handle_, OptionDpiX, nullptr, dpiX_, 0), ResultOk, "dpi x");
    Expect(lib_.SetOption(handle_, OptionDpiY, nullptr, dpiY_, 0), ResultOk, "dpi y");
  }

  // Some of the pages in a random order, the resolution changed now and
  // then (the page drawn ahead is then not wanted); one page may be
  // cancelled after it is written, and the document is closed after a
  // random number of pages, whatever is drawn ahead then.
  void ConvertPagesInRandomOrder() {
    std::vector<int> order = {1, 2, 3, 4};
    std::shuffle(order.begin(), order.end(), random_);
    const size_t converted = random_() % (order.size() + 1);
    tQueries = 0;
    tCancelAtQuery = static_cast<int>(random_() % (order.size() + 1));
    SetResolution();
    for (size_t i = 0; i < converted; ++i) {
      if (random_() % 3 == 0) SetResolution();
      const int page = order[i];
      const std::string name = "page" + std::to_string(page);
      const bool cancelled = static_cast<int>(i) + 1 == tCancelAtQuery;
      Expect(lib_.ConvertPage(handle_, page, name.c_str()), cancelled ? ErrorCancelled : ResultOk,
             name);
      caller_.written.push_back({folder_ + name + extension_, PageSize(page, dpiX_, dpiY_)});
    }
    tCancelAtQuery = 0;
    Expect(lib_.CloseDocument(handle_), ResultOk, "close");
  }

  // The whole set, the document closed by the progress callback of a
  // random page: the call still writes every page, and the handle names
  // nothing once it returns.
  void ConvertSetClosingFromCallback() {
    SetResolution();
    Expect(lib_.SetOption(handle_, OptionBaseName, "set", 0, 0), ResultOk, "base name");
    ClosingCallback closing{&lib_, handle_, static_cast<int>(random_() % kPages) + 1};
    Expect(lib_.SetOption(handle_, OptionProgressCallback, nullptr,
                          reinterpret_cast<intptr_t>(&CloseOnCall),
                          reinterpret_cast<intptr_t>(&closing)),
           ResultOk, "progress");
    Expect(lib_.ConvertPageSet(handle_), ResultOk, "set");
    Expect(closing.closed, ResultOk, "close from the callback");
    Expect(lib_.GetPageCount(handle_), ErrorNullHandle, "page count after the close");
    for (int page = 1; page <= kPages; ++page) {
      char name[16];
      std::snprintf(name, sizeof name, "set%05d", page);
      caller_.written.push_back({folder_ + name + extension_, PageSize(page, dpiX_, dpiY_)});
    }
  }

  Caller& caller_;
  std::mt19937& random_;
  const Binding& lib_;
  const int round_;
  DocumentHandle handle_ = 0;
  std::string folder_;
  std::string extension_;
  int dpiX_ = 72;
  int dpiY_ = 72;
};

}  // namespace stress

TEST(ThreadsTest, CallersOpenConvertCancelAndCloseDifferentDocumentsAtOnce) {
  using namespace stress;
  TempDir dir;
  std::vector<Caller> callers(kCallers);
  for (int i = 0; i < kCallers; ++i) {
    callers[i].index = i;
    callers[i].pdf = dir / ("caller" + std::to_string(i) + ".pdf");
    callers[i].out = dir / ("out" + std::to_string(i) + "/");
    testsupport::WriteFile(callers[i].pdf, CallerPdf(i));
  }
  // Two callers share one document: their calls take turns.
  const std::string sharedPdf = dir / "shared.pdf";
  const std::string sharedOut = dir / "shared/";
  testsupport::WriteFile(sharedPdf, CallerPdf(kCallers));
  const Binding& lib = Library();
  const DocumentHandle shared = lib.OpenDocument(sharedPdf.c_str(), nullptr, nullptr);
  ASSERT_GT(shared, 0);
  ASSERT_EQ(lib.SetOption(shared, OptionOutputFolder, sharedOut.c_str(), 0, 0), ResultOk);
  ASSERT_EQ(lib.SetOption(shared, OptionOutputType, nullptr, OutputPng, 0), ResultOk);
  ASSERT_EQ(lib.SetOption(shared, OptionDpiX, nullptr, 120, 0), ResultOk);
  ASSERT_EQ(lib.SetOption(shared, OptionDpiY, nullptr, 120, 0), ResultOk);

  // Everybody's first page is asked for at once, once every document is
  // open.
  std::latch start(kCallers + 2);
  std::vector<std::thread> threads;
  for (Caller& caller : callers) {
    threads.emplace_back([&] {
      std::mt19937 random(1000 + caller.index);
      for (int round = 0; round < kRounds; ++round) {
        Round work(caller, random, round);
        const bool opened = work.Open();
        if (round == 0) start.arrive_and_wait();
        if (opened) work.Run();
      }
    });
  }
  std::vector<std::string> sharedFailures(2);
  for (int i = 0; i < 2; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      for (int page = 1; page <= kPages; ++page) {
        const std::string name = "caller" + std::to_string(i) + "-" + std::to_string(page);
        const int result = lib.ConvertPage(shared, page, name.c_str());
        if (result != ResultOk && sharedFailures[i].empty())
          sharedFailures[i] = name + " gave " + std::to_string(result);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(lib.CloseDocument(shared), ResultOk);

  for (const Caller& caller : callers) {
    EXPECT_EQ(caller.failure, "") << "caller " << caller.index;
    for (const Written& file : caller.written) {
      EXPECT_EQ(ReadImageSize(file.path), file.size) << file.path;
    }
  }
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(sharedFailures[i], "") << "sharing caller " << i;
    for (int page = 1; page <= kPages; ++page) {
      const std::string path =
          sharedOut + "caller" + std::to_string(i) + "-" + std::to_string(page) + ".png";
      EXPECT_EQ(ReadImageSize(path), PageSize(page, 120, 120)) << path;
    }
  }
}

// A close from a callback while another thread's call waits for its turn on
// the document.
namespace waiting {

// Whether thread `tid` of this process sleeps (waits on a lock), as the
// system shows it.
bool Sleeps(int tid) {
  const std::string stat =
      testsupport::ReadFile("/proc/self/task/" + std::to_string(tid) + "/stat");
  const size_t end = stat.rfind(')');
  return end != std::string::npos && stat.size() > end + 2 && stat[end + 2] == 'S';
}

// The drawing threads of the documents open in this process.
int DrawingThreads() {
  int count = 0;
  for (const std::string& task : FolderEntries("/proc/self/task/")) {
    if (ReadFile("/proc/self/task/" + task + "/comm") == "rastello-ahead\n") ++count;
  }
  return count;
}

DocumentHandle gHandle = 0;
std::atomic<int> gWaiterTid{0};
std::atomic<int> gWaiterResult{0};
std::thread gWaiter;
int gClosed = 0;

// The first question of the conversion starts a caller that asks for page
// 2 and waits for the document, then closes the document under it.
int CloseWhileAnotherWaits() {
  if (gWaiter.joinable()) return 0;
  const Binding& lib = Library();
  gWaiter = std::thread([&lib] {
    gWaiterTid = static_cast<int>(gettid());
    gWaiterResult = lib.ConvertPage(gHandle, 2, "two");
  });
  // The waiter sleeps only on the document's lock, which this thread holds.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (gWaiterTid == 0 || !Sleeps(gWaiterTid)) {
    if (std::chrono::steady_clock::now() > limit) break;
    std::this_thread::yield();
  }
  gClosed = lib.CloseDocument(gHandle);
  return 0;
}
void Noticed(int) {}

}  // namespace waiting

// CloseDocument called from a callback leaves the document to the call that
// runs the callback; when that call ends, the document and its drawing
// thread go, and a call that waited for its turn on another thread finds no
// document.
TEST(ThreadsTest, ACallWaitingForADocumentThatACallbackClosesFindsNone) {
  using namespace waiting;
  TempDir dir;
  const std::string pdf = dir / "two.pdf";
  const std::string out = dir / "out/";
  testsupport::WriteFile(pdf, NumberedPagesPdf(2));
  const Binding& lib = Library();
  gHandle = lib.OpenDocument(pdf.c_str(), nullptr, nullptr);
  ASSERT_GT(gHandle, 0);
  ASSERT_EQ(lib.SetOption(gHandle, OptionOutputFolder, out.c_str(), 0, 0), ResultOk);
  ASSERT_EQ(lib.SetOption(gHandle, OptionOutputType, nullptr, OutputPng, 0), ResultOk);
  ASSERT_EQ(
      lib.SetOption(gHandle, OptionCancelNotify, nullptr, reinterpret_cast<intptr_t>(&Noticed), 0),
      ResultOk);
  ASSERT_EQ(lib.SetOption(gHandle, OptionCancelQuery, nullptr,
                          reinterpret_cast<intptr_t>(&CloseWhileAnotherWaits), 0),
            ResultOk);

  // Page 1 is written, and page 2 drawn ahead meanwhile.
  const int threadsBefore = DrawingThreads();
  EXPECT_EQ(lib.ConvertPage(gHandle, 1, "one"), ResultOk);
  EXPECT_EQ(DrawingThreads(), threadsBefore) << "the document's thread outlived the call";
  ASSERT_TRUE(gWaiter.joinable());
  gWaiter.join();
  EXPECT_EQ(gClosed, ResultOk);
  EXPECT_EQ(gWaiterResult, ErrorNullHandle);
  EXPECT_EQ(FolderEntries(out), std::vector<std::string>{"one.png"});
  EXPECT_EQ(lib.CloseDocument(gHandle), ErrorNullHandle);
}

}  // namespace
}  // namespace librarytest

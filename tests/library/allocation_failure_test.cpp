// Memory running out on a path of the page drawn ahead, or of a page drawn
// in two bands, fails one call and nothing more: the next page and the next
// document convert, nothing hangs, the process goes on. The allocation that
// fails is chosen by its place among those of one thread (the test's, or
// the library's worker). Each case runs in a child process of its own so
// that a hang (ended by an alarm) or an abort is that case's failure.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/library/failing_allocator.h"
#include "tests/library/library_binding.h"
#include "tests/support/band_fixture.h"
#include "tests/support/pdf_maker.h"
#include "tests/support/test_files.h"

namespace librarytest {
namespace {

using failingalloc::Counted;

// A guard far above what a case takes, which ends a child that hangs.
constexpr unsigned kHangGuardSeconds = 120;

enum class Document {
  // Three small pages: page 2 is drawn ahead while page 1 is written.
  kThreePages,
  // One page large enough to be drawn in two bands at once.
  kOneBandedPage,
};

struct FailureCase {
  const char* name;
  Document document;
  // Whose allocation fails, and which: on the test's thread, `at` counts
  // from the allocation just before the worker thread started (0: that
  // one, -1 the one before, 1 the one after); on the worker, it is the
  // number of its allocation.
  Counted counted;
  long at;
  // The call that fails (the page it converts), and whether it must fail
  // (else it may also succeed).
  int failingCall;
  bool mustFail;
};

const FailureCase kCases[] = {
    {"the second allocation before the worker starts", Document::kThreePages, Counted::kThisThread,
     -1, 1, false},
    {"the worker's thread", Document::kThreePages, Counted::kThisThread, 0, 1, false},
    {"the worker's first allocation", Document::kThreePages, Counted::kOtherThreads, 1, 2, true},
    {"an allocation while the worker draws", Document::kThreePages, Counted::kOtherThreads, 60, 2,
     true},
    {"the caller's band while the worker draws the other", Document::kOneBandedPage,
     Counted::kThisThread, 1, 1, true},
    {"the worker's band", Document::kOneBandedPage, Counted::kOtherThreads, 1, 1, true},
};

std::string MakeDocumentBytes(Document document) {
  if (document == Document::kOneBandedPage) {
    return testsupport::MakePdf({testsupport::BandFixturePage()});
  }
  return NumberedPagesPdf(3);
}

// The checks of a child, told on its standard error when it ends.
class ChildChecks {
 public:
  void Expect(bool holds, const std::string& what) {
    if (!holds) failures_ += what + "\n";
  }
  [[noreturn]] void End() {
    std::fputs(failures_.c_str(), stderr);
    std::_Exit(failures_.empty() ? 0 : 1);
  }

 private:
  std::string failures_;
};

// An open document writing PNG files at 150 dpi into `out`; 0 when it did
// not open.
DocumentHandle OpenWriting(const std::string& pdf, const std::string& out) {
  const Binding& lib = Library();
  const DocumentHandle handle = lib.OpenDocument(pdf.c_str(), nullptr, nullptr);
  if (handle <= 0) return 0;
  lib.SetOption(handle, OptionOutputFolder, out.c_str(), 0, 0);
  lib.SetOption(handle, OptionOutputType, nullptr, OutputPng, 0);
  lib.SetOption(handle, OptionDpiX, nullptr, 150, 0);
  lib.SetOption(handle, OptionDpiY, nullptr, 150, 0);
  return handle;
}

int Convert(DocumentHandle handle, int page) {
  return Library().ConvertPage(handle, page, ("page" + std::to_string(page)).c_str());
}

// Opens `pdf`, converts every page into `out` and closes it; true when
// every call succeeded.
bool ConvertWhole(const std::string& pdf, const std::string& out) {
  const DocumentHandle handle = OpenWriting(pdf, out);
  if (handle <= 0) return false;
  bool converted = true;
  const int pages = Library().GetPageCount(handle);
  for (int page = 1; page <= pages; ++page)
    converted = Convert(handle, page) == ResultOk && converted;
  return Library().CloseDocument(handle) == ResultOk && converted;
}

// The allocation of the test's thread just before the library started its
// worker while converting page 1 of `pdf`, and its size; 0 when no worker
// started.
std::pair<long, size_t> AllocationBeforeTheWorker(const std::string& pdf, const std::string& out) {
  const DocumentHandle handle = OpenWriting(pdf, out);
  // As the case does before it counts.
  Library().GetPageCount(handle);
  failingalloc::Arm(Counted::kThisThread, 0);
  Convert(handle, 1);
  failingalloc::Disarm();
  const long after = failingalloc::FirstAfterThreadStart();
  const std::pair<long, size_t> found{after - 1, failingalloc::SizeOf(after - 1)};
  Library().CloseDocument(handle);
  return after > 1 ? found : std::pair<long, size_t>{0, 0};
}

void RunCase(const FailureCase& failure, const std::string& folder) {
  alarm(kHangGuardSeconds);
  ChildChecks checks;
  const std::string pdf = folder + "doc.pdf";
  testsupport::WriteFile(pdf, MakeDocumentBytes(failure.document));
  // The process's first document pays its one-time costs; it also gives
  // the pages as they are when nothing fails.
  checks.Expect(ConvertWhole(pdf, folder + "expected/"), "a document did not convert");

  long nth = failure.at;
  size_t size = 0;
  if (failure.counted == Counted::kThisThread) {
    const auto [beforeWorker, sizeThere] = AllocationBeforeTheWorker(pdf, folder + "dry/");
    checks.Expect(beforeWorker > 0, "no worker started");
    nth = beforeWorker + failure.at;
    size = failure.at == 0 ? sizeThere : 0;
  }

  const DocumentHandle handle = OpenWriting(pdf, folder + "out/");
  checks.Expect(handle > 0, "the document did not open");
  const int pages = Library().GetPageCount(handle);
  failingalloc::Arm(failure.counted, nth);
  for (int page = 1; page < failure.failingCall; ++page) {
    checks.Expect(Convert(handle, page) == ResultOk, "a page before the failure failed");
  }
  const int failed = Convert(handle, failure.failingCall);
  failingalloc::Disarm();
  checks.Expect(failingalloc::FailedSize() != 0, "no allocation failed");
  checks.Expect(size == 0 || failingalloc::FailedSize() == size,
                "the failure did not hit the allocation counted before");
  checks.Expect(failed == ErrorUnknown || (!failure.mustFail && failed == ResultOk),
                "the failing call gave " + std::to_string(failed));
  // The same page again, and the pages after it.
  for (int page = failure.failingCall; page <= pages; ++page) {
    checks.Expect(Convert(handle, page) == ResultOk, "page " + std::to_string(page) + " failed");
  }
  checks.Expect(Library().CloseDocument(handle) == ResultOk, "the close failed");
  for (int page = 1; page <= pages; ++page) {
    const std::string name = "page" + std::to_string(page) + ".png";
    checks.Expect(testsupport::ReadFile(folder + "out/" + name) ==
                      testsupport::ReadFile(folder + "expected/" + name),
                  name + " differs from the page converted when nothing failed");
  }
  // The next document converts.
  checks.Expect(ConvertWhole(pdf, folder + "next/"), "the next document did not convert");
  checks.End();
}

TEST(AllocationFailure, FailsOneCallAndTheNextPagesAndDocumentsConvert) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const FailureCase& failure : kCases) {
    SCOPED_TRACE(failure.name);
    testsupport::TempDir dir;
    EXPECT_EXIT(RunCase(failure, dir.path()), ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace librarytest

// RenderAhead: while the caller writes one page of a document, a worker
// thread renders the page it will most likely ask for next, on a second
// renderer of the same file (the engine's objects of one document must not
// be used by two threads at once). The two renderers take turns: the one
// holding the page the caller writes is never the worker's. When drawing
// takes longer than writing, the caller finds the worker still at work on
// the page it asks for; it then draws the page after that one on the other
// renderer while it waits, so that two pages are drawn at once, and the
// next call takes it.
//
// A page asked for that was not rendered ahead is rendered by the caller as
// before; a page rendered ahead that is not asked for is dropped, and while
// the worker still draws it, it stops at the page's next drawing operator
// (or before its next fill, stroke, image or form): when another page or
// other parameters are asked for, when the caller abandons it (a cancelled
// run) and at the close. An operator begun runs to its end, so whoever
// waits for the worker then waits as long as the page's heaviest single
// operator takes, and no longer.
// When the caller renders a page while the worker has nothing to do (the
// only page of a document, or a page without a next one), the two renderers
// draw it in two bands at once, and the caller's renderer then holds the
// whole page, pixel for pixel as one renderer draws it. Nothing is opened
// and no thread is started until a page is asked for that has a next one or
// that is drawn in bands.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "rastello/render/page_bitmap.h"
#include "rastello/render/page_renderer.h"

namespace rastello {

// How rendering one page went.
enum class PageRenderOutcome {
  kRefused,   // too large for the writers, or no page to draw: never rendered
  kNotDrawn,  // the engine did not draw it
  kDrawn,
};

// Renders `page` on `renderer` at `params`, refusing first a page that no
// writer could take in.
// With `endRow` above `firstRow` only the rows [firstRow, endRow) of the
// page are drawn. With `stop`, the drawing ends early, the page not drawn,
// once `*stop` turns true.
PageRenderOutcome RenderPageOn(PageRenderer& renderer, int page, const RenderParams& params,
                               int firstRow = 0, int endRow = 0,
                               const std::atomic<bool>* stop = nullptr);

// The memory two pages rendered side by side may take together: less than
// the one bitmap of an A4 page at 600 dpi (104 MB), so that a document
// rendered ahead never holds more page memory than that page alone does,
// and enough for two A4 or Letter pages at 300 dpi (35 MB each).
constexpr int64_t kRenderAheadBudget = int64_t{96} << 20;

// The name of the worker thread, as the system shows it.
constexpr const char kWorkerName[] = "rastello-ahead";

// Pages that take less memory than this are drawn whole: the second
// renderer and the thread would cost more than a second band saves.
constexpr int64_t kBandsFrom = int64_t{1} << 20;

class RenderAhead {
 public:
  // `first` is the document's own renderer, opened by the caller; it is not
  // owned.
  explicit RenderAhead(PageRenderer& first);
  // Abandons the worker's page and waits for the worker to end.
  ~RenderAhead();
  RenderAhead(const RenderAhead&) = delete;
  RenderAhead& operator=(const RenderAhead&) = delete;

  // The file (a descriptor the object owns from now on) and the passwords
  // the second renderer opens; without them nothing is rendered ahead.
  void SetSource(int descriptor, const char* ownerPassword, const char* userPassword);
  // The memory limit of two pages side by side; 0 renders nothing ahead.
  void SetBudget(int64_t bytes) { budget_ = bytes; }
  // Whether the caller renders the next page while it waits for the worker
  // even when the worker has already finished (for tests of that path).
  void SetCallerAlwaysRendersAhead(bool always) { callerAlways_ = always; }

  // The renderer the caller may use now; never the worker's.
  PageRenderer& Idle() { return *idle_; }
  // When `page` was rendered ahead at `params`, makes the renderer that
  // holds it Idle() and returns its outcome; a page the worker is still
  // rendering is waited for, and while it is, the caller renders the page
  // after it on the other renderer (when that fits the budget), to be taken
  // by the next call. Otherwise abandons and drops what was rendered ahead,
  // makes the first renderer Idle() and returns nothing: the caller renders
  // the page. A page whose drawing threw on the worker throws that here.
  std::optional<PageRenderOutcome> Take(int page, const RenderParams& params);
  // Renders `page` at `params` on Idle() for the caller, in two bands at
  // once when nothing is rendered ahead or held, the second renderer opens,
  // the page takes at least kBandsFrom and two of it fit the budget: the
  // upper band on Idle(), the lower one by the worker on the other
  // renderer, whose rows are then copied over and whose page memory goes.
  // Otherwise, and when a band is not drawn, the page is rendered whole.
  // What the worker's band throws is thrown here; when the caller's band
  // throws, the worker's band is abandoned.
  PageRenderOutcome Render(int page, const RenderParams& params);
  // Lends the renderer other than Idle() to the worker to render `page` at
  // `params` (those Idle() was last given), when the page exists and it
  // fits the budget beside the page of `heldWidth` x `heldHeight` the
  // caller holds. When it does not fit, the second renderer's document is
  // closed (unless it holds the caller's page), and its memory with it.
  void Start(int page, const RenderParams& params, int heldWidth, int heldHeight);
  // The page the worker draws is not wanted any more: the worker stops
  // drawing it as soon as it can, and no call hands it over. Returns at once.
  void Abandon();
  // After an exception on the caller's side: drops the worker's page and
  // opens both renderers afresh. The engine is built without exceptions:
  // one passing through it runs none of its clean-up, and leaves its locks
  // taken and its state half changed; a renderer it passed through must not
  // draw again, least of all on another thread.
  void Renew();
  // Abandons the worker's page and waits for the worker; then ends the
  // worker and closes the second renderer and the file.
  void Close();

  // Pages handed over by Take, and those of them the caller had rendered.
  // For tests.
  int pagesHandedOver() const { return handedOver_; }
  int pagesDrawnInBands() const { return banded_; }
  int pagesRenderedByCaller() const { return renderedByCaller_; }
  // Times the second renderer opened the file, and pages and bands the
  // worker left undrawn because they were abandoned: counted by the worker
  // as they happen, so any thread may read them. For tests.
  int secondOpens() const { return secondOpens_.load(); }
  int pagesAbandoned() const { return abandoned_.load(); }

 private:
  // One page, or one band of a page, that the worker draws. It holds all the
  // worker reads and writes; the caller and the worker share it until the
  // worker is done, and the caller reads the results only then.
  struct Job {
    Job() = default;
    ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    PageRenderer* renderer = nullptr;
    int page = 0;
    RenderParams params;
    int firstRow = 0;
    int endRow = 0;
    // The worker opens the renderer first, from its own copy of the file's
    // descriptor (-1 when none could be made), with the passwords.
    bool opens = false;
    int descriptor = -1;
    std::optional<std::string> ownerPassword;
    std::optional<std::string> userPassword;
    // The results: whether the renderer opened, or refused the file; how
    // drawing went (nothing when it was not tried); what it threw.
    bool opened = false;
    bool refused = false;
    std::optional<PageRenderOutcome> outcome;
    std::exception_ptr failure;
    // Set by the caller when the job is no longer wanted.
    std::atomic<bool> abandoned{false};
  };

  // Runs `job` on the worker; whatever it throws is kept in the job.
  static void Run(Job& job) noexcept;
  // A job drawing `page` (its rows [firstRow, endRow), or all of it) on
  // `renderer`, which it opens first when it is the second one, not open.
  std::shared_ptr<Job> MakeJob(PageRenderer& renderer, int page, const RenderParams& params,
                               int firstRow = 0, int endRow = 0);
  // Gives the worker `job`, starting the worker on first use; false, and
  // nothing is given, when no thread could be started.
  bool Give(std::shared_ptr<Job> job);
  // Waits until the worker has done the job it was given, if any, takes in
  // what it learned of the second renderer and returns it.
  std::shared_ptr<Job> Finish();
  // Abandons the job given, if any, and waits for the worker.
  void Drop();
  // Opens the first renderer afresh from the file; closes it when that
  // fails.
  void ReopenFirst() noexcept;
  bool WorkerBusy();
  // While the worker renders `page`, the caller renders the page after it
  // on the other renderer, when it exists and fits beside it.
  void RenderNextWhileWaiting(int page, const RenderParams& params);
  // The worker's loop: one job after another until told to end.
  void Serve();
  // The renderer that is not Idle(); the second is made on first use.
  PageRenderer& Other();
  bool DrawsInBands(int page, const RenderParams& params, int* height);
  void CloseSecond();

  PageRenderer& first_;
  std::unique_ptr<PageRenderer> second_;
  // The second renderer's document is open; it is opened by the worker.
  bool secondOpen_ = false;
  // An open of the second that the file refused is not tried again.
  bool secondFailed_ = false;
  int descriptor_ = -1;
  std::optional<std::string> ownerPassword_;
  std::optional<std::string> userPassword_;
  int64_t budget_ = kRenderAheadBudget;

  PageRenderer* idle_;
  // The worker lives as long as the document renders ahead: one thread
  // keeps the engine's page memory in one heap of the allocator, where the
  // next page finds it again. It is handed one job at a time under the
  // lock, in work_, which it clears when the job is done.
  std::thread worker_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::shared_ptr<Job> work_;
  bool ending_ = false;
  // The job given since the last Finish, on the caller's side.
  std::shared_ptr<Job> job_;
  // A page the caller rendered ahead, on the renderer the worker does not
  // hold.
  struct Held {
    PageRenderer* renderer = nullptr;
    int page = 0;
    RenderParams params;
    PageRenderOutcome outcome = PageRenderOutcome::kRefused;
  };
  std::optional<Held> held_;
  bool callerAlways_ = false;
  int renderedByCaller_ = 0;
  int handedOver_ = 0;
  int banded_ = 0;
  std::atomic<int> secondOpens_{0};
  std::atomic<int> abandoned_{0};
};

}  // namespace rastello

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
// before; a page rendered ahead that is not asked for is dropped. When the
// caller renders a page while the worker has nothing to do (the only page
// of a document, or a page without a next one), the two renderers draw it
// in two bands at once, and the caller's renderer then holds the whole
// page, pixel for pixel as one renderer draws it. Nothing is opened and no
// thread is started until a page is asked for that has a next one or that
// is drawn in bands.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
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
// page are drawn.
PageRenderOutcome RenderPageOn(PageRenderer& renderer, int page, const RenderParams& params,
                               int firstRow = 0, int endRow = 0);

// The memory two pages rendered side by side may take together: less than
// the one bitmap of an A4 page at 600 dpi (104 MB), so that a document
// rendered ahead never holds more page memory than that page alone does,
// and enough for two A4 or Letter pages at 300 dpi (35 MB each).
constexpr int64_t kRenderAheadBudget = int64_t{96} << 20;

// Pages that take less memory than this are drawn whole: the second
// renderer and the thread would cost more than a second band saves.
constexpr int64_t kBandsFrom = int64_t{1} << 20;

class RenderAhead {
 public:
  // `first` is the document's own renderer, opened by the caller; it is not
  // owned.
  explicit RenderAhead(PageRenderer& first);
  // Waits for the worker.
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
  // by the next call. Otherwise drops what was rendered ahead, makes the
  // first renderer Idle() and returns nothing: the caller renders the page.
  std::optional<PageRenderOutcome> Take(int page, const RenderParams& params);
  // Renders `page` at `params` on Idle() for the caller, in two bands at
  // once when nothing is rendered ahead or held, the second renderer opens,
  // the page takes at least kBandsFrom and two of it fit the budget: the
  // upper band on Idle(), the lower one by the worker on the other
  // renderer, whose rows are then copied over and whose page memory goes.
  // Otherwise, and when a band is not drawn, the page is rendered whole.
  PageRenderOutcome Render(int page, const RenderParams& params);
  // Lends the renderer other than Idle() to the worker to render `page` at
  // `params` (those Idle() was last given), when the page exists and it
  // fits the budget beside the page of `heldWidth` x `heldHeight` the
  // caller holds. When it does not fit, the second renderer's document is
  // closed (unless it holds the caller's page), and its memory with it.
  void Start(int page, const RenderParams& params, int heldWidth, int heldHeight);
  // Waits for the worker and forgets its page; then ends the worker and
  // closes the second renderer and the file.
  void Close();

  // Pages handed over by Take, those of them the caller had rendered, and
  // opens of the second renderer. For tests.
  int pagesHandedOver() const { return handedOver_; }
  int pagesDrawnInBands() const { return banded_; }
  int pagesRenderedByCaller() const { return renderedByCaller_; }
  int secondOpens() const { return secondOpens_; }

 private:
  // Waits until the worker has done the page it was given, if any.
  void Wait();
  bool WorkerBusy();
  // While the worker renders `page`, the caller renders the page after it
  // on the other renderer, when it exists and fits beside it.
  void RenderNextWhileWaiting(int page, const RenderParams& params);
  // Gives the worker its next page, starting it on first use; false when
  // no thread could be started.
  bool Give(std::function<void()> work);
  // The worker's loop: one page after another until told to end.
  void Serve();
  // The renderer that is not Idle(); the second is made on first use.
  PageRenderer& Other();
  // Whether the worker must open `renderer` before it draws on it (it is
  // the second and not open yet); counts the open.
  bool OpensOnWorker(PageRenderer& renderer);
  // Opens `renderer` when `opens`; run by the worker. False when it stays
  // closed.
  bool OpenOnWorker(PageRenderer& renderer, bool opens);
  bool DrawsInBands(int page, const RenderParams& params, int* height);
  void CloseSecond();

  PageRenderer& first_;
  std::unique_ptr<PageRenderer> second_;
  // The second renderer's document is open; it is opened by the worker.
  bool secondOpen_ = false;
  // An open of the second that failed is not tried again.
  bool secondFailed_ = false;
  int descriptor_ = -1;
  std::optional<std::string> ownerPassword_;
  std::optional<std::string> userPassword_;
  int64_t budget_ = kRenderAheadBudget;

  PageRenderer* idle_;
  // The worker lives as long as the document renders ahead: one thread
  // keeps the engine's page memory in one heap of the allocator, where the
  // next page finds it again. It is handed one page at a time under the
  // lock; what it writes (the outcome, the second's state) is read only
  // once Wait has seen the page done.
  std::thread worker_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::function<void()> work_;
  bool ending_ = false;
  // A page was given since the last Take.
  bool given_ = false;
  PageRenderer* lent_ = nullptr;
  // A page the caller rendered ahead, on the renderer that is not lent_.
  struct Held {
    PageRenderer* renderer = nullptr;
    int page = 0;
    RenderParams params;
    PageRenderOutcome outcome = PageRenderOutcome::kRefused;
  };
  std::optional<Held> held_;
  bool callerAlways_ = false;
  int renderedByCaller_ = 0;
  int aheadPage_ = 0;
  RenderParams aheadParams_;
  std::optional<PageRenderOutcome> aheadOutcome_;
  int handedOver_ = 0;
  int secondOpens_ = 0;
  int banded_ = 0;
};

}  // namespace rastello

#include "rastello/render_ahead.h"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>

#include "rastello/image/image_writer.h"
#include "rastello/render/page_bitmap.h"

namespace rastello {

namespace {

bool SameParams(const RenderParams& a, const RenderParams& b) {
  return a.zoom == b.zoom && a.resolutionX == b.resolutionX && a.resolutionY == b.resolutionY;
}

const char* OrNull(const std::optional<std::string>& text) {
  return text ? text->c_str() : nullptr;
}

std::optional<std::string> Kept(const char* text) {
  return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

}  // namespace

PageRenderOutcome RenderPageOn(PageRenderer& renderer, int page, const RenderParams& params,
                               int firstRow, int endRow) {
  renderer.SetParam(params);
  int width = 0;
  int height = 0;
  if (!renderer.PagePixelSize(page, &width, &height) || !ImageWriter::CanTakePage(width, height)) {
    return PageRenderOutcome::kRefused;
  }
  return renderer.RenderPageRows(page, firstRow, endRow) ? PageRenderOutcome::kDrawn
                                                         : PageRenderOutcome::kNotDrawn;
}

RenderAhead::RenderAhead(PageRenderer& first) : first_(first), idle_(&first) {}

RenderAhead::~RenderAhead() { Close(); }

void RenderAhead::SetSource(int descriptor, const char* ownerPassword, const char* userPassword) {
  Close();
  descriptor_ = descriptor;
  ownerPassword_ = Kept(ownerPassword);
  userPassword_ = Kept(userPassword);
}

void RenderAhead::Wait() {
  std::unique_lock<std::mutex> hold(lock_);
  done_.wait(hold, [this] { return !work_; });
}

bool RenderAhead::Give(std::function<void()> work) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    work_ = std::move(work);
  }
  if (!worker_.joinable()) {
    try {
      worker_ = std::thread([this] { Serve(); });
    } catch (const std::system_error&) {
      // Without a thread the caller renders every page itself.
      std::lock_guard<std::mutex> hold(lock_);
      work_ = nullptr;
      return false;
    }
  }
  wake_.notify_one();
  return true;
}

void RenderAhead::Serve() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    wake_.wait(hold, [this] { return work_ || ending_; });
    if (!work_) return;
    hold.unlock();
    work_();
    hold.lock();
    work_ = nullptr;
    done_.notify_all();
  }
}

bool RenderAhead::WorkerBusy() {
  std::lock_guard<std::mutex> hold(lock_);
  return static_cast<bool>(work_);
}

void RenderAhead::RenderNextWhileWaiting(int page, const RenderParams& params) {
  PageRenderer& other = lent_ == &first_ ? *second_ : first_;
  if (&other == second_.get() && !secondOpen_) return;
  other.SetParam(params);
  int width = 0;
  int height = 0;
  int nextWidth = 0;
  int nextHeight = 0;
  if (page + 1 > other.GetPageCount() || !other.PagePixelSize(page, &width, &height) ||
      !other.PagePixelSize(page + 1, &nextWidth, &nextHeight) ||
      PageRenderMemory(width, height) + PageRenderMemory(nextWidth, nextHeight) > budget_) {
    return;
  }
  held_ = Held{&other, page + 1, params, RenderPageOn(other, page + 1, params)};
  ++renderedByCaller_;
}

std::optional<PageRenderOutcome> RenderAhead::Take(int page, const RenderParams& params) {
  if (held_ && held_->page == page && SameParams(held_->params, params)) {
    // The worker may be rendering the page after this one meanwhile.
    idle_ = held_->renderer;
    const PageRenderOutcome outcome = held_->outcome;
    held_.reset();
    ++handedOver_;
    return outcome;
  }
  held_.reset();
  const bool given = given_;
  given_ = false;
  const bool wanted = given && aheadPage_ == page && SameParams(aheadParams_, params);
  if (wanted && (callerAlways_ || WorkerBusy())) RenderNextWhileWaiting(page, params);
  Wait();
  if (wanted && aheadOutcome_) {
    idle_ = lent_;
    ++handedOver_;
    return aheadOutcome_;
  }
  held_.reset();
  idle_ = &first_;
  return std::nullopt;
}

PageRenderer& RenderAhead::Other() {
  if (idle_ != &first_) return first_;
  if (!second_) second_ = std::make_unique<PageRenderer>();
  return *second_;
}

bool RenderAhead::OpensOnWorker(PageRenderer& renderer) {
  const bool opens = &renderer == second_.get() && !secondOpen_;
  if (opens) ++secondOpens_;
  return opens;
}

bool RenderAhead::OpenOnWorker(PageRenderer& renderer, bool opens) {
  if (!opens) return true;
  // The second renderer reads the file the first one opened.
  const int copy = fcntl(descriptor_, F_DUPFD_CLOEXEC, 0);
  secondOpen_ = copy >= 0 && renderer.OpenDescriptor(copy, OrNull(ownerPassword_),
                                                     OrNull(userPassword_)) == OpenResult::Opened;
  secondFailed_ = !secondOpen_;
  return secondOpen_;
}

bool RenderAhead::DrawsInBands(int page, const RenderParams& params, int* height) {
  if (given_ || held_ || budget_ <= 0 || descriptor_ < 0 || secondFailed_) return false;
  PageRenderer& caller = *idle_;
  caller.SetParam(params);
  int width = 0;
  if (!caller.PagePixelSize(page, &width, height) || !ImageWriter::CanTakePage(width, *height)) {
    return false;
  }
  const int64_t memory = PageRenderMemory(width, *height);
  return *height >= 2 && memory >= kBandsFrom && 2 * memory <= budget_;
}

PageRenderOutcome RenderAhead::Render(int page, const RenderParams& params) {
  PageRenderer& caller = *idle_;
  int height = 0;
  if (!DrawsInBands(page, params, &height)) return RenderPageOn(caller, page, params);
  PageRenderer& other = Other();
  const bool opens = OpensOnWorker(other);
  const int middle = height / 2;
  PageRenderOutcome lower = PageRenderOutcome::kNotDrawn;
  const bool lent = Give([this, &other, opens, page, params, middle, height, &lower] {
    if (OpenOnWorker(other, opens)) lower = RenderPageOn(other, page, params, middle, height);
  });
  if (!lent) return RenderPageOn(caller, page, params);
  const PageRenderOutcome upper = RenderPageOn(caller, page, params, 0, middle);
  Wait();
  const bool whole = upper == PageRenderOutcome::kDrawn && lower == PageRenderOutcome::kDrawn &&
                     caller.CopyRowsFrom(other, middle, height);
  other.DropPage();
  if (!whole) return RenderPageOn(caller, page, params);
  ++banded_;
  return PageRenderOutcome::kDrawn;
}

void RenderAhead::Start(int page, const RenderParams& params, int heldWidth, int heldHeight) {
  // The caller rendered it already.
  if (held_ && held_->page == page && SameParams(held_->params, params)) return;
  held_.reset();
  Wait();
  given_ = false;
  if (budget_ <= 0 || descriptor_ < 0 || secondFailed_) return;
  // A page that does not exist or cannot be drawn is left to the caller,
  // who fails it where it is asked for.
  if (page < 1 || page > idle_->GetPageCount()) return;
  int width = 0;
  int height = 0;
  if (!idle_->PagePixelSize(page, &width, &height)) return;
  if (PageRenderMemory(width, height) + PageRenderMemory(heldWidth, heldHeight) > budget_) {
    // A page too large to share memory with another one: the second
    // renderer's last page goes too, unless it is the caller's.
    if (second_ && idle_ != second_.get()) CloseSecond();
    return;
  }
  PageRenderer& renderer = Other();
  lent_ = &renderer;
  aheadPage_ = page;
  aheadParams_ = params;
  aheadOutcome_.reset();
  const bool opens = OpensOnWorker(renderer);
  given_ = Give([this, &renderer, opens, page, params] {
    if (OpenOnWorker(renderer, opens)) aheadOutcome_ = RenderPageOn(renderer, page, params);
  });
}

void RenderAhead::CloseSecond() {
  Wait();
  if (held_ && held_->renderer == second_.get()) held_.reset();
  if (second_) second_->Close();
  secondOpen_ = false;
  if (idle_ == second_.get()) idle_ = &first_;
}

void RenderAhead::Close() {
  CloseSecond();
  if (worker_.joinable()) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      ending_ = true;
    }
    wake_.notify_one();
    worker_.join();
    ending_ = false;
  }
  given_ = false;
  held_.reset();
  aheadOutcome_.reset();
  idle_ = &first_;
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
}

}  // namespace rastello

#include "rastello/render_ahead.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <utility>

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
                               int firstRow, int endRow, const std::atomic<bool>* stop) {
  renderer.SetParam(params);
  int width = 0;
  int height = 0;
  if (!renderer.PagePixelSize(page, &width, &height) || !ImageWriter::CanTakePage(width, height)) {
    return PageRenderOutcome::kRefused;
  }
  return renderer.RenderPageRows(page, firstRow, endRow, stop) ? PageRenderOutcome::kDrawn
                                                               : PageRenderOutcome::kNotDrawn;
}

RenderAhead::Job::~Job() {
  // A copy of the descriptor the worker never took.
  if (descriptor >= 0) ::close(descriptor);
}

RenderAhead::RenderAhead(PageRenderer& first) : first_(first), idle_(&first) {}

RenderAhead::~RenderAhead() { Close(); }

void RenderAhead::SetSource(int descriptor, const char* ownerPassword, const char* userPassword) {
  Close();
  descriptor_ = descriptor;
  ownerPassword_ = Kept(ownerPassword);
  userPassword_ = Kept(userPassword);
}

void RenderAhead::Run(Job& job) noexcept {
  try {
    if (job.abandoned.load()) return;
    if (job.opens) {
      // The second renderer reads the file the first one opened.
      const int descriptor = std::exchange(job.descriptor, -1);
      job.opened = descriptor >= 0 &&
                   job.renderer->OpenDescriptor(descriptor, OrNull(job.ownerPassword),
                                                OrNull(job.userPassword)) == OpenResult::Opened;
      job.refused = !job.opened;
      if (!job.opened) return;
    }
    job.outcome =
        RenderPageOn(*job.renderer, job.page, job.params, job.firstRow, job.endRow, &job.abandoned);
  } catch (...) {
    job.failure = std::current_exception();
  }
}

std::shared_ptr<RenderAhead::Job> RenderAhead::MakeJob(PageRenderer& renderer, int page,
                                                       const RenderParams& params, int firstRow,
                                                       int endRow) {
  auto job = std::make_shared<Job>();
  job->renderer = &renderer;
  job->page = page;
  job->params = params;
  job->firstRow = firstRow;
  job->endRow = endRow;
  job->opens = &renderer == second_.get() && !secondOpen_;
  if (job->opens) {
    job->descriptor = fcntl(descriptor_, F_DUPFD_CLOEXEC, 0);
    job->ownerPassword = ownerPassword_;
    job->userPassword = userPassword_;
  }
  return job;
}

bool RenderAhead::Give(std::shared_ptr<Job> job) {
  if (!worker_.joinable()) {
    try {
      worker_ = std::thread([this] { Serve(); });
    } catch (...) {
      // Without a thread the caller renders every page itself.
      return false;
    }
  }
  {
    std::lock_guard<std::mutex> hold(lock_);
    work_ = job;
  }
  job_ = std::move(job);
  wake_.notify_one();
  return true;
}

void RenderAhead::Serve() {
  // Its name tells it apart from the caller's threads (in ps, a debugger).
  pthread_setname_np(pthread_self(), kWorkerName);
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    wake_.wait(hold, [this] { return work_ || ending_; });
    if (!work_) return;
    Job& job = *work_;
    hold.unlock();
    Run(job);
    // A job abandoned before the worker took it opened nothing: the next
    // one opens the second renderer in its place.
    if (job.opened) ++secondOpens_;
    if (job.abandoned.load() && job.outcome != PageRenderOutcome::kDrawn) ++abandoned_;
    hold.lock();
    work_ = nullptr;
    done_.notify_all();
  }
}

std::shared_ptr<RenderAhead::Job> RenderAhead::Finish() {
  std::shared_ptr<Job> job = std::move(job_);
  job_ = nullptr;
  if (!job) return job;
  {
    std::unique_lock<std::mutex> hold(lock_);
    done_.wait(hold, [this] { return !work_; });
  }
  if (job->opens) {
    secondOpen_ = job->opened;
    secondFailed_ = secondFailed_ || job->refused;
  }
  // A renderer whose drawing threw holds locks the worker took and state
  // the engine left half changed (see Renew): the second is opened afresh
  // when it is next used, the first at once.
  if (job->failure && job->renderer == second_.get()) {
    second_->Close();
    secondOpen_ = false;
  } else if (job->failure) {
    ReopenFirst();
  }
  return job;
}

void RenderAhead::ReopenFirst() noexcept {
  // Without a file of its own, nothing else has used the first renderer.
  if (descriptor_ < 0) return;
  try {
    const int copy = fcntl(descriptor_, F_DUPFD_CLOEXEC, 0);
    if (copy < 0 || first_.OpenDescriptor(copy, OrNull(ownerPassword_), OrNull(userPassword_)) !=
                        OpenResult::Opened) {
      first_.Close();
    }
  } catch (...) {
    first_.Close();
  }
}

void RenderAhead::Renew() {
  Drop();
  held_.reset();
  if (second_) second_->Close();
  secondOpen_ = false;
  idle_ = &first_;
  ReopenFirst();
}

void RenderAhead::Abandon() {
  if (job_) job_->abandoned.store(true);
}

void RenderAhead::Drop() {
  Abandon();
  Finish();
}

bool RenderAhead::WorkerBusy() {
  std::lock_guard<std::mutex> hold(lock_);
  return static_cast<bool>(work_);
}

void RenderAhead::RenderNextWhileWaiting(int page, const RenderParams& params) {
  PageRenderer& other = job_->renderer == &first_ ? *second_ : first_;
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
    // Start gave the worker nothing for this page: it is idle.
    idle_ = held_->renderer;
    const PageRenderOutcome outcome = held_->outcome;
    held_.reset();
    ++handedOver_;
    return outcome;
  }
  held_.reset();
  const bool wanted = job_ && job_->endRow <= job_->firstRow && job_->page == page &&
                      SameParams(job_->params, params);
  if (!wanted) {
    Abandon();
  } else if (callerAlways_ || WorkerBusy()) {
    RenderNextWhileWaiting(page, params);
  }
  const std::shared_ptr<Job> job = Finish();
  idle_ = &first_;
  if (wanted && job->failure) {
    held_.reset();
    std::rethrow_exception(job->failure);
  }
  if (wanted && job->outcome && !job->abandoned.load()) {
    idle_ = job->renderer;
    ++handedOver_;
    return job->outcome;
  }
  held_.reset();
  return std::nullopt;
}

PageRenderer& RenderAhead::Other() {
  if (idle_ != &first_) return first_;
  if (!second_) second_ = std::make_unique<PageRenderer>();
  return *second_;
}

bool RenderAhead::DrawsInBands(int page, const RenderParams& params, int* height) {
  if (job_ || held_ || budget_ <= 0 || descriptor_ < 0 || secondFailed_) return false;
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
  const int middle = height / 2;
  if (!Give(MakeJob(Other(), page, params, middle, height))) {
    return RenderPageOn(caller, page, params);
  }
  PageRenderOutcome upper = PageRenderOutcome::kNotDrawn;
  try {
    upper = RenderPageOn(caller, page, params, 0, middle);
  } catch (...) {
    // The worker's band is of no use without this one.
    Abandon();
    throw;
  }
  if (upper != PageRenderOutcome::kDrawn) Abandon();
  const std::shared_ptr<Job> lower = Finish();
  PageRenderer& other = *lower->renderer;
  if (lower->failure) {
    other.DropPage();
    std::rethrow_exception(lower->failure);
  }
  const bool whole = upper == PageRenderOutcome::kDrawn &&
                     lower->outcome == PageRenderOutcome::kDrawn &&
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
  // Take has collected the worker's last job; nothing older is wanted.
  Drop();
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
  Give(MakeJob(Other(), page, params));
}

void RenderAhead::CloseSecond() {
  Drop();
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
  held_.reset();
  idle_ = &first_;
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
}

}  // namespace rastello

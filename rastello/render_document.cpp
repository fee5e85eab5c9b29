#include "rastello/render_document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <utility>

#include "platform/file_system.h"
#include "platform/paths.h"
#include "rastello/image/image_writer.h"
#include "rastello/library_files.h"
#include "rastello/render_ahead.h"
#include "rastello/render/page_renderer.h"

namespace rastello {

namespace {

constexpr int kMinZoom = 10;
constexpr int kMaxZoom = 200;
constexpr int kMinDpi = 72;
constexpr int kMaxDpi = 1200;
constexpr int kCancelAnswer = 2;

int Clamp(int value, int low, int high) {
  return value < low ? low : (value > high ? high : value);
}

// Formats into a path buffer; empty when the text would not fit, so that a
// long path is refused rather than cut into another one.
template <typename... Args>
std::string FormatPath(const char* format, Args... args) {
  char buffer[kPathBufferSize];
  const int length = std::snprintf(buffer, sizeof buffer, format, args...);
  if (length < 0 || static_cast<size_t>(length) >= sizeof buffer) return std::string();
  return std::string(buffer, static_cast<size_t>(length));
}

// Why `folder`, which no level of failed to make, is still no folder: a
// file stands at its name or at one of its levels.
int FolderError(const std::string& folder) {
  struct stat info;
  if (stat(folder.c_str(), &info) != 0) return errno;
  return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

}  // namespace

RenderDocument::RenderDocument()
    : renderer_(new PageRenderer()),
      ahead_(std::make_unique<RenderAhead>(*renderer_)),
      persistentWriter_(new ImageWriter()) {}

RenderDocument::~RenderDocument() {
  // The renderers go first, the page rendered ahead with its worker before
  // them; the persistent writer then ends an open multi-page TIFF, whose
  // pages are all written by now.
  ahead_.reset();
  delete renderer_;
  renderer_ = nullptr;
  delete persistentWriter_;
  persistentWriter_ = nullptr;
}

int RenderDocument::Open(const char* pdfPath, const char* ownerPassword, const char* userPassword) {
  if (pdfPath == nullptr) return ErrorFileNotFound;
  // A path whose full form does not fit a path buffer cannot be opened.
  const std::string full = FullPathWithinLimit(pdfPath);
  if (full.empty()) return ErrorFileNotFound;
  // The output folder and base name the path gives, made before the open
  // so that nothing after it can fail and lose the descriptor.
  platform::PathParts parts = platform::SplitPath(full);
  std::string folder = parts.drive + parts.folder;
  if (folder.empty() || folder.back() != '/') folder += '/';

  // The name is opened once, here, and this open is the test that a
  // readable file stands there: a missing or unreadable name, a folder and
  // a named pipe all fail it. Both renderers read what this descriptor
  // holds, whatever is put under the name later.
  const int descriptor = platform::OpenReadableFile(full);
  if (descriptor < 0) return ErrorFileNotFound;
  if (outputFolder_.empty()) outputFolder_ = std::move(folder);
  if (baseName_.empty()) baseName_ = std::move(parts.name);
  // The second renderer's copy; without one nothing is rendered ahead.
  const int second = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
  OpenResult opened = OpenResult::Failed;
  try {
    opened = renderer_->OpenDescriptor(descriptor, ownerPassword, userPassword);
  } catch (...) {
    if (second >= 0) close(second);
    throw;
  }
  // Every document may render ahead or draw a page in two bands.
  if (opened == OpenResult::Opened && second >= 0) {
    ahead_->SetSource(second, ownerPassword, userPassword);
  } else if (second >= 0) {
    close(second);
  }
  switch (opened) {
    case OpenResult::Opened:
      return ResultOk;
    case OpenResult::Encrypted:
      return ErrorEncrypted;
    case OpenResult::Failed:
      return ErrorOpenFailed;
  }
  return ErrorUnknown;
}

int RenderDocument::GetPageCount() const { return ahead_->Idle().GetPageCount(); }

void RenderDocument::CloseRenderer() {
  ahead_->Close();
  renderer_->Close();
}

void RenderDocument::SetRenderAheadBudget(int64_t bytes) { ahead_->SetBudget(bytes); }
void RenderDocument::SetCallerAlwaysRendersAhead(bool always) {
  ahead_->SetCallerAlwaysRendersAhead(always);
}
int RenderDocument::pagesRenderedAhead() const { return ahead_->pagesHandedOver(); }
int RenderDocument::pagesRenderedByCaller() const { return ahead_->pagesRenderedByCaller(); }
int RenderDocument::pagesDrawnInBands() const { return ahead_->pagesDrawnInBands(); }
int RenderDocument::secondRendererOpens() const { return ahead_->secondOpens(); }
int RenderDocument::pagesAbandoned() const { return ahead_->pagesAbandoned(); }

bool RenderDocument::EndMultiPageTiff() {
  const bool placed = persistentWriter_->CloseMultiPageTiff();
  if (!placed) errno = persistentWriter_->LastSystemError();
  return placed;
}

void RenderDocument::SetOutputFolder(const char* folder) {
  if (folder == nullptr || folder[0] == '\0') return;
  std::string full = platform::FullPath(folder);
  if (full.back() != '/') full += '/';
  outputFolder_ = full;
}

void RenderDocument::SetBaseName(const char* name) {
  if (name == nullptr || name[0] == '\0') return;
  baseName_ = name;
}

void RenderDocument::SetZoom(int zoom) { zoom_ = Clamp(zoom, kMinZoom, kMaxZoom); }

void RenderDocument::SetOutputType(int type) {
  outputType_ = type >= OutputBmp && type <= OutputPcx ? type : OutputBmp;
}

void RenderDocument::SetBitDepth(int bits) { requestedBits_ = bits; }
void RenderDocument::SetDpiX(int dpi) { resolutionX_ = Clamp(dpi, kMinDpi, kMaxDpi); }
void RenderDocument::SetDpiY(int dpi) { resolutionY_ = Clamp(dpi, kMinDpi, kMaxDpi); }
void RenderDocument::SetQuality(int quality) { quality_ = quality; }
void RenderDocument::SetCompression(int selector) { compression_ = selector; }
void RenderDocument::SetMultiPage(int on) { multiPage_ = on != 0 ? 1 : 0; }
void RenderDocument::SetGrey(int on) { grey_ = on != 0 ? 1 : 0; }

void RenderDocument::SetTargetWidth(int width) {
  if (width > 0) targetWidth_ = width;
}

void RenderDocument::SetTargetHeight(int height) {
  if (height > 0) targetHeight_ = height;
}

void RenderDocument::SetRotation(int degrees) { rotation_ = degrees; }

void RenderDocument::SetProgressCallback(ProgressCallback callback, intptr_t userData) {
  if (callback == nullptr) return;
  progressCallback_ = callback;
  progressUserData_ = userData;
}

void RenderDocument::SetCancelNotify(CancelNotify notify) {
  if (notify != nullptr) cancelNotify_ = notify;
}

void RenderDocument::SetCancelQuery(CancelQuery query) {
  if (query != nullptr) cancelQuery_ = query;
}

bool RenderDocument::WritesMultiPageTiff() const {
  return outputType_ == OutputTiff && multiPage_ != 0;
}

std::string RenderDocument::MultiPageTiffPath() const {
  char extension[4];
  ExtensionForType(outputType_, extension);
  return FormatPath("%s%s.%s", outputFolder_.c_str(), baseName_.c_str(), extension);
}

std::string RenderDocument::NamedPath(const char* name) const {
  // Without a name there is no file to write.
  if (name == nullptr) return std::string();
  char extension[4];
  ExtensionForType(outputType_, extension);
  return FormatPath("%s%s.%s", outputFolder_.c_str(), name, extension);
}

std::string RenderDocument::NumberedPath(int page) const {
  char extension[4];
  ExtensionForType(outputType_, extension);
  return FormatPath("%s%s%05d.%s", outputFolder_.c_str(), baseName_.c_str(), page, extension);
}

int RenderDocument::ConvertPageToName(int page, const char* name) {
  return ConvertOnePage(page, WritesMultiPageTiff() ? MultiPageTiffPath() : NamedPath(name));
}

int RenderDocument::ConvertPageNumbered(int page) {
  return ConvertOnePage(page, WritesMultiPageTiff() ? MultiPageTiffPath() : NumberedPath(page));
}

int RenderDocument::ConvertOnePage(int page, const std::string& path) {
  if (page < 1 || page > GetPageCount()) return ErrorPageRange;
  // A page without a usable output path gets no file: nothing is drawn,
  // created or written for it.
  int systemError = 0;
  const bool written = !path.empty() && RenderAndWrite(page, path, &systemError);
  // The caller may cancel after every page, written or not: a full disk
  // fails pages quickly, and a set must still stop when asked. The page
  // drawn ahead meanwhile is then not wanted.
  if (CancelledByCaller()) {
    ahead_->Abandon();
    return ErrorCancelled;
  }
  if (written) return ResultOk;
  // The reason reaches the caller the way the system's own calls give it,
  // as the last thing before the result.
  errno = systemError;
  return ErrorWriteFailed;
}

bool RenderDocument::RenderAndWrite(int page, const std::string& path, int* systemError) {
  try {
    return RenderAndWriteOnce(page, path, systemError);
  } catch (...) {
    ahead_->Renew();
    throw;
  }
}

bool RenderDocument::RenderAndWriteOnce(int page, const std::string& path, int* systemError) {
  const RenderParams params{
      .zoom = zoom_, .resolutionX = resolutionX_, .resolutionY = resolutionY_};
  // The page may have been rendered ahead; the renderer handed out holds it.
  const std::optional<PageRenderOutcome> ahead = ahead_->Take(page, params);
  PageRenderer& renderer = ahead_->Idle();
  renderer.SetParam(params);
  // The next page is rendered while this one is written.
  int width = 0;
  int height = 0;
  renderer.PagePixelSize(page, &width, &height);
  ahead_->Start(page + 1, params, width, height);
  // A page no writer could take in is refused before it is rendered. A
  // page the engine does not draw (an empty crop box) would leave the
  // previous page's picture in the bitmap; it gets no file.
  const PageRenderOutcome outcome = ahead ? *ahead : ahead_->Render(page, params);
  if (outcome == PageRenderOutcome::kRefused) return false;
  const bool drawn = outcome == PageRenderOutcome::kDrawn;
  const BmpImage image = renderer.GetBmpImage();

  if (DirectoryExists(outputFolder_.c_str()) == 0) {
    const int madeError = CreateDirectoryChain(outputFolder_.c_str());
    if (DirectoryExists(outputFolder_.c_str()) == 0) {
      *systemError = madeError != 0 ? madeError : FolderError(outputFolder_);
      return false;
    }
  }
  if (!drawn || image.header == nullptr || image.size <= 0) return false;

  const bool persistent = WritesMultiPageTiff();
  // Every other page gets a writer of its own, gone after the page.
  std::unique_ptr<ImageWriter> pageWriter;
  if (!persistent) pageWriter = std::make_unique<ImageWriter>();
  ImageWriter* writer = persistent ? persistentWriter_ : pageWriter.get();
  writer->Configure({.width = renderer.GetLastWidth(),
                     .height = renderer.GetLastHeight(),
                     .requestedBits = requestedBits_,
                     .grey = grey_,
                     .outputType = outputType_,
                     .outputPath = path.c_str(),
                     .bmpImage = image,
                     .multiPage = multiPage_,
                     .resolutionX = resolutionX_,
                     .resolutionY = resolutionY_});
  writer->SetCompression(compression_);
  writer->SetQuality(quality_);
  writer->SetRotation(rotation_);
  if (targetWidth_ > 0 && targetHeight_ > 0) writer->SetTargetSize(targetWidth_, targetHeight_);
  // A writer puts a file under its name only once it is complete; the
  // pages of a multi-page TIFF written before stay in their file.
  const WriteResult result = writer->Write(path.c_str());
  *systemError = result.systemError;
  return result.written;
}

bool RenderDocument::CancelledByCaller() {
  if (cancelQuery_ == nullptr || cancelNotify_ == nullptr) return false;
  if (cancelQuery_() != kCancelAnswer) return false;
  cancelNotify_(0);
  return true;
}

int RenderDocument::ConvertPageSet() {
  const int count = GetPageCount();
  int result = ResultOk;
  int systemError = 0;
  for (int page = 1; page <= count; ++page) {
    const int pageResult = ConvertPageNumbered(page);
    if (pageResult == ErrorCancelled) return pageResult;
    // A page that was not written fails the set, without progress of its
    // own; the pages after it are still converted.
    if (pageResult != ResultOk) {
      if (result == ResultOk) {
        result = pageResult;
        systemError = errno;
      }
      continue;
    }
    if (progressCallback_ != nullptr) {
      const int percent = static_cast<int>(static_cast<double>(page) / count * 100.0);
      progressCallback_(progressUserData_, percent);
    }
  }
  // The reason of the first page that was not written.
  if (result != ResultOk) errno = systemError;
  return result;
}

}  // namespace rastello

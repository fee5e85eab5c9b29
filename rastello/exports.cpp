// The six entry points of librastello.so and the table that hands them out.
// Documents are named by handles from a table of live documents: a handle is
// a small positive int that is never handed out twice, so a stale or made-up
// handle can never reach another document.
//
// Callers may use different documents on different threads at once. The
// table has a lock of its own, held only to look a handle up, add or remove
// it; each document has a lock that lets one call at a time work on it.
// CloseDocument takes its turn like any call: a call working on the
// document on another thread finishes first, and the document (with its
// drawing thread) is destroyed before CloseDocument returns; a call that
// was waiting for its turn meanwhile finds no document. A callback that
// closes the document of the call that runs it leaves the document to that
// call, which destroys it as it ends.
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "rastello/rastello.h"
#include "rastello/render_document.h"

namespace rastello {
namespace {

// Closes and frees a document as CloseDocument does.
void Destroy(std::unique_ptr<RenderDocument> document) {
  if (document == nullptr) return;
  document->CloseRenderer();
  document.reset();
}

// One open document and the lock of the calls that work on it. The lock is
// recursive: a callback may call into the library for its own document.
// The table and the calls under way hold references to it; the document
// itself goes at its close, and the rest with the last reference.
struct LiveDocument {
  explicit LiveDocument(std::unique_ptr<RenderDocument> opened) : document(std::move(opened)) {}
  ~LiveDocument() { Destroy(std::move(document)); }
  std::recursive_mutex lock;
  // Null once the document is closed.
  std::unique_ptr<RenderDocument> document;
  // Changed under the lock: the calls working on the document now, all on
  // the thread that holds the lock (a call and those of its callbacks), and
  // whether one of those callbacks closed it.
  int calls = 0;
  bool closedByCallback = false;
};

// One call working on a document, under its lock. The outermost call of a
// document that its callback closed destroys the document as it ends.
class Call {
 public:
  explicit Call(LiveDocument& entry) : entry_(entry) { ++entry_.calls; }
  ~Call() {
    if (--entry_.calls == 0 && entry_.closedByCallback) Destroy(std::move(entry_.document));
  }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

 private:
  LiveDocument& entry_;
};

struct DocumentTable {
  std::mutex lock;
  std::map<DocumentHandle, std::shared_ptr<LiveDocument>> live;
  DocumentHandle lastHandle = 0;
};

// Made on first use, so that loading the library runs nothing. Documents a
// caller left open stay as they were until exit. Two threads that open their
// first documents at once may both make a table: one of them is kept.
std::atomic<DocumentTable*> gDocuments{nullptr};

DocumentTable& Documents() {
  DocumentTable* table = gDocuments.load(std::memory_order_acquire);
  if (table != nullptr) return *table;
  auto made = std::make_unique<DocumentTable>();
  if (gDocuments.compare_exchange_strong(table, made.get(), std::memory_order_acq_rel))
    return *made.release();
  return *table;  // the table another thread made first
}

// When the library is unloaded with every document closed, its table goes
// with it; a caller that binds and unbinds it again would otherwise lose a
// table each time.
__attribute__((destructor)) void FreeEmptyDocumentTable() {
  DocumentTable* table = gDocuments.load(std::memory_order_acquire);
  if (table != nullptr && table->live.empty()) {
    delete table;
    gDocuments.store(nullptr, std::memory_order_release);
  }
}

std::shared_ptr<LiveDocument> Find(DocumentHandle handle) {
  if (handle <= 0) return nullptr;
  DocumentTable& table = Documents();
  std::lock_guard<std::mutex> hold(table.lock);
  auto found = table.live.find(handle);
  return found == table.live.end() ? nullptr : found->second;
}

// Runs `work` on the document of `handle` under the document's lock;
// ErrorNullHandle when the handle names no open document, also when the
// document was closed while this call waited for its turn.
template <typename Work>
int WithDocument(DocumentHandle handle, Work work) {
  const std::shared_ptr<LiveDocument> entry = Find(handle);
  if (entry == nullptr) return ErrorNullHandle;
  std::lock_guard<std::recursive_mutex> hold(entry->lock);
  if (entry->document == nullptr) return ErrorNullHandle;
  const Call call(*entry);
  return work(*entry->document);
}

// Integer options take the pointer-sized argument as an int; values beyond
// the int range keep their sign and go to the nearer end of it.
int IntValue(intptr_t value) {
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

int ApplyOption(RenderDocument& document, int optionId, const char* text, intptr_t value,
                intptr_t value2) {
  const int number = IntValue(value);
  switch (optionId) {
    case OptionOutputFolder:
      document.SetOutputFolder(text);
      break;
    case OptionBaseName:
      document.SetBaseName(text);
      break;
    case OptionZoom:
      document.SetZoom(number);
      break;
    case OptionColour:
      break;
    case OptionOutputType:
      document.SetOutputType(number);
      break;
    case OptionBitDepth:
      document.SetBitDepth(number);
      break;
    case OptionDpiX:
      document.SetDpiX(number);
      break;
    case OptionDpiY:
      document.SetDpiY(number);
      break;
    case OptionQuality:
      document.SetQuality(number);
      break;
    case OptionCompression:
      document.SetCompression(number);
      break;
    case OptionMultiPage:
      document.SetMultiPage(number);
      break;
    case OptionGrey:
      document.SetGrey(number);
      break;
    case OptionTargetWidth:
      document.SetTargetWidth(number);
      break;
    case OptionTargetHeight:
      document.SetTargetHeight(number);
      break;
    case OptionRotation:
      document.SetRotation(number);
      break;
    case OptionProgressCallback:
      document.SetProgressCallback(reinterpret_cast<ProgressCallback>(value), value2);
      break;
    case OptionCancelNotify:
      document.SetCancelNotify(reinterpret_cast<CancelNotify>(value));
      break;
    case OptionCancelQuery:
      document.SetCancelQuery(reinterpret_cast<CancelQuery>(value));
      break;
    case OptionIgnoredFlag:
      break;
    default:
      return ErrorUnknownOption;
  }
  return ResultOk;
}

}  // namespace

// No exception may leave the library: a failure the code does not expect
// (such as memory running out) is reported as ErrorUnknown.
extern "C" DocumentHandle OpenDocument(const char* pdfPath, const char* ownerPassword,
                                       const char* userPassword) noexcept {
  try {
    // Opening takes time and needs no table: the document joins the table
    // only once it is open.
    auto document = std::make_unique<RenderDocument>();
    const int result = document->Open(pdfPath, ownerPassword, userPassword);
    if (result != ResultOk) {
      Destroy(std::move(document));
      return result;
    }
    auto entry = std::make_shared<LiveDocument>(std::move(document));
    DocumentTable& table = Documents();
    std::lock_guard<std::mutex> hold(table.lock);
    if (table.lastHandle == INT_MAX) return ErrorUnknown;  // every handle was handed out
    const DocumentHandle handle = ++table.lastHandle;
    table.live.emplace(handle, std::move(entry));
    return handle;
  } catch (...) {
    return ErrorUnknown;
  }
}

extern "C" int GetPageCount(DocumentHandle handle) noexcept {
  try {
    return WithDocument(handle, [](RenderDocument& document) { return document.GetPageCount(); });
  } catch (...) {
    return ErrorUnknown;
  }
}

extern "C" int SetOption(DocumentHandle handle, int optionId, const char* text, intptr_t value,
                         intptr_t value2) noexcept {
  try {
    return WithDocument(handle, [&](RenderDocument& document) {
      return ApplyOption(document, optionId, text, value, value2);
    });
  } catch (...) {
    return ErrorUnknown;
  }
}

extern "C" int ConvertPageSet(DocumentHandle handle) noexcept {
  try {
    return WithDocument(handle, [](RenderDocument& document) { return document.ConvertPageSet(); });
  } catch (...) {
    return ErrorUnknown;
  }
}

extern "C" int ConvertPage(DocumentHandle handle, int page, const char* name) noexcept {
  try {
    return WithDocument(
        handle, [&](RenderDocument& document) { return document.ConvertPageToName(page, name); });
  } catch (...) {
    return ErrorUnknown;
  }
}

extern "C" int CloseDocument(DocumentHandle handle) noexcept {
  try {
    std::shared_ptr<LiveDocument> entry;
    {
      DocumentTable& table = Documents();
      std::lock_guard<std::mutex> hold(table.lock);
      auto found = handle > 0 ? table.live.find(handle) : table.live.end();
      if (found == table.live.end()) return ErrorNullHandle;
      entry = std::move(found->second);
      table.live.erase(found);
    }
    // A call still working on the document on another thread finishes
    // first. Unless a call on this thread works on it (a callback closing
    // its own document), the document is destroyed here.
    std::lock_guard<std::recursive_mutex> wait(entry->lock);
    if (entry->calls > 0) {
      entry->closedByCallback = true;
      return ResultOk;
    }
    // A multi-page TIFF takes its name now, and a failure to do so is
    // reported.
    const bool placed = entry->document->EndMultiPageTiff();
    const int systemError = placed ? 0 : errno;
    Destroy(std::move(entry->document));
    if (placed) return ResultOk;
    // The reason, as the last thing before the result.
    errno = systemError;
    return ErrorWriteFailed;
  } catch (...) {
    return ErrorUnknown;
  }
}

namespace {

// Checks each entry against the type its callers bind it with.
const OpenDocumentEntry kOpenDocument = OpenDocument;
const GetPageCountEntry kGetPageCount = GetPageCount;
const SetOptionEntry kSetOption = SetOption;
const ConvertPageSetEntry kConvertPageSet = ConvertPageSet;
const ConvertPageEntry kConvertPage = ConvertPage;
const CloseDocumentEntry kCloseDocument = CloseDocument;

const void* const kOrdinals[RastelloEntryCount] = {
    reinterpret_cast<const void*>(kOpenDocument), reinterpret_cast<const void*>(kGetPageCount),
    reinterpret_cast<const void*>(kSetOption),    reinterpret_cast<const void*>(kConvertPageSet),
    reinterpret_cast<const void*>(kConvertPage),  reinterpret_cast<const void*>(kCloseDocument),
};

}  // namespace
}  // namespace rastello

extern "C" __attribute__((visibility("default"))) const void* const* rastello_ordinals(int* count) {
  if (count != nullptr) *count = ::RastelloEntryCount;
  return rastello::kOrdinals;
}

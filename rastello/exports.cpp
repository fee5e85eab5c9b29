// The six entry points of librastello.so and the table that hands them out.
// Documents are named by handles from a table of live documents: a handle is
// a small positive int that is never handed out twice, so a stale or made-up
// handle can never reach another document.
#include <climits>
#include <cstdint>
#include <map>
#include <memory>

#include "rastello/rastello.h"
#include "rastello/render_document.h"

namespace rastello {
namespace {

struct DocumentTable {
  std::map<DocumentHandle, std::unique_ptr<RenderDocument>> live;
  DocumentHandle lastHandle = 0;
};

// Made on first use, so that loading the library runs nothing. Documents a
// caller left open stay as they were until exit.
DocumentTable* gDocuments = nullptr;

DocumentTable& Documents() {
  if (gDocuments == nullptr) gDocuments = new DocumentTable();
  return *gDocuments;
}

// When the library is unloaded with every document closed, its table goes
// with it; a caller that binds and unbinds it again would otherwise lose a
// table each time.
__attribute__((destructor)) void FreeEmptyDocumentTable() {
  if (gDocuments != nullptr && gDocuments->live.empty()) {
    delete gDocuments;
    gDocuments = nullptr;
  }
}

RenderDocument* Find(DocumentHandle handle) {
  if (handle <= 0) return nullptr;
  auto found = Documents().live.find(handle);
  return found == Documents().live.end() ? nullptr : found->second.get();
}

// Closes and frees a document as CloseDocument does.
void Destroy(std::unique_ptr<RenderDocument> document) {
  document->CloseRenderer();
  document.reset();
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
    case OptionOutputFolder: document.SetOutputFolder(text); break;
    case OptionBaseName: document.SetBaseName(text); break;
    case OptionZoom: document.SetZoom(number); break;
    case OptionColour: break;
    case OptionOutputType: document.SetOutputType(number); break;
    case OptionBitDepth: document.SetBitDepth(number); break;
    case OptionDpiX: document.SetDpiX(number); break;
    case OptionDpiY: document.SetDpiY(number); break;
    case OptionQuality: document.SetQuality(number); break;
    case OptionCompression: document.SetCompression(number); break;
    case OptionMultiPage: document.SetMultiPage(number); break;
    case OptionGrey: document.SetGrey(number); break;
    case OptionTargetWidth: document.SetTargetWidth(number); break;
    case OptionTargetHeight: document.SetTargetHeight(number); break;
    case OptionRotation: document.SetRotation(number); break;
    case OptionProgressCallback:
      document.SetProgressCallback(reinterpret_cast<ProgressCallback>(value), value2);
      break;
    case OptionCancelNotify: document.SetCancelNotify(reinterpret_cast<CancelNotify>(value)); break;
    case OptionCancelQuery: document.SetCancelQuery(reinterpret_cast<CancelQuery>(value)); break;
    case OptionIgnoredFlag: break;
    default: return ErrorUnknownOption;
  }
  return ResultOk;
}

}  // namespace

// No exception may leave the library: a failure the code does not expect
// (such as memory running out) is reported as ErrorUnknown.
extern "C" DocumentHandle OpenDocument(const char* pdfPath, const char* ownerPassword,
                                       const char* userPassword) noexcept {
  try {
    DocumentTable& table = Documents();
    if (table.lastHandle == INT_MAX) return ErrorUnknown;  // every handle was handed out
    auto document = std::make_unique<RenderDocument>();
    const int result = document->Open(pdfPath, ownerPassword, userPassword);
    if (result != ResultOk) {
      Destroy(std::move(document));
      return result;
    }
    const DocumentHandle handle = ++table.lastHandle;
    table.live.emplace(handle, std::move(document));
    return handle;
  } catch (...) {
    return ErrorUnknown;
  }
}

extern "C" int GetPageCount(DocumentHandle handle) noexcept {
  try {
    RenderDocument* document = Find(handle);
    return document == nullptr ? ErrorNullHandle : document->GetPageCount();
  } catch (...) {
    return ErrorUnknown;
  }
}

extern "C" int SetOption(DocumentHandle handle, int optionId, const char* text, intptr_t value,
                         intptr_t value2) noexcept {
  try {
    RenderDocument* document = Find(handle);
    if (document == nullptr) return ErrorNullHandle;
    return ApplyOption(*document, optionId, text, value, value2);
  } catch (...) {
    return ErrorUnknown;
  }
}

extern "C" int ConvertPageSet(DocumentHandle handle) noexcept {
  try {
    RenderDocument* document = Find(handle);
    return document == nullptr ? ErrorNullHandle : document->ConvertPageSet();
  } catch (...) {
    return ErrorUnknown;
  }
}

extern "C" int ConvertPage(DocumentHandle handle, int page, const char* name) noexcept {
  try {
    RenderDocument* document = Find(handle);
    return document == nullptr ? ErrorNullHandle : document->ConvertPageToName(page, name);
  } catch (...) {
    return ErrorUnknown;
  }
}

extern "C" int CloseDocument(DocumentHandle handle) noexcept {
  try {
    auto found = handle > 0 ? Documents().live.find(handle) : Documents().live.end();
    if (found == Documents().live.end()) return ErrorNullHandle;
    std::unique_ptr<RenderDocument> document = std::move(found->second);
    Documents().live.erase(found);
    Destroy(std::move(document));
    return ResultOk;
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
    reinterpret_cast<const void*>(kOpenDocument),   reinterpret_cast<const void*>(kGetPageCount),
    reinterpret_cast<const void*>(kSetOption),      reinterpret_cast<const void*>(kConvertPageSet),
    reinterpret_cast<const void*>(kConvertPage),    reinterpret_cast<const void*>(kCloseDocument),
};

}  // namespace
}  // namespace rastello

extern "C" __attribute__((visibility("default"))) const void* const* rastello_ordinals(int* count) {
  if (count != nullptr) *count = ::RastelloEntryCount;
  return rastello::kOrdinals;
}

// The program's binding of the render library, loaded at run time by its
// full path and bound through its table of entry points.
#pragma once

#include <string>

#include "rastello/rastello.h"

namespace engine {

struct JobSettings;

// The library's file name, looked for in the executable's folder.
inline constexpr char kRenderLibraryFile[] = "librastello.so";
// Shown (caption "Error") when the library or one of its entries is missing.
inline constexpr char kRenderLibraryMissingText[] =
    "Can't find dynamic library: librastello.so,please reinstall!";
inline constexpr char kRenderLibraryMissingCaption[] = "Error";

// The module and its six entry points; all null while unbound.
struct RenderLibraryBinding {
  void* module = nullptr;
  OpenDocumentEntry open = nullptr;
  SetOptionEntry option = nullptr;
  ConvertPageSetEntry pageSet = nullptr;
  CloseDocumentEntry close = nullptr;
  ConvertPageEntry page = nullptr;
  GetPageCountEntry count = nullptr;

  bool complete() const { return module && open && option && pageSet && close && page && count; }
};

// Loads the library at `libraryPath` and takes ordinals 1 to 6 in order,
// stopping at the first missing one. True when all six were found; otherwise
// whatever was loaded is released again and the binding is left empty.
// Shows nothing: the caller tells the user.
bool BindRenderLibrary(RenderLibraryBinding& binding, const std::string& libraryPath);

// Unloads the module when there is one and empties the binding.
void ReleaseRenderLibrary(RenderLibraryBinding& binding);

// The full path of the library beside the running executable.
std::string DefaultRenderLibraryPath();

// Sends a job's image options to an open document, in the library's fixed
// order; the results are not looked at.
void SendJobOptions(const RenderLibraryBinding& binding, DocumentHandle handle,
                    const JobSettings& job);

}  // namespace engine

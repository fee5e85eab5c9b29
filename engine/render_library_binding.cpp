/*
 * Loads the render library with dlopen, asks its ordinals function for the table of entry points,
 * and fills a RenderLibraryBinding from that table by ordinal. Any failure releases the module and
 * leaves the binding empty. SendJobOptions then passes a JobSettings to an open document through
 * the bound option entry, which it calls without checking. A successful bind must therefore come
 * first.
 */
#include "engine/render_library_binding.h"

#include <dlfcn.h>

#include "engine/job_settings.h"
#include "platform/paths.h"

namespace engine {
namespace {

// The entry of `ordinal` in the library's table, or null beyond its end, as
// a look-up by ordinal gives it.
const void* EntryByOrdinal(const void* const* table, int count, int ordinal) {
  // Ordinals start at 1: ordinal 1 is table[0]. A null table, when the ordinals symbol is missing,
  // makes every look-up null.
  if (table == nullptr || ordinal < 1 || ordinal > count) return nullptr;
  return table[ordinal - 1];
}

template <typename Entry>
bool Take(const void* const* table, int count, int ordinal, Entry* member) {
  *member = reinterpret_cast<Entry>(EntryByOrdinal(table, count, ordinal));
  return *member != nullptr;
}

}  // namespace

bool BindRenderLibrary(RenderLibraryBinding& binding, const std::string& libraryPath) {
  // Releasing first keeps a rebind from leaving the earlier module loaded.
  ReleaseRenderLibrary(binding);
  binding.module = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (binding.module != nullptr) {
    const void* const* table = nullptr;
    int count = 0;
    auto ordinals =
        reinterpret_cast<RastelloOrdinalsFunction>(dlsym(binding.module, RASTELLO_ORDINALS_SYMBOL));
    // The ordinals function gives the table and writes its entry count into count.
    if (ordinals != nullptr) table = ordinals(&count);
    // Ordinals 1 to 6 in order, stopping at the first one missing.
    const bool all = Take(table, count, RastelloOrdinalOpenDocument, &binding.open) &&
                     Take(table, count, RastelloOrdinalGetPageCount, &binding.count) &&
                     Take(table, count, RastelloOrdinalSetOption, &binding.option) &&
                     Take(table, count, RastelloOrdinalConvertPageSet, &binding.pageSet) &&
                     Take(table, count, RastelloOrdinalConvertPage, &binding.page) &&
                     Take(table, count, RastelloOrdinalCloseDocument, &binding.close);
    if (all) return true;
  }
  // Also reached when dlopen fails. It clears any members that were already taken, so a partly
  // bound result is never left behind.
  ReleaseRenderLibrary(binding);
  return false;
}

void ReleaseRenderLibrary(RenderLibraryBinding& binding) {
  if (binding.module != nullptr) dlclose(binding.module);
  binding = RenderLibraryBinding{};
}

std::string DefaultRenderLibraryPath() { return platform::ExecutableFolder() + kRenderLibraryFile; }

void SendJobOptions(const RenderLibraryBinding& binding, DocumentHandle handle,
                    const JobSettings& job) {
  // Each option is sent with a null third argument and 0 as the last. The returned value is
  // dropped.
  auto send = [&](int id, intptr_t value) { binding.option(handle, id, nullptr, value, 0); };
  // Target width and height are sent only when a custom size is on.
  if (job.customSize == 1) {
    send(OptionTargetWidth, job.width);
    send(OptionTargetHeight, job.height);
  }
  send(OptionDpiX, job.xdpi);
  send(OptionDpiY, job.ydpi);
  // The stored value is the radio's index; the library wants the selector
  // of the compression the radio's label names.
  send(OptionCompression, CompressionSelectorForRadio(job.compression));
  bool grey = false;
  const int bits = BitsForColorText(job.colorText, &grey);
  // Grey is sent before the bit depth, and only when the colour text asks for it.
  if (grey) send(OptionGrey, 1);
  send(OptionBitDepth, bits);
  // The library's output type is one above the stored type index.
  send(OptionOutputType, job.type + 1);
  // Only JPEG and TIFF get a quality; other types send none.
  if (job.type == kImageJpeg) send(OptionQuality, job.jpegQuality);
  if (job.type == kImageTiff) send(OptionQuality, job.tiffQuality);
}

}  // namespace engine

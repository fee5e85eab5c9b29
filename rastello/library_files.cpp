#include "rastello/library_files.h"

#include <cstring>

#include "platform/file_system.h"
#include "platform/image_extensions.h"
#include "rastello/rastello.h"

namespace rastello {

int CreateDirectoryChain(const char* path) {
  if (path == nullptr) return 0;
  // A level is made while its text and the terminating NUL fit a path
  // buffer, that is while its '/' stands where the NUL would.
  return platform::CreateDirectoryLevels(path, kPathBufferSize);
}

int DirectoryExists(const char* path) { return path == nullptr ? 0 : platform::IsDirectory(path); }

int FileExists(const char* path) { return path == nullptr ? 0 : platform::IsReadableFile(path); }

void ExtensionForType(int type, char* out) {
  if (out == nullptr) return;
  // The library numbers the types from OutputBmp (1) in the shared order.
  const int index = type >= OutputBmp && type <= OutputPcx ? type - OutputBmp : 0;
  const char* extension = platform::ImageExtension(index);
  std::memcpy(out, extension + 1, 4);  // without the point, NUL included
}

}  // namespace rastello

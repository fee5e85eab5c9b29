/*
 * Binds librastello.so's entry points, times work on the steady clock, runs reference programs as
 * child processes, makes a unique work folder and builds the two test pages. BindLibrary fills a
 * LibraryEntries from the library's ordinal table. RunTool is StartTool followed by a blocking
 * wait on the child.
 */
#include "bench/support/bench_support.h"

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

extern char** environ;

namespace bench {

bool BindLibrary(const std::string& path, LibraryEntries& entries) {
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
    return false;
  }
  // The exported function hands back a table of entry pointers and its length; each ordinal's
  // entry sits at index ordinal − 1.
  auto ordinals =
      reinterpret_cast<RastelloOrdinalsFunction>(dlsym(module, RASTELLO_ORDINALS_SYMBOL));
  int count = 0;
  const void* const* table = ordinals != nullptr ? ordinals(&count) : nullptr;
  // A table shorter than RastelloEntryCount is refused, so none of the lookups below reads past
  // its end.
  if (table == nullptr || count < RastelloEntryCount) {
    std::fprintf(stderr, "%s has no complete entry table\n", path.c_str());
    return false;
  }
  entries.open = reinterpret_cast<OpenDocumentEntry>(table[RastelloOrdinalOpenDocument - 1]);
  entries.count = reinterpret_cast<GetPageCountEntry>(table[RastelloOrdinalGetPageCount - 1]);
  entries.set = reinterpret_cast<SetOptionEntry>(table[RastelloOrdinalSetOption - 1]);
  entries.convert = reinterpret_cast<ConvertPageEntry>(table[RastelloOrdinalConvertPage - 1]);
  entries.close = reinterpret_cast<CloseDocumentEntry>(table[RastelloOrdinalCloseDocument - 1]);
  return true;
}

double MillisecondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

pid_t StartTool(const std::vector<std::string>& args) {
  if (args.empty()) return -1;
  // posix_spawnp wants mutable char pointers, so the arguments are copied; the list must end in a
  // null pointer.
  std::vector<std::string> copies = args;
  std::vector<char*> argv;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  // argv[0] is searched on PATH and the child inherits this process's environment; no shell parses
  // the arguments.
  if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return child;
}

bool RunTool(const std::vector<std::string>& args) {
  const pid_t child = StartTool(args);
  if (child < 0) return false;
  int status = 0;
  // Only a normal exit with status 0 counts as success; a signal or a nonzero code is failure.
  if (waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string MakeWorkFolder(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp replaces the six X's in place and creates the folder, readable only by its owner.
  if (mkdtemp(pattern.data()) == nullptr) return std::string();
  return pattern + "/";
}

testsupport::PdfPage DenseTextPage() {
  testsupport::PdfPage page;
  std::string content = "0 g BT /F1 10 Tf 12 TL 54 750 Td\n";
  const char* line =
      "The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor jugs.";
  // Each ' moves down one 12-point line before showing, so 58 lines run from 738 down to 54.
  for (int i = 0; i < 58; ++i) content += std::string("(") + line + ") '\n";
  content += "ET\n";
  page.content = content;
  return page;
}

testsupport::PdfPage LargeImagePage() {
  testsupport::PdfPage page = testsupport::ImagePage(900, 700);
  // The image's unit square is scaled to 540 by 720 points, with its corner 36 points from the
  // lower left.
  page.content = "q 540 0 0 720 36 36 cm /Im1 Do Q\n";
  return page;
}

}  // namespace bench

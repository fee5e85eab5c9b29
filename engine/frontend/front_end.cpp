#include "engine/frontend/front_end.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/frontend/document_info_overrides.h"
#include "engine/frontend/front_end_options.h"
#include "engine/frontend/ghostpdl_hooks.h"
#include "engine/frontend/temporary_space.h"

extern "C" {
#include "gserrors.h"
#include "plapi.h"
}

namespace {

constexpr size_t kMessageLimit = 64 * 1024;

std::atomic<bool> gRunning{false};
std::string gMessages;
// What GhostPDL's front end told our hooks during the run: an error inside
// an input file, and the result of closing the device (where the PDF writer
// finishes its file).
bool gDocumentError = false;
int gDeviceCloseCode = 0;

void Capture(const char* text, int length) {
  if (length <= 0 || gMessages.size() >= kMessageLimit) return;
  gMessages.append(text, std::min(static_cast<size_t>(length), kMessageLimit - gMessages.size()));
}

// GhostPDL's standard input: always at its end, so a pause between pages
// never waits.
int ReadInput(void*, char*, int) { return 0; }

int WriteOutput(void*, const char* text, int length) {
  Capture(text, length);
  return length;
}

void Report(const char* format, const char* argument) {
  char line[512];
  int length = std::snprintf(line, sizeof line, format, argument);
  Capture(line, std::min(length, static_cast<int>(sizeof line) - 1));
}

// Whether the front end can read an input file. "-" is standard input. Only
// a regular file (or a link to one) is a document: the open does not wait
// for a writer, so a named pipe is refused at once instead of blocking.
bool CanOpen(const char* path) {
  if (std::strcmp(path, "-") == 0) return true;
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  bool isFile = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  close(fd);
  return isFile;
}

// The whole argument vector, split the way the front end reads it.
struct Plan {
  std::vector<char*> ghostpdl;             // argv[0], options and input files for GhostPDL
  std::vector<const char*> firstDocument;  // "-w" options before the first input file
  std::vector<const char*> laterDocument;  // "-w" options after it
  int inputFiles = 0;                      // input files handed to GhostPDL
  const char* unreadable = nullptr;        // the first input that cannot be opened
};

Plan MakePlan(int argc, char** argv) {
  Plan plan;
  plan.ghostpdl.push_back(argv[0]);
  int index = 1;
  while (true) {
    FrontEndOptions options;
    index = ParseFrontEndOptions(argc, argv, index, options);
    plan.ghostpdl.insert(plan.ghostpdl.end(), options.ghostpdl.begin(), options.ghostpdl.end());
    auto& document = plan.inputFiles == 0 ? plan.firstDocument : plan.laterDocument;
    document.insert(document.end(), options.document.begin(), options.document.end());
    if (index >= argc) break;
    if (!CanOpen(argv[index])) {
      plan.unreadable = argv[index];  // nothing from here on is read
      break;
    }
    plan.ghostpdl.push_back(argv[index++]);
    ++plan.inputFiles;
  }
  return plan;
}

// Runs GhostPDL's own main sequence over the planned vector. The "-w" options
// that follow the first input file take effect after the files have been
// interpreted and before the output is closed, which is when the writer reads
// the rotation; the texts have been read long before, when the output opened.
int RunGhostPdl(Plan& plan) {
  void* instance = nullptr;
  if (gsapi_new_instance(&instance, nullptr) < 0) return -1;
  gsapi_set_stdio_with_handle(instance, ReadInput, WriteOutput, WriteOutput, nullptr);

  int code =
      gsapi_init_with_args(instance, static_cast<int>(plan.ghostpdl.size()), plan.ghostpdl.data());
  if (code >= 0) {
    // End the last job the way the standalone program does.
    static const char kEndOfJob[] = "\033%-12345X";
    int exitCode = 0;
    code = gsapi_run_string_begin(instance, 0, &exitCode);
    if (code >= 0)
      code = gsapi_run_string_continue(instance, kEndOfJob, sizeof kEndOfJob - 1, 0, &exitCode);
    if (code >= 0) code = gsapi_run_string_end(instance, 0, &exitCode);
  }
  for (const char* option : plan.laterDocument) ApplyDocumentInfoOption(option);
  // The writer finishes the PDF here; a failed close reaches us through the
  // device-close hook, not through this result.
  (void)gsapi_exit(instance);
  gsapi_delete_instance(instance);

  if (code == gs_error_InterpreterExit || code == gs_error_Quit) code = 0;
  // GhostPDL goes on after an error inside a document and ignores a failed
  // close of its output; either leaves a PDF that is not the document.
  if (gDocumentError || gDeviceCloseCode < 0) code = -1;
  return code < 0 ? -1 : 0;
}

// Room for images that Flate barely shrinks, stored as they are: a quarter
// of what is free where the PDF and the writer's scratch files go. The
// writer holds each image twice at the end (in its asides and in the PDF),
// and the rest stays free for the library's spill files and the images it
// writes.
long long IncompressibleImageRoom(const Plan& plan) {
  return FreeTemporaryBytes(OutputFileOption(plan.ghostpdl)) / 4;
}

}  // namespace

extern "C" void brk_note_document_error(int) { gDocumentError = true; }

extern "C" void brk_note_device_close(int code) {
  if (code < 0) gDeviceCloseCode = code;
}

extern "C" int RunFrontEnd(int argc, char** argv, int* filePages, int* fileNumber) {
  if (gRunning.exchange(true)) return -1;
  ClearDocumentInfoOverrides();
  brk_start_image_budget(0);
  gMessages.clear();
  gDocumentError = false;
  gDeviceCloseCode = 0;

  int ownPages = 0;
  int ownNumber = 0;
  if (filePages == nullptr) filePages = &ownPages;
  if (fileNumber == nullptr) fileNumber = &ownNumber;

  int result = -1;
  if (argc >= 1 && argv != nullptr) {
    Plan plan = MakePlan(argc, argv);
    brk_start_image_budget(IncompressibleImageRoom(plan));
    for (const char* option : plan.firstDocument) ApplyDocumentInfoOption(option);
    *fileNumber = 1;
    *filePages = 0;
    if (plan.unreadable != nullptr && plan.inputFiles == 0) {
      result = -1;
    } else {
      result = RunGhostPdl(plan);
      // GhostPDL reads every file of the vector in one call: the count moves
      // past the files it finished only once that call has returned.
      if (result == 0) *fileNumber = plan.inputFiles + 1;
    }
    if (plan.unreadable != nullptr) {
      Report("Unable to open %s for reading.\n", plan.unreadable);
      result = -1;
    }
  }
  gRunning.store(false);
  return result;
}

std::string FrontEndMessages() { return gMessages; }

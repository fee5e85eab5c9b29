// The front end run over one document in a child process of its own, the
// helper program beside the executable, so that no document can crash, hang
// or exhaust the program: the child runs under a memory and a processor-time
// limit, the parent ends it after a wall-clock limit or on Stop, and any of
// these ends the document as a failure of the front end.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// The helper, beside the executable: it runs RunFrontEnd under the limits.
inline constexpr char kFrontEndHelperFile[] = "brackenfold-frontend";

// The document reaches the child as this open descriptor, and the front end
// reads it by this path: whatever bytes the document's own name holds, the
// front end reads exactly the file the run opened.
inline constexpr int kFrontEndSourceDescriptor = 3;
inline constexpr char kFrontEndSourcePath[] = "/dev/fd/3";

// The helper's exit status (a signal or any other status is a failure).
inline constexpr int kFrontEndHelperConverted = 0;  // RunFrontEnd gave 0
inline constexpr int kFrontEndHelperFailed = 1;     // RunFrontEnd failed
inline constexpr int kFrontEndHelperUnusable = 2;   // its arguments or limits could not be taken
// GhostPDL was refused memory by the limit: it leaves out what it cannot
// hold (a huge image) and finishes a PDF that is not the document.
inline constexpr int kFrontEndHelperOutOfMemory = 3;

// Limits of one document that no real document reaches.
struct FrontEndLimits {
  uint64_t memoryBytes = uint64_t{2} << 30;  // address space of the child
  int cpuSeconds = 60;                       // processor time of the child
  int wallSeconds = 180;                     // time from start to end
};

enum class FrontEndEnd {
  kConverted,  // the front end wrote the PDF (RunFrontEnd gave 0)
  kFailed,     // it failed, ended by a limit or a signal, or could not run
  kStopped,    // the stop flag was set while it ran; the child was ended
};

struct FrontEndOutcome {
  FrontEndEnd end = FrontEndEnd::kFailed;
  // Why a child that did not simply fail was ended, or why none ran; empty
  // for a plain failure of the front end.
  std::string reason;
};

// Runs the front end over `argv` (laid out as for RunFrontEnd; argv[0] is the
// program-name slot) in the helper `helper`, with `source` opened here
// (regular files only, without waiting on a pipe) and handed over as
// kFrontEndSourceDescriptor: `argv` names it as kFrontEndSourcePath. Waits
// for the child, checking `stop` at least every 100 ms; with `stop` already
// set, starts none.
FrontEndOutcome RunFrontEndProcess(const std::string& helper, const std::vector<std::string>& argv,
                                   const std::string& source, const FrontEndLimits& limits,
                                   const std::atomic<int>& stop);

// The helper beside the running executable.
std::string DefaultFrontEndHelperPath();

}  // namespace engine

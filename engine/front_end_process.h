// The front end run in a process of its own, the helper program beside the
// executable, so that no document can crash, hang or exhaust the program:
// the helper runs under a memory and a processor-time limit per document,
// the parent ends it after a wall-clock limit or on Stop, and any of these
// ends the document as a failure of the front end.
//
// One helper serves the documents of a run one after the other, so that a
// document costs neither a start of the large GhostPDL program nor a fresh
// heap. A helper whose document did not convert is ended, and the next
// document gets a fresh one: what a failing document left in GhostPDL never
// reaches another. Each helper has a temporary folder of its own inside the
// program's private one, removed with whatever is in it when the helper has
// ended, however it ended.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/front_end_channel.h"

namespace engine {

// The helper, beside the executable: it runs RunFrontEnd under the limits.
inline constexpr char kFrontEndHelperFile[] = "brackenfold-frontend";

// Limits of one document that no real document reaches.
struct FrontEndLimits {
  uint64_t memoryBytes = uint64_t{2} << 30;  // address space of the helper
  int cpuSeconds = 60;                       // processor time of one document
  int wallSeconds = 180;                     // time from request to answer
  // The largest file the helper may write; 0: no limit. A file that would
  // grow beyond it fails as a full temporary folder does (tests lower it).
  uint64_t fileBytes = 0;
};

enum class FrontEndEnd {
  kConverted,  // the front end wrote the PDF (RunFrontEnd gave 0)
  kFailed,     // it failed, ended by a limit or a signal, or could not run
  kStopped,    // the stop flag was set while it ran; the helper was ended
};

struct FrontEndOutcome {
  FrontEndEnd end = FrontEndEnd::kFailed;
  // Why a helper that did not simply fail was ended, or why none ran; empty
  // for a plain failure of the front end.
  std::string reason;
};

// One helper process at a time, started at the first document that needs it
// and kept for the next ones while they convert.
class FrontEndHelper {
 public:
  explicit FrontEndHelper(std::string path);
  // Ends a helper still running, as End does.
  ~FrontEndHelper();
  FrontEndHelper(const FrontEndHelper&) = delete;
  FrontEndHelper& operator=(const FrontEndHelper&) = delete;

  // Runs the front end over `argv` (laid out as for RunFrontEnd; argv[0] is
  // the program-name slot) with the document `source`, a descriptor of a
  // regular file that the caller holds open, handed over as
  // kFrontEndSourceDescriptor: `argv` names it as kFrontEndSourcePath. A
  // source of -1 fails as a document the front end cannot read. The file to
  // write, when `output` is not -1, is handed over the same way, as
  // kFrontEndOutputDescriptor (kFrontEndOutputPath). A helper started with
  // other limits is replaced first, and one found dead is replaced once.
  // Waits for the answer, checking `stop` at least every 100 ms; with `stop`
  // already set, sends nothing.
  FrontEndOutcome Run(const std::vector<std::string>& argv, int source,
                      const FrontEndLimits& limits, const std::atomic<int>& stop, int output = -1);
  // The same with the document opened here by its name (regular files only,
  // without waiting on a pipe).
  FrontEndOutcome Run(const std::vector<std::string>& argv, const std::string& source,
                      const FrontEndLimits& limits, const std::atomic<int>& stop, int output = -1);

  // Ends the helper cleanly: closes the channel, lets it exit and reaps it.
  // Nothing of it stays, neither a process nor a descriptor.
  void End();

  // The running helper's process, or 0.
  pid_t pid() const { return pid_; }

 private:
  // Starts a helper with `limits`; empty, or why none started.
  std::string Start(const FrontEndLimits& limits);
  // Sends the request with `source` and `output`, starting a helper when
  // none runs with `limits`; false with `outcome` set when no helper took it.
  bool Deliver(const std::string& request, int source, int output, const FrontEndLimits& limits,
               FrontEndOutcome* outcome);
  // Waits for the answer to the request sent.
  FrontEndOutcome Await(const FrontEndLimits& limits, const std::atomic<int>& stop);
  // Reads the answer, or learns how the helper ended.
  FrontEndOutcome TakeAnswer(const FrontEndLimits& limits);
  // Ends the helper at once and reaps it; its exit status.
  int Kill();
  // Reaps a helper that has ended or is ending and removes its folder; its
  // exit status.
  int Reap();

  std::string path_;
  pid_t pid_ = 0;
  int channel_ = -1;
  FrontEndLimits limits_;  // the limits the running helper was started with
  // The running helper's temporary folder, inside the program's private one:
  // GhostPDL's work files go there.
  std::string folder_;
};

// The helper beside the running executable.
std::string DefaultFrontEndHelperPath();

}  // namespace engine

// The peak temporary space of a command: what a conversion leaves in its
// temporary folder while it runs, sampled from outside the process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct WatchedRun {
  bool ran = false;        // the command was started and waited for
  int status = -1;         // its exit status (128 + the signal that ended it)
  uint64_t peakBytes = 0;  // the largest sample
};

// Runs `args` (found on PATH, no shell) and, until it ends, samples every
// 5 ms the bytes of the files in `folder` whose names do not end in
// `skipSuffix` (the outputs, which are not temporary), together with the
// files under `folder` that the command or its child processes hold open
// after removing them: GhostPDL's PDF writer keeps its scratch files that
// way. A sample is the sum of their sizes, each file counted once.
WatchedRun RunWatchingFolder(const std::string& folder, const std::string& skipSuffix,
                             const std::vector<std::string>& args);

}  // namespace bench

// Taking a monitored document away once it is done with: deleting it, or
// moving it into the "_converted" or "_failed" folder beside it. Only the
// claimed file is ever taken: whatever the name leads to is moved aside in
// one step and looked at there, and put back when it is another file (a
// newer version saved meanwhile) or the same file changed.
#pragma once

#include <string>

#include "engine/source_claim.h"

namespace engine {

struct Disposal {
  enum class Result {
    kDone,     // taken away
    kChanged,  // the name led to another file or a changed one: left in place
    kRefused,  // the system refused, or no real folder to move into
  };
  Result result = Result::kRefused;
  // Why it was not done, for the log; empty when done.
  std::string problem;
};

// Deletes `source` when it is still the claimed file.
Disposal DeleteClaimedSource(const SourceClaim& claim, const std::string& source);

// Moves `source` into the folder `subfolder` of its own folder under its own
// name or, where that is taken, the first free numbered one; never replaces
// anything. The subfolder must be a real folder: a link there is refused,
// whatever it leads to.
Disposal MoveClaimedSource(const SourceClaim& claim, const std::string& source,
                           const char* subfolder);

// Whether `folder` (ending with '/') holds a real folder `subfolder`. When a
// link stands there instead, `*problem` says so for the log.
bool IsRealSubfolder(const std::string& folder, const char* subfolder, std::string* problem);

}  // namespace engine

// Output names: the numbered free name and the existing-file policy, shared
// by both runs.
#pragma once

#include <string>

namespace engine {

class RunView;

// The settings value "exists".
enum ExistsPolicy : int {
  kExistsAsk = 0,
  kExistsOverwrite = 1,
  kExistsNumbered = 2,  // and every other value
};

// Whether anything (a file, a folder, a link, even a broken one) has this
// name, taken against the current directory.
bool NameTaken(const std::string& path);

// The numbered free name of `path`: folder + name + "%03d" + extension for
// the first counter from 1 whose file does not exist. Empty when no such
// name fits a run buffer.
std::string MakeNumberedName(const std::string& path);

// The existing-file policy for a candidate output path. A free name is used
// as it is. A taken one: kExistsOverwrite keeps it; kExistsAsk asks `view`
// (the save dialog with the filter of `imageType` and the product name as
// its title) and takes the chosen path on OK, the numbered free name
// otherwise; any other policy takes the numbered free name. Empty when no
// numbered name fits a run buffer.
std::string ResolveOutputName(const std::string& candidate, int policy, int imageType,
                              RunView& view);

}  // namespace engine

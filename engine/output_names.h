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

// The end of the "[Note]" after an existing file's path when nobody could
// answer "Ask always" for it.
inline constexpr char kUnansweredQuestionNote[] =
    " exists, and nobody can see the save dialog that asks for another name: answered as Cancel";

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
// otherwise; any other policy takes the numbered free name. Where nobody
// can answer the dialog, kExistsAsk takes the numbered free name as Cancel
// gives it, without asking, and appends a "[Note]" saying so to `log`.
// Empty when no numbered name fits a run buffer.
std::string ResolveOutputName(const std::string& candidate, int policy, int imageType,
                              RunView& view, std::string& log);

}  // namespace engine

// The edition of this build and its product name (engine/edition.h), and
// the maker's name the program shows.
#pragma once

#include "engine/edition.h"

namespace app {

using engine::IsAllFormatsEdition;
using engine::IsTiffEdition;
using engine::kEditionCode;
using engine::kProductName;
inline constexpr char kMakerName[] = "Tarnwick";

}  // namespace app

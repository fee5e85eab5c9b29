// What the build's edition decides for the engine.
#pragma once

#include <strings.h>

namespace engine {

// The product name of this build's edition, for captions and dialog titles.
inline constexpr char kProductName[] = BRACKENFOLD_PRODUCT;

// True in the all-formats edition (edition code "vantorx", in any case); the
// other edition always writes TIFF.
inline bool IsAllFormatsEdition() { return strcasecmp(BRACKENFOLD_EDITION, "vantorx") == 0; }

}  // namespace engine

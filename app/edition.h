// The edition of this build and its product name, from the build's
// definitions. The TIFF edition ("quellix") always writes TIFF; the
// all-formats edition ("vantorx") lets the user pick the image type.
#pragma once

#include <string_view>

namespace app {

inline constexpr char kEditionCode[] = BRACKENFOLD_EDITION;
inline constexpr char kProductName[] = BRACKENFOLD_PRODUCT;
inline constexpr char kMakerName[] = "Tarnwick";

inline constexpr bool IsTiffEdition() { return std::string_view(kEditionCode) == "quellix"; }
inline constexpr bool IsAllFormatsEdition() { return std::string_view(kEditionCode) == "vantorx"; }

}  // namespace app

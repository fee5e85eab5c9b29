// What the build's edition decides: the product name, and whether the user
// picks the image type ("vantorx") or every page becomes TIFF ("quellix").
#pragma once

#include <string_view>

namespace engine {

inline constexpr char kEditionCode[] = BRACKENFOLD_EDITION;
// The product name of this build's edition, for captions and dialog titles.
inline constexpr char kProductName[] = BRACKENFOLD_PRODUCT;

// Edition codes compare without regard to case.
constexpr bool SameEditionCode(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
    if (x != y) return false;
  }
  return true;
}

// True in the all-formats edition; every other edition always writes TIFF.
inline constexpr bool IsAllFormatsEdition() { return SameEditionCode(kEditionCode, "vantorx"); }
inline constexpr bool IsTiffEdition() { return !IsAllFormatsEdition(); }

}  // namespace engine

// The rules by which the image-option widgets of the file-list page follow
// one another: which colours each image type offers, which widgets it shows,
// which compression radios each colour allows and selects, the page sizes
// and the resolution clamp. Plain functions and tables, free of widgets, so
// that the page only applies them.
#pragma once

#include <string>
#include <vector>

namespace imageoptions {

// The resolution items of the X and Y combos, in their order.
inline constexpr const char* kResolutionItems[] = {"72",  "96",  "100", "120", "150",
                                                   "200", "300", "500", "600"};

// The lowest and highest resolution the page passes on; a typed value below
// the lowest becomes kResolutionFallback, one above the highest the highest.
inline constexpr int kMinResolution = 72;
inline constexpr int kMaxResolution = 600;
inline constexpr int kResolutionFallback = 150;

// One item of the page-size combo with the texts of the width and height
// edits, in points.
struct PageSize {
  const char* name;
  const char* width;
  const char* height;
};

// The page-size items in their order; "Custom" (the last) keeps the edits.
inline constexpr PageSize kPageSizes[] = {
    {"A0", "2380", "3368"},       {"A1", "1684", "2380"},    {"A2", "1190", "1684"},
    {"A3", "842", "1190"},        {"A4", "594", "842"},      {"A5", "420", "595"},
    {"A6", "298", "420"},         {"B5", "500", "709"},      {"Letter", "612", "792"},
    {"Legal", "612", "1008"},     {"Ledger", "1224", "792"}, {"P11x17", "792", "1224"},
    {"Custom", nullptr, nullptr},
};
inline constexpr char kCustomSizeName[] = "Custom";

// The compression radio that enables the TIFF quality slider.
inline constexpr int kJpegCompressionRadio = 6;

// Which of the type's widgets are shown.
struct TypeWidgets {
  bool colors;       // label "Colors" and the colour combo
  bool jpegQuality;  // label "Quality", the JPEG slider and its percentage
  bool compression;  // "Compression", the radios, the TIFF slider, "Multiple pages"
};

// The widgets of an image type (any value outside the types shows only the
// colour widgets, as BMP does).
TypeWidgets WidgetsForType(int type);

// The colour combo's items for an image type: the full list, the two of
// JPEG, or the full list without its first entry for GIF.
std::vector<std::string> ColorListForType(int type);

// Whether compression radio `radio` is enabled for the colour at position
// `colorPosition` of the full colour list. With no colour (-1, or a position
// outside the list) only "None" and "LZW" are.
bool CompressionEnabledForColor(int colorPosition, int radio);

// The radio selected when the colour at `colorPosition` is chosen after the
// page's first showing: "JPEG" for 24-bit colour and 256 greys, "CCITT G4"
// for black and white, "LZW" for the others. -1 for no colour.
int DefaultCompressionForColor(int colorPosition);

// Whether the TIFF quality slider and its label are enabled for `radio`.
inline bool TiffQualityOnForCompression(int radio) { return radio == kJpegCompressionRadio; }

// The decimal value at the start of a text as atoi reads it (blanks, an
// optional sign, digits); 0 without digits. Out-of-range values saturate.
int DecimalValue(const std::string& text);

// A resolution typed into a combo: its decimal value, below 72 replaced by
// 150 and above 600 by 600.
int ClampResolution(const std::string& text);

// The row of the page-size table whose name equals `name` without regard to
// case; nullptr when none does.
const PageSize* FindPageSize(const std::string& name);

// Whether `name` is "Custom" in any case.
bool IsCustomSize(const std::string& name);

// The first item that begins with `prefix`, compared without regard to case
// (ASCII); -1 when none does. The empty prefix matches the first item.
int FindPrefix(const std::vector<std::string>& items, const std::string& prefix);

// Equality without regard to ASCII case.
bool EqualsNoCase(const std::string& a, const std::string& b);

}  // namespace imageoptions

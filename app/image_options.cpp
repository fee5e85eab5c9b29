/*
 * Pure, stateless rules for the image-option controls. For an image type they give the widgets to
 * enable and the colour list to offer; for a colour position and a compression radio, whether that
 * radio is allowed and which one is the default. They also parse and match typed or stored texts:
 * resolution, page-size name and list prefix. Colour positions and radios are the ordinals of the
 * enums below, so callers pass indices into the full colour list and the group's order.
 */
#include "app/image_options.h"

#include <cctype>
#include <climits>
#include <cstdlib>

#include "engine/job_settings.h"

namespace imageoptions {
namespace {

// Positions in the full colour list.
enum ColorPosition { kHighColor = 0, k256Colors, k256Greys, k16Colors, k16Greys, kBlackWhite };

// Radios by label, in the group's order.
enum Radio { kNone = 0, kLzw, kPackbits, kRle, kCcittG3, kCcittG4, kJpeg };

// The cast to unsigned char keeps tolower defined for bytes above 127.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

TypeWidgets WidgetsForType(int type) {
  switch (type) {
    case engine::kImageEmf:
    case engine::kImageWmf:
      return {false, false, false};
    case engine::kImageJpeg:
      return {true, true, false};
    case engine::kImageTiff:
      return {true, false, true};
    default:
      return {true, false, false};
  }
}

std::vector<std::string> ColorListForType(int type) {
  if (type == engine::kImageJpeg) {
    // JPEG offers exactly the two colour positions that the kJpeg radio accepts.
    return {engine::kColorChoices[kHighColor], engine::kColorChoices[k256Greys]};
  }
  std::vector<std::string> list(engine::kColorChoices,
                                engine::kColorChoices + engine::kColorChoiceCount);
  // GIF drops high colour, so its list indices sit one below ColorPosition; index 0 is 256
  // colours.
  if (type == engine::kImageGif) list.erase(list.begin());
  return list;
}

bool CompressionEnabledForColor(int colorPosition, int radio) {
  // None and LZW are allowed for every position, even an out-of-range one.
  if (radio == kNone || radio == kLzw) return true;
  switch (radio) {
    case kPackbits:
      return colorPosition >= kHighColor && colorPosition <= k16Greys;
    case kRle:
    case kCcittG3:
    case kCcittG4:
      return colorPosition == kBlackWhite;
    case kJpeg:
      return colorPosition == kHighColor || colorPosition == k256Greys;
    default:
      return false;
  }
}

int DefaultCompressionForColor(int colorPosition) {
  switch (colorPosition) {
    case kHighColor:
    case k256Greys:
      return kJpeg;
    case k256Colors:
    case k16Colors:
    case k16Greys:
      return kLzw;
    case kBlackWhite:
      return kCcittG4;
    default:
      // Unknown positions get -1, no radio.
      return -1;
  }
}

// Works like atoi: "  -12abc" gives -12, and an empty text gives 0.
int DecimalValue(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    // Capping at INT_MAX+1 stops overflow and lets "-2147483648" reach INT_MIN; a positive
    // overflow becomes INT_MAX below.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  return static_cast<int>(value);
}

int ClampResolution(const std::string& text) {
  const int value = DecimalValue(text);
  // Too small gives the fallback, not the minimum.
  if (value < kMinResolution) return kResolutionFallback;
  if (value > kMaxResolution) return kMaxResolution;
  return value;
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// The first case-insensitive match wins; the pointer refers into kPageSizes.
const PageSize* FindPageSize(const std::string& name) {
  for (const PageSize& size : kPageSizes) {
    if (EqualsNoCase(name, size.name)) return &size;
  }
  return nullptr;
}

bool IsCustomSize(const std::string& name) { return EqualsNoCase(name, kCustomSizeName); }

// An empty prefix matches item 0; no match gives -1.
int FindPrefix(const std::vector<std::string>& items, const std::string& prefix) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].size() >= prefix.size() &&
        EqualsNoCase(items[i].substr(0, prefix.size()), prefix)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

}  // namespace imageoptions

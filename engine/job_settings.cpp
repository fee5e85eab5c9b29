#include "engine/job_settings.h"

#include <strings.h>

namespace engine {

int BitsForColorText(const std::string& colorText, bool* grey) {
  struct Choice {
    const char* text;
    int bits;
    bool grey;
  };
  static constexpr Choice kChoices[] = {
      {"256 Colorized (8bits)", 8, false}, {"256 Grayscale (8bits)", 8, true},
      {"16 Colorized (4bits)", 4, false},  {"16 Grayscale (4bits)", 4, true},
      {"2 black/white (1bits)", 1, false},
  };
  for (const Choice& choice : kChoices) {
    if (strcasecmp(colorText.c_str(), choice.text) == 0) {
      if (grey != nullptr) *grey = choice.grey;
      return choice.bits;
    }
  }
  if (grey != nullptr) *grey = false;
  return 24;
}

int CompressionSelectorForRadio(int radioIndex) {
  // The library's selectors: 0 none, 1 LZW, 2 JPEG, 3 PackBits, 4 CCITT G4,
  // 5 CCITT G3, 6 CCITT RLE. The radios: None, LZW, Packbits, RLE, CCITT G3,
  // CCITT G4, JPEG.
  static constexpr int kSelectors[kCompressionRadioCount] = {0, 1, 3, 6, 5, 4, 2};
  if (radioIndex < 0 || radioIndex >= kCompressionRadioCount) return radioIndex;
  return kSelectors[radioIndex];
}

const char* ExtensionForImageType(int type) { return platform::ImageExtension(type); }

const char* SaveDialogFilterForImageType(int type) {
  return type >= 0 && type < kImageTypeCount ? kSaveDialogFilters[type]
                                             : kSaveDialogFilters[kImageBmp];
}

}  // namespace engine

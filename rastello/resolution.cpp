/*
 * Converts resolutions between dots per inch and pixels per metre, rounding half up.
 */
#include <cmath>

#include "rastello/raster_image.h"

namespace rastello {

int32_t DpiToPelsPerMeter(int dpi) {
  return static_cast<int32_t>(std::floor(dpi * 39.37007874015748 + 0.5));
}

int PelsPerMeterToDpi(int32_t pelsPerMeter) {
  // Zero reads as 72 dpi; 4724 gives 120.
  if (pelsPerMeter == 0) return 72;
  return static_cast<int>(std::floor(pelsPerMeter * 0.0254 + 0.5));
}

}  // namespace rastello

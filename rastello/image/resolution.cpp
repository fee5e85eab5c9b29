#include <cmath>
#include <limits>

#include "rastello/image/raster_image.h"

namespace rastello {

int32_t DpiToPelsPerMeter(int dpi) {
  // A resolution read from a foreign header can be far beyond any real one:
  // its pels per metre saturate instead of overflowing.
  const double pels = std::floor(dpi * 39.37007874015748 + 0.5);
  if (pels >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (pels <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(pels);
}

int PelsPerMeterToDpi(int32_t pelsPerMeter) {
  if (pelsPerMeter == 0) return 72;
  return static_cast<int>(std::floor(pelsPerMeter * 0.0254 + 0.5));
}

}  // namespace rastello
